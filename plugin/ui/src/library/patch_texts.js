// The texts of a patch as the library writes them, whoever typed them: a name, an author, a
// description and tags are cleaned as typed texts are (control characters read as spaces,
// white-space runs collapsed, ends trimmed) and cut to the lengths the patch folder
// accepts, counted in characters so a character outside the basic plane stays whole.
// Tags are lower-case words; a category word is never a tag (the category says it), and
// "factory" and "init" are the shipped rows' marks, not tags a player gives.

import { typedText } from '../util/typed_text.js';
import { presetTagIsCategoryWord } from './categories.js';
import { presetMergeTags, presetOwnTagsOf } from './shown_tags.js';

export const PATCH_NAME_MAX = 120;
export const PATCH_AUTHOR_MAX = 80;
export const PATCH_TEACHES_MAX = 2000;
export const PATCH_TAG_MAX = 40;

// The tag that makes one of the player's files ship into Factory at the next release.
export const FACTORY_TAG = 'factory';
const SHIPPED_MARKS = new Set([FACTORY_TAG, 'init']);

export function patchNameText(v) {
  return typedText(v, PATCH_NAME_MAX);
}

export function patchAuthorText(v) {
  return typedText(v, PATCH_AUTHOR_MAX);
}

export function patchTeachesText(v) {
  return typedText(v, PATCH_TEACHES_MAX);
}

export function patchTagText(v) {
  return typedText(typeof v === 'string' ? v.toLowerCase() : v, PATCH_TAG_MAX);
}

// Tags given by a caller (a list, or one text of comma-separated tags), each cleaned, the
// empties, repeats and category words dropped; with `marks` false "factory" and "init" are
// dropped too.
export function patchTagList(given, { marks = false } = {}) {
  let list = [];
  if (typeof given === 'string') list = given.split(',');
  else if (Array.isArray(given)) list = given;
  const tags = list.map(patchTagText).filter((t) => t !== '' && !presetTagIsCategoryWord(t)
    && (marks || !SHIPPED_MARKS.has(t)));
  return presetMergeTags(tags, []);
}

// Whether a row carries the factory tag (trimmed, in any letter case).
export function carriesFactoryTag(row) {
  return Array.isArray(row?.tags) && row.tags.some((t) => typeof t === 'string' && t.trim().toLowerCase() === FACTORY_TAG);
}

// The tags a save or a relabel keeps of a row: the player's own (the derived ones are
// derived again from what the row now is), and the factory tag when the row carries it,
// so a file that ships keeps shipping.
export function presetKeptTagsOf(row) {
  const own = presetOwnTagsOf(row);
  return carriesFactoryTag(row) ? [...own, FACTORY_TAG] : own;
}
