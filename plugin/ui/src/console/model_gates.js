// Whether a control acts under the current values of the selectors that gate it, and the
// line its tooltip ends in when it does not. Every writer of a control's tooltip composes
// through withModelGate, so whichever writes last (the control's repaint, the knob's ring
// every frame, the re-applied gates) the tooltip reads the same.

import { MODEL_GATES } from '../data/model_gates.js';
import { state } from '../registry/page_state.js';
import { isFiniteNumber } from '../util/plain.js';

export const MODEL_GATE_LINE_PREFIX = 'Only active when the ';

function gateRow(id) {
  return Object.prototype.hasOwnProperty.call(MODEL_GATES, id) ? MODEL_GATES[id] : null;
}

// The first row of the id's chain whose selector's rounded value is not among its live
// values, or null when the control acts. A selector without a finite value (one the
// registry does not carry) cannot make anything inert.
export function modelGateWhy(id, values = state.values) {
  for (let row = gateRow(id); row; row = row.and) {
    const v = values[row.by];
    if (isFiniteNumber(v) && !row.live.includes(Math.round(v))) return row;
  }
  return null;
}

export function modelGateLive(id, values = state.values) {
  return modelGateWhy(id, values) === null;
}

// "Only active when the arp clock is SYNC"; empty while the control acts.
export function modelGateLine(id, values = state.values) {
  const row = modelGateWhy(id, values);
  return row ? `${MODEL_GATE_LINE_PREFIX}${row.subject} is ${row.needs}` : '';
}

// `title` with every gate line taken out. Stripped by the prefix, because the condition that
// held when a line was written may no longer be the current one.
export function withoutModelGate(title) {
  return String(title ?? '').split('\n').filter((line) => !line.startsWith(MODEL_GATE_LINE_PREFIX)).join('\n');
}

// `title` as the tooltip of control `id`: unchanged while the control acts, else followed by
// the gate line on a line of its own (the line alone when the title is empty).
export function withModelGate(id, title) {
  const line = modelGateLine(id);
  if (!line) return title;
  const own = withoutModelGate(title);
  return own ? `${own}\n${line}` : line;
}
