// Saving the sound that plays. The instrument is captured whole (a player's patch records
// exactly what they had, so it never changes when a default moves), each routed slot's depth
// moved onto its route. The save lands on the player's writable row the caller names by id,
// else on the one answering to the name, and is written there in place (same id, same
// place in the list, same star); without either it becomes a new patch at the front of the
// player's rows. Then the saved patch is the loaded one, unedited.
//
// Saving never fails here: the row is in the list at once, and a file write that fails
// later is reported by the store. Before the registry nothing is saved (the capture would
// be empty).

import { hasOwn } from './patch_model.js';
import { presetFreshId } from './patch_ids.js';
import { defsById, hostInfo, loadedPatch } from '../registry/page_state.js';
import { factoryBankVersion, presetStore } from './library_state.js';
import { presetCapture, presetFileShape } from './patch_apply.js';
import { PATCH_UNNAMED, notePatchLoaded } from './loaded_patch.js';
import {
  isShippedRow, presetAll, presetRowById, presetWritableRow,
} from './rows.js';
import { presetUserMatch } from './name_match.js';
import { presetEntryHash } from './patch_hash.js';
import { BANK_FACTORY, BANK_MINE, presetBankReserved } from './bank_names.js';
import { presetBankOf, storedBankName } from './bank_of.js';
import { presetBankTarget } from './banks.js';
import { presetCategoryCanon } from './categories.js';
import { autoTagsFor } from './auto_tags.js';
import { presetMergeTags } from './shown_tags.js';
import {
  patchAuthorText, patchNameText, patchTagList, patchTeachesText,
} from './patch_texts.js';
import { patchStore } from './store_seam.js';
import { redrawPresetBrowser } from './browser_seam.js';
import { noteSaved } from './save_form.js';
import { presetOfferFor } from './factory_offer.js';

export const UNTITLED_NAME = 'Untitled';

// A fresh id for a new patch, none the library already holds.
export function presetNewPatchId() {
  return presetFreshId(new Set(presetAll().map((r) => r.id)));
}

// What a new save remembers of the patch it started from: {id, name, hash} of the loaded
// row, or null when no named patch with an id is loaded, or its row is missing or unread.
export function presetBasedOnForSave() {
  const name = loadedPatch.loadedPatchName;
  const id = loadedPatch.loadedPatchId;
  if (name === null || name === PATCH_UNNAMED || id === '') return null;
  const row = presetRowById(id);
  if (!row || row.stub === true) return null;
  const hash = isShippedRow(row) ? row.hash : presetEntryHash(row);
  if (typeof hash !== 'string' || hash === '') return null;
  return { id: row.id, name: row.name, hash };
}

// The bank a save files the row into: the typed one when it may be used (Factory only in
// Sound Designer Mode or for a row already there), else the bank it was in.
function bankFor(row, meta) {
  const kept = row ? presetBankOf(row) : BANK_MINE;
  if (!hasOwn(meta, 'bank')) return kept;
  const target = presetBankTarget(meta.bank);
  if (typeof target.bank === 'string') return target.bank;
  if (kept === BANK_FACTORY && presetBankReserved(meta.bank) === BANK_FACTORY) return BANK_FACTORY;
  return kept;
}

// A player's row holding nothing yet: no sound, no texts, no bank, no star, no link.
export function presetBlankRow(id) {
  return {
    id,
    name: '',
    author: '',
    tags: [],
    category: '',
    teaches: '',
    factory: false,
    format: 12,
    values: {},
    routes: [],
    basedOn: null,
    madeWith: '',
    bankVersion: 0,
    bank: '',
    factoryId: '',
    favorite: false,
    favoriteColor: '',
    readOnly: false,
    stub: false,
    unsynced: false,
    file: '',
  };
}

function newRow(id) {
  return { ...presetBlankRow(id), basedOn: presetBasedOnForSave() };
}

function validBasedOn(v) {
  return v !== null && typeof v === 'object' && typeof v.id === 'string' && v.id !== ''
    && typeof v.name === 'string' && typeof v.hash === 'string' ? v : null;
}

// Saves the live sound. `meta` may carry id, name, author and tags, and, when present as
// its own keys, bank, category and teaches. Returns a copy of the written row with
// `replaced`, or null before the registry.
export function presetSave(meta = {}) {
  if (defsById.size === 0) return null;
  const m = meta !== null && typeof meta === 'object' ? meta : {};
  const snapshot = presetCapture();
  const { values, routes } = presetFileShape(snapshot);
  const name = patchNameText(m.name) || UNTITLED_NAME;
  const target = presetWritableRow(m.id) ?? presetUserMatch(name);
  const row = target ?? newRow(presetNewPatchId());
  const bank = bankFor(target, m);

  row.name = name;
  row.author = patchAuthorText(m.author);
  row.factory = false;
  row.format = 12;
  row.values = values;
  row.routes = routes;
  // A listed row the folder had not read yet now holds its whole patch.
  row.stub = false;
  row.bank = storedBankName(bank);
  if (hasOwn(m, 'category')) row.category = presetCategoryCanon(m.category);
  if (hasOwn(m, 'teaches')) row.teaches = patchTeachesText(m.teaches);
  row.tags = presetMergeTags(patchTagList(m.tags, { marks: true }), autoTagsFor(row));
  row.basedOn = validBasedOn(row.basedOn);
  row.madeWith = hostInfo.version;
  row.bankVersion = factoryBankVersion;
  row.unsynced = false;

  if (!target) presetStore.unshift(row);
  patchStore.write(row);
  noteSaved(row, target !== null);
  notePatchLoaded(row.name, snapshot, { id: row.id });
  presetOfferFor(row);
  redrawPresetBrowser();
  return { ...row, replaced: target !== null };
}
