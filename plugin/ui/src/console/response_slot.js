// The response slot of a filter rail: one fixed cell holding every response control and
// build selector of the rail's models, of which only the current model's own are visible.
// Every member stays in the layout (hidden by visibility), so the cell keeps the size of its
// largest member and the rail never reflows when the model changes.

import { make, setAttr, setClass } from '../util/dom.js';
import {
  responseIdAt, responseIdsFor, variantIdAt, variantIdsFor,
} from '../data/filter_response.js';
import { defsById, state } from '../registry/page_state.js';
import { controlLabel } from '../registry/control_title.js';
import { isFiniteNumber } from '../util/plain.js';
import { buildControl } from './built_controls.js';

export const RESPONSE_ON_CLASS = 'ctl-response__on';

// One record per built filter rail: {prefix, by, el, members: [{id, el}], variants,
// showing, variantShowing}.
export const responseSlots = [];

function modelOf(slot) {
  const v = state.values[slot.by];
  return isFiniteNumber(v) ? Math.round(v) : null;
}

function showOnly(list, wanted) {
  for (const { id, el } of list) {
    const on = id === wanted;
    setClass(el, RESPONSE_ON_CLASS, on);
    setAttr(el, 'aria-hidden', on ? null : 'true');
  }
  return list.some((m) => m.id === wanted) ? wanted : null;
}

export function applyResponseSlot(slot) {
  const model = modelOf(slot);
  slot.showing = showOnly(slot.members, model === null ? null : responseIdAt(slot.prefix, model));
  slot.variantShowing = showOnly(slot.variants, model === null ? null : variantIdAt(slot.prefix, model));
}

export function applyResponseSlots() {
  for (const slot of responseSlots) applyResponseSlot(slot);
}

// The slot of filter rail `group`, built in place of those of `ids` (the rail's members left
// to draw) that belong to it: {el, ids}. Null when the rail draws none of them.
export function buildResponseSlot(group, ids) {
  const prefix = group.response;
  const drawn = new Set(ids);
  const pick = (list) => list.filter((id) => drawn.has(id) && defsById.has(id));
  const memberIds = pick(responseIdsFor(prefix));
  const variantIds = pick(variantIdsFor(prefix));
  if (memberIds.length + variantIds.length === 0) return null;
  const el = make('div', { className: 'ctl-response', attrs: { 'data-slot': prefix } });
  const build = (id) => ({ id, el: buildControl(defsById.get(id)) });
  const members = memberIds.map(build);
  const variants = variantIds.map(build);
  for (const v of variants) v.el.classList.add('ctl-response__variant');
  el.append(...members.map((m) => m.el), ...variants.map((v) => v.el));
  // The cell's printed width is its widest member's label.
  el.labelText = [...members, ...variants].map((m) => controlLabel(defsById.get(m.id)))
    .reduce((a, b) => (b.length > a.length ? b : a), '');
  const slot = {
    prefix, by: `${prefix}model`, el, members, variants, showing: null, variantShowing: null,
  };
  responseSlots.push(slot);
  applyResponseSlot(slot);
  return { el, ids: new Set([...memberIds, ...variantIds]) };
}

// Per built slot, as painted: {by, prefix, model, showing, members: [{id, label, shown}],
// variantShowing, variants}.
export function responseSlotModel() {
  const shown = (el) => el.classList.contains(RESPONSE_ON_CLASS) && getComputedStyle(el).visibility === 'visible';
  const list = (items) => items.map(({ id, el }) => ({ id, label: controlLabel(defsById.get(id)), shown: shown(el) }));
  return responseSlots.map((s) => ({
    by: s.by,
    prefix: s.prefix,
    model: modelOf(s),
    showing: s.showing,
    members: list(s.members),
    variantShowing: s.variantShowing,
    variants: list(s.variants),
  }));
}
