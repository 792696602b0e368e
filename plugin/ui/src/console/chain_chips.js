// What the chain editor paints, as plain data: one record per chip for the slots in the
// row's order, and the master button's state and words. The view writes these onto the
// chips it already has, so a repaint never rebuilds the row.

import { isFiniteNumber } from '../util/plain.js';
import { busOf, chainMasterOn } from './chain_order.js';

export const CHAIN_HEADING = 'Chain';
export const CHAIN_HINT = 'drag to reorder';
export const CHAIN_MASTER_WORD = 'FX';
export const CHAIN_MASTER_ON_TEXT = 'FX on — each effect below runs as its own switch says. Click to bypass the whole chain';
export const CHAIN_MASTER_OFF_TEXT = 'FX off — the whole chain is bypassed and every chip below is dim, whatever its own switch says. Click to bring the effects back';
const PAIR_TEXT = ' · runs on both channels after a stereo effect';
const MASTER_OFF_SAID = 'off — the FX master switch is off';

// A slot's own switch: on at 0.5 or more; absent or not a number reads off.
function switchOn(values, slot) {
  return isFiniteNumber(values[slot.on]) && values[slot.on] >= 0.5;
}

// slots: the row's slots in the order drawn. Each record: the slot's position parameter,
// its index in the row, pair (a mono slot after any stereo one: it runs dual mono through
// its twin), state ("master-off", "on" or "off"), own (its own switch), text, title and
// label (the accessible name).
export function chainChipModel(values, slots) {
  const masterOn = chainMasterOn(values);
  let stereoSeen = false;
  return slots.map((slot, index) => {
    const pair = stereoSeen && slot.tier === 0;
    if (slot.tier === 1) stereoSeen = true;
    const own = switchOn(values, slot);
    let state = own ? 'on' : 'off';
    if (!masterOn) state = 'master-off';
    const said = masterOn ? state : MASTER_OFF_SAID;
    const letter = busOf(values, slot.rail);
    const label = `${slot.name} — ${said}, Bus ${letter} · position ${index + 1} of 10${pair ? PAIR_TEXT : ''}`;
    return {
      id: slot.id,
      index,
      pair,
      state,
      own,
      text: `${slot.name} · ${letter}`,
      title: `${label}. Click to switch it ${own ? 'off' : 'on'}; drag to reorder the chain`,
      label,
    };
  });
}

// The master button: lit while the chain runs (an absent "fx_on" counts as on).
export function chainMasterModel(values) {
  const on = chainMasterOn(values);
  return { on, title: on ? CHAIN_MASTER_ON_TEXT : CHAIN_MASTER_OFF_TEXT };
}

// The positions one reorder writes: each slot in `slots` (the row's order) gets its index,
// the retired position the number after the last, so the eleven stay a permutation of
// 0..10. Ids the registry lacks (`has` false) are left out.
export function chainPositionWrites(slots, retiredId, has) {
  const writes = slots.map((slot, index) => [slot.id, index]);
  writes.push([retiredId, slots.length]);
  return writes.filter(([id]) => has(id));
}
