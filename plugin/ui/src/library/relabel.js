// Relabelling one of the player's patches: its name, author, category, description, bank
// and own tags, never its sound. Every change is judged before anything is written, so a
// refusal (returned in words) leaves the row exactly as it was; shipped patches and files
// this window cannot write are refused by id, whatever the view offers.

import { hasOwn } from './patch_model.js';
import { factoryBankVersion, presetStore } from './library_state.js';
import { hostInfo } from '../registry/page_state.js';
import { isShippedRow, presetAll, presetUserRow } from './rows.js';
import { nameKey } from './name_match.js';
import { presetLinkedShipped } from './shadowed.js';
import { BANK_FACTORY, presetBankReserved } from './bank_names.js';
import { presetBankOf, storedBankName } from './bank_of.js';
import { presetBankTarget } from './banks.js';
import { presetCategoryCanon } from './categories.js';
import { autoTagsFor } from './auto_tags.js';
import { presetMergeTags } from './shown_tags.js';
import {
  carriesFactoryTag, FACTORY_TAG, PATCH_NAME_MAX, patchAuthorText, patchTagList, patchTeachesText, presetKeptTagsOf,
} from './patch_texts.js';
import { charCount, typedText } from '../util/typed_text.js';
import { quoted } from './store_state.js';
import { patchStore } from './store_seam.js';
import { notePatchRenamed } from './loaded_patch.js';
import { refreshPresetRowsIfOpen } from './browser_seam.js';
import { noteCategorySuggested, presetCategorySuggestedId } from './save_form.js';

export const RELABEL_NOT_HERE = 'That patch cannot be changed here.';
export const RELABEL_STILL_READING = 'That patch is still being read from the folder; try again in a moment.';
export const RELABEL_NO_NAME = 'A patch needs a name.';
export const RELABEL_NAME_TOO_LONG = 'A name is at most 120 characters.';

function refused(error) {
  return { ok: false, error };
}

// The name a row may take, or the refusal: not empty, not too long, not another of the
// player's names, and not a shipped patch's unless it is the shipped entry this file is.
function nameFor(row, given) {
  const name = typedText(given);
  if (name === '') return refused(RELABEL_NO_NAME);
  if (charCount(name) > PATCH_NAME_MAX) return refused(RELABEL_NAME_TOO_LONG);
  const key = nameKey(name);
  if (presetStore.some((r) => r !== row && nameKey(r.name) === key)) {
    return refused(`You already have a patch called ${quoted(name)}. Choose another name.`);
  }
  const linked = presetLinkedShipped(row);
  const shipped = presetAll().find((r) => isShippedRow(r) && nameKey(r.name) === key && r.id !== linked?.id);
  if (shipped) return refused(`${quoted(name)} is a factory patch's name. Choose another name.`);
  return { ok: true, name };
}

// The bank a row may be filed into, or the refusal; a row already in Factory may stay
// there outside Sound Designer Mode.
function bankFor(row, given) {
  const target = presetBankTarget(given);
  if (typeof target.bank === 'string') return { ok: true, bank: target.bank };
  if (presetBankOf(row) === BANK_FACTORY && presetBankReserved(given) === BANK_FACTORY) {
    return { ok: true, bank: BANK_FACTORY };
  }
  return refused(target.error);
}

// {ok: true, entry} with a copy of the row as written, or {ok: false, error} with the row
// untouched. `changes` may carry name, author, category, teaches, bank and tags (the
// patch's own tags, which replace the ones it has).
export function presetRelabel(id, changes) {
  const row = presetUserRow(id);
  if (!row || row.readOnly === true) return refused(RELABEL_NOT_HERE);
  if (row.stub === true) return refused(RELABEL_STILL_READING);
  const c = changes !== null && typeof changes === 'object' ? changes : {};
  const next = {};
  if (hasOwn(c, 'name')) {
    const name = nameFor(row, c.name);
    if (!name.ok) return name;
    next.name = name.name;
  }
  if (hasOwn(c, 'author')) next.author = patchAuthorText(c.author);
  if (hasOwn(c, 'category')) next.category = presetCategoryCanon(c.category);
  if (hasOwn(c, 'teaches')) next.teaches = patchTeachesText(c.teaches);
  if (hasOwn(c, 'bank')) {
    const bank = bankFor(row, c.bank);
    if (!bank.ok) return bank;
    next.bank = storedBankName(bank.bank);
  }
  // The factory tag is no tag the player gives or takes: a file that carries it keeps it.
  let own = hasOwn(c, 'tags') ? patchTagList(c.tags) : presetKeptTagsOf(row);
  if (hasOwn(c, 'tags') && carriesFactoryTag(row)) own = [...own, FACTORY_TAG];

  const renamed = hasOwn(next, 'name') && next.name !== row.name;
  Object.assign(row, next);
  row.tags = presetMergeTags(own, autoTagsFor(row));
  row.madeWith = hostInfo.version;
  row.bankVersion = factoryBankVersion;
  row.unsynced = false;
  patchStore.write(row);

  if (hasOwn(next, 'category') && presetCategorySuggestedId() === row.id) noteCategorySuggested(null);
  if (renamed) notePatchRenamed(row.id, row.name);
  // The rows refill in place (the list keeps its scroll position), and the refill repaints
  // the loaded patch's column and the header through the chip's refresh.
  refreshPresetRowsIfOpen();
  return { ok: true, entry: { ...row } };
}
