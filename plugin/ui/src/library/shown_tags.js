// The tags a row carries, shows and owns. A row's stored `tags` are the player's own tags
// followed by derived ones it did not already carry; the browser shows the stored list
// merged with what the tagger derives today, less the category words older files carry as
// tags (the category says that already).

import { isPlainObject } from '../util/plain.js';
import { presetTagIsCategoryWord } from './categories.js';
import { derivedTagsOf } from './auto_tags.js';

// Trimmed, non-empty tags, `own` first, each dropped when it equals an earlier one without
// regard to case. Anything but a string is not a tag.
export function presetMergeTags(own, derived) {
  const out = [];
  const seen = new Set();
  for (const list of [own, derived]) {
    if (!Array.isArray(list)) continue;
    for (const t of list) {
      if (typeof t !== 'string') continue;
      const tag = t.trim();
      const key = tag.toLowerCase();
      if (tag === '' || seen.has(key)) continue;
      seen.add(key);
      out.push(tag);
    }
  }
  return out;
}

function storedTags(p) {
  return isPlainObject(p) && Array.isArray(p.tags) ? p.tags : [];
}

// row -> {stored, derived, shown}: the shown tags, kept while the row's stored tags (by
// identity: a writer replaces the list rather than editing it) and its derived tags are the
// ones they were made from.
const shownCache = new WeakMap();

// What the browser shows for a row, shared and frozen: the library's own reading.
export function shownTagsOf(p) {
  if (!isPlainObject(p)) return Object.freeze([]);
  const stored = p.tags;
  const derived = derivedTagsOf(p);
  const hit = shownCache.get(p);
  if (hit && hit.stored === stored && hit.derived === derived) return hit.shown;
  const shown = Object.freeze(presetMergeTags(storedTags(p), derived).filter((t) => !presetTagIsCategoryWord(t)));
  shownCache.set(p, { stored, derived, shown });
  return shown;
}

// What the browser shows for a row: stored tags merged with today's derived ones, without
// the category words.
export function presetTagsShown(p) {
  return shownTagsOf(p).slice();
}

// The player's own tags of a row: the stored tags (trimmed, non-empty) that the tagger does
// not derive, that are not category words, and that are not "factory" or "init".
export function presetOwnTagsOf(p) {
  if (!isPlainObject(p)) return [];
  const derived = new Set(derivedTagsOf(p).map((t) => t.toLowerCase()));
  const out = [];
  for (const tag of presetMergeTags(storedTags(p), [])) {
    const key = tag.toLowerCase();
    if (derived.has(key) || key === 'factory' || key === 'init' || presetTagIsCategoryWord(key)) continue;
    out.push(tag);
  }
  return out;
}
