// The player's patches as they come from a store (a listed file, a file read, an entry of
// the page's own storage) and as the page's own storage keeps them. Everything read here is
// outside input: each field is taken only in its right type, anything else reads as empty.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { readStored } from '../util/storage.js';
import { favOverlay } from './library_state.js';
import { presetMigrate } from './migrations.js';
import { presetBankNameOk } from './bank_names.js';
import { presetFactoryIdOk, presetFreshId } from './patch_ids.js';
import { FACTORY_ID_PREFIX, PRESET_FORMAT } from './patch_model.js';
import { PRESET_KEY } from './store_keys.js';

function text(v) {
  return typeof v === 'string' ? v : '';
}

function basedOnOf(v) {
  if (!isPlainObject(v) || typeof v.id !== 'string' || typeof v.name !== 'string' || typeof v.hash !== 'string') {
    return null;
  }
  return { id: v.id, name: v.name, hash: v.hash };
}

// A row of the player's made from a migrated entry: `flags` carries the host's facts
// (readOnly, stub, file). The migration's warnings ride along, so a load can say them.
export function presetRowFromFile(migrated, flags = {}) {
  const color = favOverlay.get(migrated.id);
  const row = {
    id: text(migrated.id),
    name: text(migrated.name),
    author: text(migrated.author),
    tags: Array.isArray(migrated.tags) ? migrated.tags.filter((t) => typeof t === 'string') : [],
    category: text(migrated.category),
    teaches: text(migrated.teaches),
    factory: false,
    format: PRESET_FORMAT,
    values: isPlainObject(migrated.values) ? migrated.values : {},
    routes: Array.isArray(migrated.routes) ? migrated.routes : [],
    basedOn: basedOnOf(migrated.basedOn),
    madeWith: text(migrated.madeWith),
    bankVersion: isFiniteNumber(migrated.bankVersion) ? migrated.bankVersion : 0,
    bank: presetBankNameOk(migrated.bank) ? migrated.bank : '',
    factoryId: presetFactoryIdOk(migrated.factoryId) ? migrated.factoryId : '',
    favorite: color !== undefined,
    favoriteColor: color ?? '',
    readOnly: flags.readOnly === true,
    stub: flags.stub === true,
    unsynced: false,
    file: text(flags.file),
  };
  if (Array.isArray(migrated.migrationWarnings) && migrated.migrationWarnings.length > 0) {
    row.migrationWarnings = migrated.migrationWarnings;
  }
  if (isFiniteNumber(migrated.driveRoutesLeftUnconverted)) {
    row.driveRoutesLeftUnconverted = migrated.driveRoutesLeftUnconverted;
  }
  return row;
}

// The facts of the file store and of one reading that never enter the page's own storage.
const NOT_STORED = new Set([
  'readOnly', 'stub', 'unsynced', 'file', 'readRequested', 'migrationWarnings', 'driveRoutesLeftUnconverted',
]);

// A row as the page's own storage keeps it: its star on it.
export function storedEntryOf(row) {
  const out = {};
  for (const key of Object.keys(row)) if (!NOT_STORED.has(key)) out[key] = row[key];
  const color = favOverlay.get(row.id);
  out.favorite = color !== undefined;
  out.favoriteColor = color ?? '';
  return out;
}

// The page's own stored entries: {entries, raws, shadowed, refused}. `entries` the patches
// it holds, migrated, stars still on them (ids kept, except that an entry without a usable
// id, or with one in the shipped namespace, is given a new one), and `raws` each one as it
// was stored; `shadowed` every element kept as it was stored (refused as newer, a second
// entry of one id, or not a patch); `refused` how many were made by a newer build. Missing
// or unparseable storage, or anything but an array, holds nothing.
export function readBrowserEntries() {
  let stored = [];
  try {
    const parsed = JSON.parse(readStored(PRESET_KEY, '[]'));
    if (Array.isArray(parsed)) stored = parsed;
  } catch {
    stored = [];
  }
  const entries = [];
  const raws = [];
  const shadowed = [];
  const ids = new Set();
  let refused = 0;
  for (const el of stored) {
    if (!isPlainObject(el) || typeof el.name !== 'string') {
      shadowed.push(el);
      continue;
    }
    const migrated = presetMigrate(el);
    if (migrated === null) {
      refused += 1;
      shadowed.push(el);
      continue;
    }
    const id = migrated.id;
    if (typeof id === 'string' && ids.has(id)) {
      shadowed.push(el);
      continue;
    }
    const usable = typeof id === 'string' && id !== '' && !id.startsWith(FACTORY_ID_PREFIX);
    const entry = usable ? migrated : { ...migrated, id: presetFreshId(ids) };
    ids.add(entry.id);
    entries.push(entry);
    raws.push(el);
  }
  return {
    entries, raws, shadowed, refused,
  };
}

// An entry's star as stored on it: its colour when it is a favourite (one of the seven, else
// ""), or undefined.
export function storedStar(entry, colorOk) {
  if (entry.favorite !== true) return undefined;
  return colorOk(entry.favoriteColor) ? entry.favoriteColor : '';
}
