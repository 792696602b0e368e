// The stars, the "keep mine" answers and the bank flags as changes: what a stars write
// sends, and what a listing that crossed writes still on their way is overlaid with. A
// change is {map, key, to}: the member `key` of one map ("favorites", "acknowledged",
// "banks") set to `to`, or taken away when `to` is null.

import { isPlainObject } from '../util/plain.js';
import { acknowledged, favOverlay } from './library_state.js';
import { mapAsObject } from './stored_maps.js';
import { presetBankFlagsState } from './banks.js';

export const LIBRARY_MAPS = Object.freeze(['favorites', 'acknowledged', 'banks']);

// The page's three maps now, as plain null-prototype objects.
export function libraryMaps() {
  return { favorites: mapAsObject(favOverlay), acknowledged: mapAsObject(acknowledged), banks: presetBankFlagsState() };
}

function memberOf(maps, map, key) {
  const m = maps?.[map];
  return m && Object.hasOwn(m, key) ? m[key] : undefined;
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// The changes that turn `before` (null: nothing) into `now`, and for each {map, key} of
// `again` not among them, that member as `now` has it.
export function libraryChanges(before, now, again = []) {
  const changes = [];
  const seen = new Set();
  const add = (map, key) => {
    const tag = `${map}\u0000${key}`;
    if (seen.has(tag)) return;
    seen.add(tag);
    const to = memberOf(now, map, key);
    changes.push({ map, key, to: to === undefined ? null : to });
  };
  for (const map of LIBRARY_MAPS) {
    const keys = new Set([...Object.keys(before?.[map] ?? {}), ...Object.keys(now[map] ?? {})]);
    for (const key of keys) {
      if (!same(memberOf(before, map, key), memberOf(now, map, key))) add(map, key);
    }
  }
  for (const { map, key } of again) add(map, key);
  return changes;
}

// Copies of the three maps of `maps` (missing or odd ones empty) with `changes` applied
// in order.
export function withLibraryChanges(maps, changes) {
  const out = {};
  for (const map of LIBRARY_MAPS) {
    const given = maps?.[map];
    out[map] = Object.assign(Object.create(null), isPlainObject(given) ? given : {});
  }
  for (const { map, key, to } of changes) {
    if (to === null) delete out[map][key];
    else out[map][key] = to;
  }
  return out;
}

// Whether the host refused a stars write as it stands: a change that would take a map past
// its limit ("more than 4096 favourites") or one it cannot take. Sent again it would be
// refused again. A write the host could not make says "could not write " and the file (the
// disk, a lock, an index it cannot read), which a later write may make; so does an answer
// without a reason.
export function starsWriteRefused(error) {
  return typeof error === 'string' && error !== '' && !error.startsWith('could not write ');
}
