// The model gates on the built console: every control a gate row names is recorded as it is
// built, and applyModelGates dims the ones that do nothing under the current values (class
// `ctl--inert`, never hidden: a dimmed control keeps the pointer, its tooltip and its value)
// and ends their tooltips in the gate line. Members of a filter rail's response slot are
// shown or hidden by the slot instead and never dimmed.
//
// The gates re-apply with each console build (once the cables are drawn), after every route
// change and change of the focused cable, and whenever one of their selectors is written by
// anyone (the panel, the host, an undo, a patch). Every write is compared first, so a
// re-apply touches only the controls whose state changed.

import { MODEL_GATES } from '../data/model_gates.js';
import { setAttr, setClass } from '../util/dom.js';
import { modelGateWhy, withModelGate, withoutModelGate } from './model_gates.js';

export const INERT_CLASS = 'ctl--inert';

// Id -> the element drawn for it on the current page.
export const modelGatedEls = new Map();

// Records the element drawn for `id` when a gate row names it.
export function noteGatedControl(id, el) {
  if (el && Object.prototype.hasOwnProperty.call(MODEL_GATES, id)) modelGatedEls.set(id, el);
}

// The tooltip a control wrote for itself, without any gate line.
function ownTitle(el) {
  return withoutModelGate(el.getAttribute('title') ?? '');
}

export function applyModelGates() {
  for (const [id, el] of modelGatedEls) {
    if (MODEL_GATES[id].bySlot) continue;
    const own = ownTitle(el);
    setClass(el, INERT_CLASS, modelGateWhy(id) !== null);
    setAttr(el, 'title', withModelGate(id, own) || null);
  }
}

// Per gated id, as painted: {live, needs, subject, by, bySlot, drawn, dimmed, title}.
export function modelGateModel() {
  const out = Object.create(null);
  for (const id of Object.keys(MODEL_GATES)) {
    const row = MODEL_GATES[id];
    const why = modelGateWhy(id);
    const el = modelGatedEls.get(id) || null;
    out[id] = {
      live: why === null,
      needs: (why || row).needs,
      subject: (why || row).subject,
      by: (why || row).by,
      bySlot: Boolean(row.bySlot),
      drawn: el !== null,
      dimmed: Boolean(el && el.classList.contains(INERT_CLASS)),
      title: el ? el.getAttribute('title') ?? '' : null,
    };
  }
  return out;
}
