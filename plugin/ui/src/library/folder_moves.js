// Two one-off moves into the patch folder, each posted at most once per page and only while
// the file store is active outside the fallback: the patches a page kept in its own storage
// (the first run of the file store; the storage itself is never emptied), and the compiled
// factory bank into the folder's Factory copy when that copy is of another bank version.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { hostInfo } from '../registry/page_state.js';
import { postToEngine } from '../bridge/transport.js';
import { factoryBankVersion, factoryRaw } from './library_state.js';
import { presetFactoryState } from './factory_adoption.js';
import { presetFileBody } from './file_body.js';
import { presetIdOk } from './patch_ids.js';
import { FACTORY_ID_PREFIX, PATCH_FILE_SCHEMA, PRESET_FORMAT } from './patch_model.js';
import { presetInitRow } from './rows.js';
import { presetFavColorOk } from './stars.js';
import { presetValidStars } from './stored_maps.js';
import { readBrowserEntries, storedStar } from './stored_rows.js';
import { storedJson } from './browser_store.js';
import { fileStore } from './file_store.js';
import { patchStore } from './store_seam.js';
import { notePosted, storeState } from './store_state.js';
import { PRESET_FAV_KEY, PRESET_MIGRATED_KEY } from './store_keys.js';

function filesActive() {
  return patchStore === fileStore && !storeState.patchStoreFallback;
}

// Whether the page's own storage has been recorded as moved into the folder.
export function browserStoreMoved() {
  return isPlainObject(storedJson(PRESET_MIGRATED_KEY));
}

// Posts "migrateFromBrowserStore" with every stored patch the folder does not list (and
// whose id the folder accepts) and every star; a patch that predates the patch files goes
// without provenance or build. Nothing to move posts nothing and records nothing. True
// when posted.
export function presetMigrateFromBrowserStore() {
  if (!filesActive() || storeState.presetMigrationPosted || browserStoreMoved()) return false;
  const { entries, refused } = readBrowserEntries();
  const favorites = Object.create(null);
  for (const [id, color] of presetValidStars(storedJson(PRESET_FAV_KEY))) favorites[id] = color;
  for (const e of entries) {
    const star = storedStar(e, presetFavColorOk);
    if (star !== undefined) favorites[e.id] = star;
  }
  const patches = [];
  for (const e of entries) {
    if (storeState.listedIds.has(e.id) || !presetIdOk(e.id) || e.id.startsWith(FACTORY_ID_PREFIX)) continue;
    patches.push(presetFileBody({
      ...e, basedOn: null, madeWith: '', bankVersion: 0,
    }));
  }
  if (patches.length === 0 && Object.keys(favorites).length === 0) return false;
  storeState.presetMigrationReport = {
    written: 0, skipped: 0, failed: [], refused, posted: patches.length,
  };
  storeState.presetMigrationPosted = true;
  notePosted();
  postToEngine({ type: 'migrateFromBrowserStore', patches, favorites });
  return true;
}

function strings(v) {
  return Array.isArray(v) ? v.filter((t) => typeof t === 'string') : [];
}

// A shipped entry's file body, its keys in the export's order, holding the bank's own
// values and routes as written (not this build's migration of them).
export function presetFactoryFileBody(raw) {
  const e = isPlainObject(raw) ? raw : {};
  return {
    schema: PATCH_FILE_SCHEMA,
    format: isFiniteNumber(e.format) ? e.format : PRESET_FORMAT,
    id: typeof e.id === 'string' ? e.id : '',
    name: typeof e.name === 'string' ? e.name : '',
    author: typeof e.author === 'string' ? e.author : 'Orvane',
    tags: strings(e.tags),
    category: typeof e.category === 'string' ? e.category : '',
    teaches: typeof e.teaches === 'string' ? e.teaches : '',
    madeWith: hostInfo.version,
    bankVersion: factoryBankVersion,
    basedOn: null,
    values: isPlainObject(e.values) ? e.values : {},
    routes: Array.isArray(e.routes) ? e.routes : [],
  };
}

// Posts "exportFactory" (Init, then every accepted bank entry) when the folder's Factory
// copy is not of this bank version, the bank was adopted whole, and it has entries. True
// when posted.
export function presetExportFactoryIfStale() {
  if (!filesActive() || storeState.factoryExportPosted) return false;
  const adoption = presetFactoryState();
  if (!adoption.ok || factoryRaw.length === 0) return false;
  if (storeState.factoryExportedVersion === factoryBankVersion) return false;
  // Init is every default: its file holds no values and no routes.
  const init = { ...presetInitRow(), values: {}, routes: [] };
  const patches = [init, ...factoryRaw].map((raw) => ({
    id: raw.id, name: raw.name, body: presetFactoryFileBody(raw),
  }));
  storeState.factoryExportPosted = true;
  notePosted();
  postToEngine({ type: 'exportFactory', bankVersion: factoryBankVersion, patches });
  return true;
}
