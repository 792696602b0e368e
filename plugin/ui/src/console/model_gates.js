// The tooltip of a control whose parameter can be made inert by another parameter's
// setting ends in one line saying when it is active. Every writer of a control's tooltip
// composes through withModelGate, so whichever writes last the tooltip reads the same. No
// gate is declared yet: every control is live and keeps the title it was given.

export function withModelGate(id, title) {
  return title;
}
