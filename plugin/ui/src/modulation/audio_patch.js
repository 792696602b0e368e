// Which audio patches the page allows, before the engine (which stays the authority and
// may still refuse a loop). The voice's audio path runs in one strict order, MIX 1, RING 2,
// SHAPE 1 3, PRE 4, FILT 1 5, FILT 2 6, F.MIX 7, SHAPE 2 8, and each input has its place in
// it; a stage can feed only an input placed after it. Oscillators, noise, the external
// input and the LFOs have no place and may feed anything. An oscillator's FM input takes
// noise, the external input or a later oscillator.

import { AUDIO_IN_BY_ID } from '../data/audio_in_jacks.js';
import { isFiniteNumber } from '../util/plain.js';

export const AUDIO_IN_PLACE = Object.freeze(Object.assign(Object.create(null), {
  shape1_in: 3, filter1_in: 5, filter2_in: 6, shape2_in: 8, vca_in: 9, outb_in: 9,
}));
const LAST_PLACED_SOURCE = 8;
const FIRST_OSC = 9;
const NOISE = 13;

export const NO_SUCH_AUDIO_INPUT = 'no such audio input';
export const FM_HAS_NO_INPUT = 'an oscillator has no audio input — use its FM selector';
export const DOWNSTREAM = 'the engine cannot wire that source here (it is downstream)';

// Whether the page lets audio input `id` take source `src` (0 or less: its normal).
export function audioPatchAllowed(id, src) {
  if (!isFiniteNumber(src) || src <= 0) return true;
  const row = AUDIO_IN_BY_ID[id];
  if (row && row.fm) {
    const n = Number(row.rail.slice(3)); // "osc2" -> 2
    return src >= NOISE || (src >= FIRST_OSC && src - 8 > n);
  }
  const place = AUDIO_IN_PLACE[id];
  if (place === undefined || src > LAST_PLACED_SOURCE) return true;
  return src < place;
}

// The verdict on dropping audio output `src` on input `id`: {ok, reason}; no id gives no
// reason.
export function audioDropVerdict(id, src) {
  if (!id) return { ok: false, reason: '' };
  const row = AUDIO_IN_BY_ID[id];
  if (!row) return { ok: false, reason: NO_SUCH_AUDIO_INPUT };
  if (row.fm) return { ok: false, reason: FM_HAS_NO_INPUT };
  if (!audioPatchAllowed(id, src)) return { ok: false, reason: DOWNSTREAM };
  return { ok: true, reason: '' };
}
