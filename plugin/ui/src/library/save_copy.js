// Saving what plays as a new patch of the player's own, never over anything: the copy takes
// the typed name (or the loaded patch's), made free with " 2", " 3" ... when a row already
// answers to it, and starts from the loaded patch's labels: its category (or one suggested
// from the sound and the name, marked as only suggested), its description, and, when the
// loaded patch is the player's, its bank and own tags (never the factory tag: a copy is not
// the file a release ships). The author is the given one or the Default Author preference.

import { callStep } from '../util/hinge.js';
import { defsById } from '../registry/page_state.js';
import { defaultAuthorName } from '../shell/machine_prefs.js';
import { presetCapture, presetFileShape } from './patch_apply.js';
import { presetLoadedEntry } from './loaded_patch.js';
import { isInitRow, isShippedRow } from './rows.js';
import { presetFirstAnswering, presetFreeName } from './name_match.js';
import { presetCategoryOf, presetSuggestCategory } from './categories.js';
import { presetBankOf } from './bank_of.js';
import { patchAuthorText, patchNameText, patchTagList } from './patch_texts.js';
import { presetOwnTagsOf } from './shown_tags.js';
import { presetSave, UNTITLED_NAME } from './preset_save.js';
import { presetSay } from './save_line.js';
import { quoted } from './store_state.js';
import {
  noteCategorySuggested, presetPendingTagsValue, presetSetPendingTags,
} from './save_form.js';

function given(opts, key) {
  return opts !== null && typeof opts === 'object' && opts[key] !== undefined ? opts[key] : undefined;
}

// The saved copy, or null before the registry.
export function presetSaveAsCopy(customName, opts = {}) {
  if (defsById.size === 0) return null;
  callStep('presetBrowser', 'finishInlineEdit', false);
  const loaded = presetLoadedEntry();
  const source = loaded && !isInitRow(loaded) ? loaded : null;
  const mine = source !== null && !isShippedRow(source);
  const typed = patchNameText(customName);
  const base = typed || source?.name || UNTITLED_NAME;
  const name = presetFirstAnswering(base) ? presetFreeName(base) : base;

  let category = presetCategoryOf(source);
  let suggested = false;
  if (category === '') {
    const live = { ...presetFileShape(presetCapture()), name };
    category = presetSuggestCategory(live, source ? source.name : name).category;
    suggested = category !== '';
  }
  const author = patchAuthorText(given(opts, 'author')) || defaultAuthorName();
  const pending = presetPendingTagsValue();
  let tags = [];
  if (Array.isArray(given(opts, 'tags'))) tags = patchTagList(given(opts, 'tags'));
  else if (pending) tags = pending;
  else if (mine) tags = presetOwnTagsOf(source);
  presetSetPendingTags(null);
  let bank = '';
  if (given(opts, 'bank') !== undefined) bank = given(opts, 'bank');
  else if (mine) bank = presetBankOf(source);
  let teaches = '';
  if (given(opts, 'teaches') !== undefined) teaches = given(opts, 'teaches');
  else if (source && typeof source.teaches === 'string') teaches = source.teaches;

  const saved = presetSave({
    name, author, tags, bank, category, teaches,
  });
  if (!saved) return null;
  noteCategorySuggested(suggested ? saved.id : null);
  presetSay(`Saved ${quoted(saved.name)} as a new patch.`, 'saved');
  if (typed === '') callStep('presetBrowser', 'openInlineEdit', 'name', {});
  return saved;
}
