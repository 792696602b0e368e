// The library's rows in the order the list shows them: Init, the shipped rows in bank
// order, then the player's patches newest first.
//
// Init is derived, never stored: every parameter at the registry's default, no routes, the
// hash of the empty patch, and its star read from the star map each time. So the browser is
// never empty, even when the factory bank fails to load.

import { defsById } from '../registry/page_state.js';
import { factoryStore, favOverlay, presetStore } from './library_state.js';
import { FACTORY_ID_PREFIX, PRESET_FORMAT } from './patch_model.js';
import { PRESET_INIT_HASH } from './patch_hash.js';
import { registryIds } from './registry_ids.js';

export const PRESET_INIT_ID = 'factory:init';
export const PRESET_INIT_TEACHES = 'Every parameter at its registry default -- the patch every other one is a delta from.';

// A shipped row: Init, a row of the factory bank, or anything in the "factory:" namespace.
export function isShippedRow(p) {
  return p !== null && typeof p === 'object'
    && (p.factory === true || (typeof p.id === 'string' && p.id.startsWith(FACTORY_ID_PREFIX)));
}

export function isInitRow(p) {
  return p !== null && typeof p === 'object' && p.id === PRESET_INIT_ID;
}

// Init's values: the registry's defaults, made once per adopted registry and frozen, since
// every derivation of Init shares them.
let initValuesFor = null;
let initValues = Object.freeze(Object.create(null));

function defaultValues() {
  if (initValuesFor !== defsById) {
    const values = Object.create(null);
    for (const id of registryIds()) values[id] = defsById.get(id).def;
    initValues = Object.freeze(values);
    initValuesFor = defsById;
  }
  return initValues;
}

export function presetInitRow() {
  const color = favOverlay.get(PRESET_INIT_ID);
  return {
    id: PRESET_INIT_ID,
    name: 'Init',
    author: 'Orvane',
    tags: ['factory', 'init'],
    category: 'Init',
    teaches: PRESET_INIT_TEACHES,
    factory: true,
    format: PRESET_FORMAT,
    values: defaultValues(),
    routes: [],
    hash: PRESET_INIT_HASH,
    favorite: color !== undefined,
    favoriteColor: color ?? '',
  };
}

// [Init, ...shipped rows, ...the player's rows], a new array on every call.
export function presetAll() {
  const rows = new Array(1 + factoryStore.length + presetStore.length);
  rows[0] = presetInitRow();
  let i = 1;
  for (const row of factoryStore) rows[i++] = row;
  for (const row of presetStore) rows[i++] = row;
  return rows;
}

// The row with this id in the library (Init included), or null.
export function presetRowById(id) {
  if (typeof id !== 'string') return null;
  if (id === PRESET_INIT_ID) return presetInitRow();
  return factoryStore.find((r) => r.id === id) ?? presetStore.find((r) => r.id === id) ?? null;
}

// The player's row with this id, or null.
export function presetUserRow(id) {
  if (typeof id !== 'string') return null;
  return presetStore.find((r) => r.id === id) ?? null;
}

// The player's row with this id when this window may write it (not read-only), or null.
export function presetWritableRow(id) {
  const row = presetUserRow(id);
  return row && row.readOnly !== true ? row : null;
}
