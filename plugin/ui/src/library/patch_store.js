// Choosing the store and asking about it. The plug-in's page keeps the player's patches as
// files through the host (the file store), falling back to its own storage while the folder
// cannot be written; a page without such a host keeps them in its own storage (the browser
// store). The in-memory library stays the panel's synchronous truth either way.

import { hostKeepsPatches } from '../bridge/host_flags.js';
import { acknowledged, factoryBankVersion, presetStore } from './library_state.js';
import { mapAsObject, presetAdoptStoredMaps } from './stored_maps.js';
import { patchStore, replacePatchStore } from './store_seam.js';
import { browserStore, storedJson } from './browser_store.js';
import { fileStore } from './file_store.js';
import { storeState } from './store_state.js';
import { refreshPatchChip } from './patch_chip.js';
import { redrawPresetBrowser } from './browser_seam.js';
import { repaintStoreLine } from './store_answers.js';
import {
  PRESET_ACK_KEY, PRESET_FAV_KEY, PRESET_KEY, PRESET_MIGRATED_KEY,
} from './store_keys.js';

function filesWanted() {
  return patchStore === fileStore || storeState.patchStoreFallback;
}

// At start-up, before the factory bank is adopted: the file store reads nothing (the boot
// sequence asks for the listing once the ready payload and the loaded identity are in);
// the browser store reads the page's own storage.
export function presetStoreInit() {
  storeState.wantsFiles = hostKeepsPatches;
  if (hostKeepsPatches) {
    replacePatchStore(fileStore);
  } else {
    replacePatchStore(browserStore);
    browserStore.load();
  }
}

// Asks the host for the listing when the patches are files (the boot sequence, the
// browser's Retry); the state after asking.
export function presetStoreRequestList() {
  if (filesWanted()) fileStore.requestList();
  return patchStoreState();
}

// Shows the folder, or one patch's file, in the system's file browser. True when asked.
export function presetStoreReveal(id) {
  return filesWanted() ? fileStore.reveal(id) : false;
}

// Switches to the file store (the player's rows, stars and answers are emptied until the
// listing arrives) or to the browser store (the page's own storage is read again); the
// fallback ends either way. Any other kind changes nothing. The kind now active.
export function selectPatchStore(kind) {
  if (kind !== 'files' && kind !== 'browser') return patchStore.kind;
  storeState.patchStoreFallback = false;
  storeState.wantsFiles = kind === 'files';
  if (kind === 'files') {
    replacePatchStore(fileStore);
    presetStore.length = 0;
    presetAdoptStoredMaps({});
    fileStore.requestList();
  } else {
    replacePatchStore(browserStore);
    browserStore.load();
  }
  redrawPresetBrowser();
  refreshPatchChip();
  return patchStore.kind;
}

// The migration report and the last store error are said once: closing the browser
// forgets them.
export function presetForgetStoreNotes() {
  storeState.presetMigrationReport = null;
  storeState.patchStoreError = '';
  repaintStoreLine();
}

function copied(x) {
  return x === null || x === undefined ? x : JSON.parse(JSON.stringify(x));
}

// Everything the store knows, for the store line and for diagnostics.
export function patchStoreState() {
  const folder = storeState.patchStoreFolder;
  const migrated = storedJson(PRESET_MIGRATED_KEY);
  return {
    kind: patchStore.kind,
    wantsFiles: storeState.wantsFiles,
    fallback: storeState.patchStoreFallback,
    folder: folder.path,
    exists: folder.exists,
    writable: folder.writable,
    source: folder.source,
    error: folder.error,
    pending: storeState.patchStorePending,
    lastWrite: copied(storeState.patchStoreLastWrite),
    listedGeneration: storeState.patchListedGeneration,
    refusedFiles: copied(storeState.patchStoreRefusedFiles),
    storeError: storeState.patchStoreError,
    libraryError: storeState.libraryError,
    migration: copied(storeState.presetMigrationReport),
    migrationPosted: storeState.presetMigrationPosted,
    migrated: migrated !== null && typeof migrated === 'object' && !Array.isArray(migrated) ? migrated : null,
    factoryExported: storeState.factoryExportedVersion,
    factoryExport: copied(storeState.factoryExportResult),
    factoryExportPosted: storeState.factoryExportPosted,
    bankVersion: factoryBankVersion,
    acknowledged: { ...mapAsObject(acknowledged) },
    keys: {
      presets: PRESET_KEY, favorites: PRESET_FAV_KEY, migrated: PRESET_MIGRATED_KEY, acknowledged: PRESET_ACK_KEY,
    },
  };
}
