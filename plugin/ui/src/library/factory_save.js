// Saving over a shipped Factory patch in Sound Designer Mode writes the sound into the
// patch file that stands for it, the file the next release ships. A link turns mirroring on
// (from then on a release ships exactly the folder's files), so when no file carries a link
// yet the whole bank is brought in first: linking only the patch being saved would make the
// next release remove every other shipped patch. Once the folder mirrors, a shipped patch
// without a file may be a removal the sound designer chose, so only the patch being saved
// is given a file again.

import { defsById } from '../registry/page_state.js';
import { factoryStore, favOverlay, presetStore } from './library_state.js';
import { BANK_FACTORY } from './bank_names.js';
import { presetBankOf } from './bank_of.js';
import { isInitRow, isShippedRow } from './rows.js';
import { presetFileShips } from './shadowed.js';
import { presetFolderMirrors } from './release_state.js';
import { presetFactoryFile, presetImportFactoryBank } from './factory_import.js';
import { presetOwnTagsOf } from './shown_tags.js';
import { presetSave } from './preset_save.js';
import { presetLoadedShipped } from './save_targets.js';
import { soundDesignerState } from './sound_designer.js';
import { patchStore } from './store_seam.js';

export const FACTORY_SAVE_REFUSED = 'This is not a Factory patch that can be prepared for release.';
export const FACTORY_SAVE_NO_REGISTRY = 'Wait for the engine\'s patch parameters before saving.';
export const FACTORY_SAVE_NOT_WRITABLE = 'The linked patch file is not writable yet. Check the patch folder and try again.';
export const FACTORY_SAVE_FAILED = 'The Factory patch could not be saved.';

function savable(row) {
  return soundDesignerState() && isShippedRow(row) && !isInitRow(row) && presetBankOf(row) === BANK_FACTORY
    && factoryStore.includes(row);
}

// The loaded shipped Factory patch when saving over it is possible, else null.
// Outside the mode the loaded patch is not even looked at.
export function presetFactorySaveTarget() {
  if (!soundDesignerState()) return null;
  const row = presetLoadedShipped();
  return row && savable(row) ? row : null;
}

// The player's file linked to `shipped` (its `factoryId`, or named as the entry's source),
// a shipping one before one that no longer ships; or null.
function linkedFile(shipped) {
  const sourceId = shipped.source !== null && typeof shipped.source === 'object' ? shipped.source.id : undefined;
  const linked = presetStore.filter((p) => p.factoryId === shipped.id || (typeof sourceId === 'string' && p.id === sourceId));
  return linked.find(presetFileShips) ?? linked[0] ?? null;
}

function writable(file) {
  return file.readOnly !== true && file.stub !== true;
}

// A shipped patch given its file again, with the shipped patch's star.
function restoredFile(shipped) {
  const file = presetFactoryFile(shipped);
  const color = favOverlay.get(shipped.id);
  presetStore.unshift(file);
  if (color !== undefined) {
    favOverlay.set(file.id, color);
    file.favorite = true;
    file.favoriteColor = color;
  }
  patchStore.write(file);
  if (color !== undefined) patchStore.writeFavorites(file.id);
  return file;
}

// Saves the live sound over the file standing for `shipped`: {ok: true, entry,
// importedBank} or {ok: false, error} with nothing changed.
export function presetSaveShippedFactory(shipped) {
  if (!savable(shipped)) return { ok: false, error: FACTORY_SAVE_REFUSED };
  if (defsById.size === 0) return { ok: false, error: FACTORY_SAVE_NO_REGISTRY };
  let file = linkedFile(shipped);
  if (file && !writable(file)) return { ok: false, error: FACTORY_SAVE_NOT_WRITABLE };
  let importedBank = false;
  if (!presetFolderMirrors()) {
    presetImportFactoryBank();
    importedBank = true;
    file = linkedFile(shipped);
  }
  if (!file) file = restoredFile(shipped);
  if (!writable(file)) return { ok: false, error: FACTORY_SAVE_NOT_WRITABLE };
  const entry = presetSave({
    id: file.id,
    name: file.name,
    author: file.author,
    tags: presetOwnTagsOf(file),
    bank: BANK_FACTORY,
    category: file.category,
    teaches: file.teaches,
  });
  return entry ? { ok: true, entry, importedBank } : { ok: false, error: FACTORY_SAVE_FAILED };
}
