// Search and filters: which rows the list shows. The filter is {text, tags, categories,
// favoritesOnly, bank}; a query keeps the rows of the library that pass every part of it.
// Setting the filter refills only the browser's rows (never the whole panel, so the search
// box keeps its caret).

import { isPlainObject } from '../util/plain.js';
import { presetBankReserved } from './bank_names.js';
import { presetBankOf } from './bank_of.js';
import { presetCategoryCanon, presetCategoryOf } from './categories.js';
import { isInitRow, isShippedRow, presetAll } from './rows.js';
import { presetShadowedShipped } from './shadowed.js';
import { shownTagsOf } from './shown_tags.js';
import { refreshPresetRowsIfOpen } from './browser_seam.js';
import { refreshPatchChip } from './patch_chip.js';

function emptyFilter() {
  return {
    text: '', tags: [], categories: [], favoritesOnly: false, bank: '',
  };
}

let presetFilter = emptyFilter();

function normalTag(t) {
  return typeof t === 'string' ? t.trim().toLowerCase() : '';
}

function unique(list) {
  return [...new Set(list)];
}

// The filter `f` with the change `next` merged over it, normalised: tags trimmed, lower-cased
// and without empties or repeats; a change carrying its own `tag` key makes the tag set just
// that tag (none for a falsy one), while a `tag` left on the merged filter is added to the
// set. Categories: "" (the "No category" choice) stays, anything else is canonicalised and
// dropped when unknown. The bank names a built-in bank in its own spelling; "" is no bank.
export function presetFilterNormal(f, next) {
  const merged = { ...(isPlainObject(f) ? f : {}), ...(isPlainObject(next) ? next : {}) };
  let tags = (Array.isArray(merged.tags) ? merged.tags : []).map(normalTag).filter((t) => t !== '');
  if (isPlainObject(next) && Object.prototype.hasOwnProperty.call(next, 'tag')) {
    tags = next.tag ? [normalTag(next.tag)].filter((t) => t !== '') : [];
  } else if (merged.tag) {
    const t = normalTag(merged.tag);
    if (t !== '') tags.push(t);
  }
  const categories = [];
  for (const c of Array.isArray(merged.categories) ? merged.categories : []) {
    if (c === '') categories.push('');
    else {
      const canon = presetCategoryCanon(c);
      if (canon !== '') categories.push(canon);
    }
  }
  const bank = typeof merged.bank === 'string' ? merged.bank : '';
  return {
    text: typeof merged.text === 'string' ? merged.text : '',
    tags: unique(tags),
    categories: unique(categories),
    favoritesOnly: merged.favoritesOnly === true,
    bank: presetBankReserved(bank) || bank,
  };
}

function copyFilter(f) {
  return { ...f, tags: f.tags.slice(), categories: f.categories.slice() };
}

export function presetFilterState() {
  return copyFilter(presetFilter);
}

// Merges `next` into the filter, refills the browser's rows, and returns the filter.
export function presetSetFilter(next) {
  presetFilter = presetFilterNormal(presetFilter, next);
  refreshPresetRowsIfOpen();
  return presetFilterState();
}

export function presetToggleTagFilter(tag) {
  const t = normalTag(tag);
  if (t === '') return presetFilterState();
  const tags = presetFilter.tags.includes(t) ? presetFilter.tags.filter((x) => x !== t) : [...presetFilter.tags, t];
  return presetSetFilter({ tags });
}

export function presetToggleCategoryFilter(category) {
  const c = category === '' ? '' : presetCategoryCanon(category);
  if (c === '' && category !== '') return presetFilterState();
  const list = presetFilter.categories;
  return presetSetFilter({ categories: list.includes(c) ? list.filter((x) => x !== c) : [...list, c] });
}

function text(x) {
  return typeof x === 'string' ? x : '';
}

// row -> what a search and a tag filter read of it: the text a search looks in (name,
// author, category, description, bank and shown tags, lower-cased) and the shown tags as a
// lower-case set; remade when any of them changes.
const searchCache = new WeakMap();

function searchable(p) {
  const shown = shownTagsOf(p);
  const bank = presetBankOf(p);
  const hit = searchCache.get(p);
  if (hit && hit.shown === shown && hit.bank === bank && hit.name === p.name && hit.author === p.author
    && hit.category === p.category && hit.teaches === p.teaches) return hit;
  const category = presetCategoryOf(p) || text(p.category);
  const entry = {
    shown,
    bank,
    name: p.name,
    author: p.author,
    category: p.category,
    teaches: p.teaches,
    text: [text(p.name), text(p.author), category, text(p.teaches), bank, ...shown].join(' ').toLowerCase(),
    tags: new Set(shown.map((t) => t.toLowerCase())),
  };
  searchCache.set(p, entry);
  return entry;
}

// The rows the list shows for `filter` merged over the current filter.
export function presetQuery(filter) {
  const f = presetFilterNormal(presetFilter, filter);
  const needle = f.text.trim().toLowerCase();
  const categories = f.categories.length > 0 ? new Set(f.categories) : null;
  const shadowed = presetShadowedShipped();
  const out = [];
  for (const p of presetAll()) {
    if (shadowed.size > 0 && shadowed.has(p.id) && isShippedRow(p)) continue;
    if (f.favoritesOnly && p.favorite !== true) continue;
    if (f.bank !== '' && presetBankOf(p) !== f.bank) continue;
    if (categories && (isInitRow(p) || !categories.has(presetCategoryOf(p)))) continue;
    if (f.tags.length > 0 || needle !== '') {
      const s = searchable(p);
      if (!f.tags.every((t) => s.tags.has(t))) continue;
      if (needle !== '' && !s.text.includes(needle)) continue;
    }
    out.push(p);
  }
  return out;
}

// Every tag any row of the library shows, lower-cased, each once, in code-unit order.
export function presetTags() {
  const tags = new Set();
  for (const p of presetAll()) for (const t of shownTagsOf(p)) tags.add(t.toLowerCase());
  return [...tags].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
}

// Forgets the search text and the tag filter (closing the browser); favourites-only, the
// categories and the bank survive.
export function presetClearTransientFilter() {
  presetFilter = { ...presetFilter, text: '', tags: [] };
  refreshPatchChip();
}

// Points a bank filter on `from` at `to` ("" clears it); used when a bank is renamed or
// deleted.
export function presetRetargetBankFilter(from, to) {
  if (presetFilter.bank === from) presetFilter = { ...presetFilter, bank: to };
}
