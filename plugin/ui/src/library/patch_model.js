// The patch as the page stores it (an "entry"): {format, values, routes, ...metadata}, and
// the small readings every migration step, the expansion and the file body share.
//
// A stored entry is outside input. Its values map is keyed by parameter id, and "__proto__"
// or "constructor" may be such a key, so every values map built here is a null-prototype
// object written key by key, and every lookup asks for an own property.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { MOD_ROUTE_COUNT } from '../data/param_ids.js';

// The format every entry is carried forward to, and in which the library holds it.
export const PRESET_FORMAT = 12;
// The schema string of a patch file the page sends to the native patch library.
export const PATCH_FILE_SCHEMA = 'orvane.patch';
// The id namespace of the shipped patches.
export const FACTORY_ID_PREFIX = 'factory:';

const hasOwnProperty = Object.prototype.hasOwnProperty;

export function hasOwn(obj, key) {
  return obj !== null && typeof obj === 'object' && hasOwnProperty.call(obj, key);
}

// A fresh null-prototype copy of a values map; anything but a plain object gives an empty
// map. Spreading into a literal would be safe too, but a null prototype also keeps
// `values.constructor` from reading Object's.
export function copyValues(values) {
  const out = Object.create(null);
  if (!isPlainObject(values)) return out;
  for (const id of Object.keys(values)) out[id] = values[id];
  return out;
}

// The stored value of `id`, or undefined when the map does not hold it as its own.
export function storedValue(values, id) {
  return hasOwn(values, id) ? values[id] : undefined;
}

// The entry's routes as an array (a missing or malformed list is no routes).
export function routesOf(entry) {
  return Array.isArray(entry.routes) ? entry.routes : [];
}

export function isRouteSlot(slot) {
  return Number.isInteger(slot) && slot >= 0 && slot < MOD_ROUTE_COUNT;
}

// The lowest slot 0..63 that no route of the list uses, or -1 when all 64 are.
export function lowestFreeSlot(routes) {
  const used = new Set();
  for (const r of routes) if (isPlainObject(r) && isRouteSlot(r.slot)) used.add(r.slot);
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) if (!used.has(slot)) return slot;
  return -1;
}

// A patch written with choice labels rather than indices: any stored value is a string.
// Steps that write a choice write it in the same form.
export function isLabelled(values) {
  return Object.keys(values).some((id) => typeof values[id] === 'string');
}

// The depth of a route as a number (0 when it is missing or not a number).
export function routeDepth(route) {
  return isFiniteNumber(route.depth) ? route.depth : 0;
}

export function clamp(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

// The warnings an entry already carries (strings only), as a fresh array.
export function warningsOf(entry) {
  return Array.isArray(entry.migrationWarnings)
    ? entry.migrationWarnings.filter((w) => typeof w === 'string')
    : [];
}

// The entry with a new format and the given fields replaced: a new object, the input untouched.
export function nextEntry(entry, format, fields) {
  return { ...entry, ...fields, format };
}
