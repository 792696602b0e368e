// The undo keys: with Ctrl or Cmd held and Alt not held, Z is undo and Shift+Z redo, and
// Ctrl+Y (without Cmd) is redo. Keys typed into a text field stay the field's own.

// A key event's action, from its plain fields {key, ctrlKey, metaKey, altKey, shiftKey}
// and whether its target edits text: "undo", "redo" or null.
export function undoKeyAction(ev, targetEditsText) {
  if (targetEditsText || ev.altKey || !(ev.ctrlKey || ev.metaKey)) return null;
  const key = String(ev.key).toLowerCase();
  if (key === 'z') return ev.shiftKey ? 'redo' : 'undo';
  if (key === 'y' && ev.ctrlKey && !ev.metaKey) return 'redo';
  return null;
}

const NON_TEXT_INPUTS = new Set(['checkbox', 'radio', 'range', 'button', 'submit', 'reset', 'color', 'file', 'image']);

// Whether an event target is a text input, a text area or an editable element.
export function editsText(target) {
  if (!target || typeof target !== 'object') return false;
  const tag = String(target.tagName || '').toUpperCase();
  if (tag === 'TEXTAREA' || target.isContentEditable === true) return true;
  return tag === 'INPUT' && !NON_TEXT_INPUTS.has(String(target.type || 'text').toLowerCase());
}
