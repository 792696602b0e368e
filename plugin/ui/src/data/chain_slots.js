// The effect slots the chain editor places, one row per slot, in the table's own order:
// the position parameter, the name, the tier (0 mono, 1 stereo), the default position, the
// engine's dispatch id within its tier, the unified index (the mono dispatch id, or 7 + the
// stereo one), the slot's rail and its on switch. The retired ensemble slot ("ens_pos",
// stereo id 0, unified 7) is not among them.
import { CHAIN_MASTER_ID } from './fx_slot_positions.js';

export const CHAIN_SLOTS = Object.freeze([
  { id: 'wah_pos', name: 'Wah', tier: 0, def: 0, dispatch: 5, u: 5, rail: 'wah', on: 'wah_on' },
  { id: 'stomp_pos', name: 'Stomp', tier: 0, def: 1, dispatch: 0, u: 0, rail: 'stomp', on: 'stomp_on' },
  { id: 'amp_pos', name: 'Amp', tier: 0, def: 2, dispatch: 1, u: 1, rail: 'amp', on: 'amp_on' },
  { id: 'cab_pos', name: 'Cab', tier: 0, def: 3, dispatch: 2, u: 2, rail: 'cab', on: 'cab_on' },
  { id: 'comp_pos', name: 'Comp', tier: 0, def: 4, dispatch: 3, u: 3, rail: 'comp', on: 'comp_on' },
  { id: 'eq_pos', name: 'EQ', tier: 0, def: 5, dispatch: 4, u: 4, rail: 'eq', on: 'eq_on' },
  { id: 'fat_pos', name: 'Fat', tier: 0, def: 6, dispatch: 6, u: 6, rail: 'fat', on: 'fat_on' },
  { id: 'modfx_pos', name: 'Modulation', tier: 1, def: 7, dispatch: 3, u: 10, rail: 'modfx', on: 'modfx_on' },
  { id: 'tape_pos', name: 'Delay', tier: 1, def: 9, dispatch: 1, u: 8, rail: 'tape', on: 'tape_on' },
  { id: 'plate_pos', name: 'Reverb', tier: 1, def: 10, dispatch: 2, u: 9, rail: 'plate', on: 'plate_on' },
].map((row) => Object.freeze(row)));

// The chain's master switch (absent counts as on) and its output trim.
export const CHAIN_MASTER = CHAIN_MASTER_ID;
export const CHAIN_TRIM_ID = 'fx_out';
// The retired ensemble's position: written last on every reorder, after the ten slots, so
// the eleven positions stay a permutation of 0..10.
export const CHAIN_RETIRED_POS_ID = 'ens_pos';

// The ids whose writes the chain editor follows: the positions re-render its row; the
// switches (the master's included) and the buses repaint the chips in place.
export const CHAIN_POS_IDS = Object.freeze(CHAIN_SLOTS.map((s) => s.id));
export const CHAIN_ON_IDS = Object.freeze([...CHAIN_SLOTS.map((s) => s.on), CHAIN_MASTER]);
export const CHAIN_BUS_IDS = Object.freeze(CHAIN_SLOTS.map((s) => `${s.rail}_fx_bus`));
