// Helpers of the store seam's and the loaded identity's tests: a page state put back to a
// fresh start with a storage in memory and a recording transport, the store chosen, and
// the host's answers as the native patch library writes them.

import { setEngineTransport } from '../../src/bridge/transport.js';
import { declareHinges, registerStep } from '../../src/util/hinge.js';
import { HINGE_STEPS } from '../../src/main.js';
import { registerBootSteps } from '../../src/bridge/boot.js';
import { registerLibrarySteps } from '../../src/library/library_steps.js';
import { replacePatchStore } from '../../src/library/store_seam.js';
import { resetStoreState, storeState } from '../../src/library/store_state.js';
import { fileStore } from '../../src/library/file_store.js';
import { selectPatchStore } from '../../src/library/patch_store.js';
import { resetLoadedPatch } from '../../src/library/loaded_patch.js';
import { autoTagBackfillReset } from '../../src/library/backfill.js';
import { presetAbReset } from '../../src/library/ab_compare.js';
import { presetExpansionForget } from '../../src/library/patch_compare.js';
import { presetConfirmReader } from '../../src/library/confirm_switch.js';
import { replacePresetUserRefused } from '../../src/library/library_state.js';
import { resetSaveForm } from '../../src/library/save_form.js';
import { resetHeaderSave } from '../../src/console/header_save.js';
import { loadMachinePreferences } from '../../src/shell/machine_prefs.js';
import { installStorage, memoryStorage, resetLibrary } from './library.mjs';

// A fresh page: the library of resetLibrary (registry, shipped and player's rows), local
// storage holding `storage` ({key: text}), the store of `kind` active ("files" as in the
// plug-in, "browser" loading the storage), every message recorded and every request to the
// browser view counted. Only the boot's and the library's steps are registered (the
// console's views need a document). Returns {sent, storage, view, ofType(type)}.
export function freshStore({
  kind = 'files', storage = {}, registry = true, shipped = [], mine = [],
} = {}) {
  resetLibrary({ registry, shipped, mine });
  declareHinges(HINGE_STEPS);
  registerBootSteps();
  registerLibrarySteps();
  const memory = memoryStorage(storage);
  installStorage(memory);
  resetStoreState();
  resetLoadedPatch();
  autoTagBackfillReset();
  presetAbReset();
  presetExpansionForget();
  presetConfirmReader(null);
  replacePresetUserRefused(0);
  resetSaveForm();
  resetHeaderSave();
  loadMachinePreferences();
  const view = {
    redraw: 0, refreshRows: 0, saveLine: 0, storeLine: 0, strips: 0, saveButton: 0, repaintRow: [], refreshStar: [],
  };
  for (const step of ['redraw', 'refreshRows', 'saveLine', 'storeLine', 'strips', 'saveButton']) {
    registerStep('presetView', step, () => {
      view[step] += 1;
    });
  }
  registerStep('presetView', 'repaintRow', (id) => view.repaintRow.push(id));
  registerStep('presetView', 'refreshStar', (id) => view.refreshStar.push(id));
  const sent = [];
  setEngineTransport((msg) => sent.push(JSON.parse(JSON.stringify(msg))));
  if (kind === 'files') {
    storeState.wantsFiles = true;
    replacePatchStore(fileStore);
  } else {
    selectPatchStore('browser');
  }
  return {
    sent,
    storage: memory,
    view,
    ofType: (type) => sent.filter((m) => m.type === type),
  };
}

// A patch file as the listing carries it: the stored patch, then the host's facts.
export function listedFile(id, name, fields = {}) {
  return {
    schema: 'orvane.patch',
    format: 12,
    id,
    name,
    author: '',
    tags: [],
    values: { cutoff: 1000 + name.length },
    routes: [],
    file: `${id}.json`,
    size: 100,
    mtime: 1000,
    readOnly: false,
    ...fields,
  };
}

// The chunks of one listing of `entries` (16 a chunk unless `per` says), each carrying the
// library maps, the refused files in the last chunk only.
export function listingChunks(entries, {
  generation = 1, per = 16, favorites = {}, acknowledged = {}, banks = {}, factoryExported = 0, refused = [],
  libraryError = null,
} = {}) {
  const chunks = Math.max(1, Math.ceil(entries.length / per));
  return Array.from({ length: chunks }, (_, chunk) => ({
    generation,
    chunk,
    chunks,
    entries: entries.slice(chunk * per, chunk * per + per),
    favorites,
    acknowledged,
    factoryExported,
    banks,
    libraryError,
    refused: chunk === chunks - 1 ? refused : [],
  }));
}
