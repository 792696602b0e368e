// The browser store: the player's patches in the web view's own local storage. It is the
// store of a page with no host to keep files, and the plug-in's fallback while the patch
// folder cannot be written. Every write rewrites the whole key; a storage error is ignored
// (the rows stay in memory for the session). Nothing is written unless this store is the
// active one, and "orvane-presets" is never deleted: it holds the player's work.

import { readStored, removeStored, writeStored } from '../util/storage.js';
import { MOD_SOURCES } from '../registry/page_state.js';
import {
  acknowledged, favOverlay, presetStore, replacePresetUserRefused,
} from './library_state.js';
import { mapAsObject, presetAdoptStoredMaps } from './stored_maps.js';
import { presetFavColorOk, presetMirrorStars } from './stars.js';
import { presetBankFlagsState } from './banks.js';
import {
  presetRowFromFile, readBrowserEntries, storedEntryOf, storedStar,
} from './stored_rows.js';
import { patchStore } from './store_seam.js';
import { storeState } from './store_state.js';
import { FACTORY_ID_PREFIX } from './patch_model.js';
import {
  PRESET_ACK_KEY, PRESET_BANKS_KEY, PRESET_FAV_KEY, PRESET_KEY, PRESET_MIGRATED_KEY,
} from './store_keys.js';

// A stored JSON value, or null when it is missing or does not parse.
export function storedJson(key) {
  try {
    return JSON.parse(readStored(key, 'null'));
  } catch {
    return null;
  }
}

// Whether the last load ran before the registry named the modulation sources (the format
// chain finds a labelled selector's source by its name, so such a load is read again).
let loadedBlind = false;
export function browserStoreLoadedBlind() {
  return loadedBlind;
}

// The stars an entry of the page's own storage carries, added to the star map.
export function addStoredStars(entries) {
  for (const e of entries) {
    const star = storedStar(e, presetFavColorOk);
    if (star !== undefined) favOverlay.set(e.id, star);
  }
}

// Reads the page's own storage into the library: the player's rows, the stars (the shipped
// ones from their key, the player's from the entries), the answers and the bank flags.
export function presetsLoadFromBrowser() {
  loadedBlind = MOD_SOURCES.length === 0;
  const { entries, shadowed, refused } = readBrowserEntries();
  storeState.presetStoreShadowed = shadowed;
  replacePresetUserRefused(refused);
  presetAdoptStoredMaps({
    favorites: storedJson(PRESET_FAV_KEY),
    acknowledged: storedJson(PRESET_ACK_KEY),
    banks: storedJson(PRESET_BANKS_KEY),
  });
  addStoredStars(entries);
  presetStore.length = 0;
  for (const e of entries) presetStore.push(presetRowFromFile(e));
  presetMirrorStars();
}

function active() {
  return patchStore === browserStore;
}

// Every row this window can write, then the entries kept as they were.
function writePresets() {
  const out = [];
  for (const row of presetStore) if (row.readOnly !== true) out.push(storedEntryOf(row));
  for (const el of storeState.presetStoreShadowed) out.push(el);
  writeStored(PRESET_KEY, JSON.stringify(out));
}

function shippedStars() {
  const out = Object.create(null);
  for (const [id, color] of favOverlay) if (id.startsWith(FACTORY_ID_PREFIX)) out[id] = color;
  return out;
}

export const browserStore = Object.freeze({
  kind: 'browser',
  load: presetsLoadFromBrowser,
  requestList() {},
  write() {
    if (!active()) return;
    writePresets();
    // Saved in the fallback: the next start with a writable folder moves it there.
    if (storeState.patchStoreFallback) removeStored(PRESET_MIGRATED_KEY);
  },
  remove() {
    if (active()) writePresets();
  },
  // A shipped row's star lives in its own key, a player's on the entry; the answers and
  // the bank flags are rewritten every time.
  writeFavorites(id) {
    if (!active()) return;
    if (typeof id === 'string') {
      if (id.startsWith(FACTORY_ID_PREFIX)) writeStored(PRESET_FAV_KEY, JSON.stringify(shippedStars()));
      else writePresets();
    }
    writeStored(PRESET_ACK_KEY, JSON.stringify(mapAsObject(acknowledged)));
    writeStored(PRESET_BANKS_KEY, JSON.stringify(presetBankFlagsState()));
  },
  read() {
    return false;
  },
  reveal() {
    return false;
  },
});
