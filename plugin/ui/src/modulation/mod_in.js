// Modulation-input sockets as arithmetic: how a socket's value names a source, the value
// that patches a source into it, and the verdict on a cable dragged over it.

import { MOD_IN_JACKS } from '../data/mod_in_jacks.js';
import { isFiniteNumber } from '../util/plain.js';
import { MOD_SOURCES, patchDrag } from '../registry/page_state.js';
import { isSourceJackKey } from './jack_keys.js';

// Id -> its row of the modulation-input table.
export const MOD_IN_BY_ID = Object.freeze(Object.assign(
  Object.create(null),
  Object.fromEntries(MOD_IN_JACKS.map((row) => [row.id, row])),
));
export const MOD_IN_IDS = new Set(MOD_IN_JACKS.map((row) => row.id));

export const NOT_AN_INPUT = 'not an input';

// The source a socket's value patches in, or -1 for OFF, the internal clock, a value that
// names no source and an id that is not a socket.
export function modInSourceIndex(id, v, sourceCount = MOD_SOURCES.length) {
  const row = MOD_IN_BY_ID[id];
  if (!row || !isFiniteNumber(v)) return -1;
  const src = Math.round(v) - (row.decode === 'source' ? 0 : 1);
  return src >= 0 && src < sourceCount ? src : -1;
}

// The value that patches source `src` into socket `id`; null for an id that is not a socket
// or a source index that is not a whole number of 0 or more.
export function modInValueFor(id, src) {
  const row = MOD_IN_BY_ID[id];
  if (!row || !Number.isInteger(src) || src < 0) return null;
  return row.decode === 'source' ? src : src + 1;
}

// The verdict on hovering socket `id` with the cable drag in progress: "none" without a
// drag; "valid" when the drag started on a source and `id` is a socket; otherwise
// "invalid", with the reason recorded on the drag.
export function modInDragOver(id, drag = patchDrag) {
  if (!drag) return 'none';
  const ok = MOD_IN_IDS.has(id) && isSourceJackKey(drag.from);
  drag.valid = ok;
  drag.reason = ok ? '' : NOT_AN_INPUT;
  return ok ? 'valid' : 'invalid';
}
