// Tag colours and tag rows. Every tag has a default colour: the colour of the module family
// it describes, or for a tag outside the table one taken from its own name, so an invented
// tag keeps the same colour from its first save on without anything stored. The player may
// override a tag's colour; the overrides are a preference of the machine kept in local
// storage under "orvane.tagColors" (a JSON object tag -> colour name), never in a patch,
// and read once, on first use.

import { isPlainObject } from '../util/plain.js';
import { readStored, writeStored } from '../util/storage.js';
import { TAG_DEFAULT_GROUPS } from '../data/tag_groups.js';
import { TAG_ROW_CHARACTER, TAG_ROW_PLAYING } from '../data/tag_rows.js';
import { presetTagIsCategoryWord } from './categories.js';
import { refreshPresetRowsIfOpen } from './browser_seam.js';

export const TAG_COLORS_KEY = 'orvane.tagColors';
export const TAG_COLORS = Object.freeze(['gold', 'red', 'orange', 'green', 'blue', 'purple', 'indigo', 'slate']);
export const TAG_COLOR_LABELS = Object.freeze(['Gold', 'Red', 'Orange', 'Green', 'Blue', 'Purple', 'Indigo', 'Slate']);

// The colours an invented tag can take from its name: all but slate, in TAG_COLORS order.
const NAME_COLORS = TAG_COLORS.filter((c) => c !== 'slate');

const GROUP_OF_TAG = new Map();
for (const [color, tags] of TAG_DEFAULT_GROUPS) for (const t of tags) GROUP_OF_TAG.set(t, color);

const CHARACTER = new Set(TAG_ROW_CHARACTER);
const PLAYING = new Set(TAG_ROW_PLAYING);

function tagKey(tag) {
  return typeof tag === 'string' ? tag.trim().toLowerCase() : '';
}

// FNV-1a, 32 bits, over the tag's UTF-16 code units, each XORed in whole.
function codeUnitHash(text) {
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i += 1) {
    h ^= text.charCodeAt(i);
    h = Math.imul(h, 0x01000193);
  }
  return h >>> 0;
}

export function presetTagDefaultColor(tag) {
  const key = typeof tag === 'string' ? tag.toLowerCase() : '';
  return GROUP_OF_TAG.get(key) ?? NAME_COLORS[codeUnitHash(key) % NAME_COLORS.length];
}

// Lower-cased tag -> colour name; null until first read.
let overrides = null;

// Reads the stored overrides (again). A stored map that is not an object gives none; an
// entry whose key is not a non-empty tag or whose value is not one of the eight colours is
// dropped alone.
export function loadTagColors() {
  overrides = new Map();
  let stored = null;
  try {
    stored = JSON.parse(readStored(TAG_COLORS_KEY, 'null'));
  } catch {
    stored = null;
  }
  if (!isPlainObject(stored)) return overrides;
  for (const tag of Object.keys(stored)) {
    const key = tagKey(tag);
    const color = stored[tag];
    if (key !== '' && TAG_COLORS.includes(color)) overrides.set(key, color);
  }
  return overrides;
}

function tagOverrides() {
  return overrides ?? loadTagColors();
}

export function presetTagColor(tag) {
  return tagOverrides().get(tagKey(tag)) ?? presetTagDefaultColor(tagKey(tag));
}

// A copy of the overrides: a null-prototype object, tag -> colour.
export function presetTagColorsState() {
  const out = Object.create(null);
  for (const [tag, color] of tagOverrides()) out[tag] = color;
  return out;
}

// Sets the tag's colour: "" or the tag's default colour removes the override, one of the
// eight colours sets it; anything else (or an empty tag) returns false and changes nothing.
// Storage that cannot be written keeps the colour for this page only.
export function presetSetTagColor(tag, color) {
  const key = tagKey(tag);
  if (key === '' || typeof color !== 'string' || (color !== '' && !TAG_COLORS.includes(color))) return false;
  const map = tagOverrides();
  if (color === '' || color === presetTagDefaultColor(key)) map.delete(key);
  else map.set(key, color);
  writeStored(TAG_COLORS_KEY, JSON.stringify(presetTagColorsState()));
  refreshPresetRowsIfOpen();
  return true;
}

// The filter bar's row for a tag: "character", "playing", "engine", or "" for "factory",
// "init" and the category words, which no row shows. A tag outside the tag-colour table
// (one a player typed) is a Character tag.
export function presetTagRow(tag) {
  const key = tagKey(tag);
  if (key === '' || key === 'factory' || key === 'init' || presetTagIsCategoryWord(key)) return '';
  if (CHARACTER.has(key)) return 'character';
  if (PLAYING.has(key)) return 'playing';
  return GROUP_OF_TAG.has(key) ? 'engine' : 'character';
}
