// The order the effects chain runs its slots in, as the engine decides it: the slots sorted
// by their position values, ties broken by the unified index (so a mono slot comes before
// a stereo one on a tie across tiers). A position not known yet counts as its default.
// Which slots run: the chain's master switch (absent counts as on) and the slot's own
// switch, each on at 0.5 or more. A slot's bus: B when its "<rail>_fx_bus" is 0.5 or more.

import { CHAIN_MASTER, CHAIN_SLOTS } from '../data/chain_slots.js';
import { isFiniteNumber } from '../util/plain.js';

export function chainOrder(values) {
  const pos = (slot) => (isFiniteNumber(values[slot.id]) ? values[slot.id] : slot.def);
  return CHAIN_SLOTS.slice().sort((a, b) => pos(a) - pos(b) || a.u - b.u);
}

function isOn(values, id) {
  return !isFiniteNumber(values[id]) || values[id] >= 0.5;
}

export function chainMasterOn(values) {
  return isOn(values, CHAIN_MASTER);
}

// Whether a slot runs: the master and its own switch on (its switch absent: off).
export function slotEngaged(values, slot) {
  return chainMasterOn(values) && isFiniteNumber(values[slot.on]) && values[slot.on] >= 0.5;
}

// "A" or "B" for the rail `rail` (a slot's rail, "outa" or "outb").
export function busOf(values, rail) {
  const v = values[`${rail}_fx_bus`];
  return isFiniteNumber(v) && v >= 0.5 ? 'B' : 'A';
}
