// What a release would refuse a shipping file for, in the words the release box lists after
// "Before it can be released it needs ". A shipped patch carries a description worth
// reading, one category of the list, a name short enough for the host's preset menus, and
// texts every host can show.

import { PRESET_CATEGORIES } from '../data/categories.js';

export const RELEASE_NAME_MAX = 22;
export const RELEASE_DESCRIPTION_MIN = 21;
export const RELEASE_NEEDS_PREFIX = 'Before it can be released it needs ';

const PRINTABLE_ASCII = /^[\x20-\x7e]*$/;

function textOf(v) {
  return typeof v === 'string' ? v : '';
}

// Length in characters, a character outside the basic plane counting once.
function charCount(text) {
  return [...text].length;
}

// The list of what a release would refuse, in order: description, category, name, plain
// text. Empty when the file can be released.
export function presetReleaseMissing(p) {
  const row = p !== null && typeof p === 'object' ? p : {};
  const name = textOf(row.name);
  const description = textOf(row.teaches);
  const category = textOf(row.category).trim();
  const out = [];
  if (charCount(description.trim()) < RELEASE_DESCRIPTION_MIN) out.push('a description of more than 20 characters');
  if (category === '') out.push('a category');
  else if (!PRESET_CATEGORIES.includes(category)) {
    out.push(`a category from the list (${PRESET_CATEGORIES.join(', ')}) instead of ${category}`);
  }
  if (charCount(name.trim()) > RELEASE_NAME_MAX) out.push(`a name of ${RELEASE_NAME_MAX} characters or fewer`);
  if (!PRINTABLE_ASCII.test(name) || !PRINTABLE_ASCII.test(description)) out.push('plain ASCII in the name and description');
  return out;
}

// The release box's sentence for a missing list, or "" when nothing is missing.
export function presetReleaseNeedsText(missing) {
  return Array.isArray(missing) && missing.length > 0 ? `${RELEASE_NEEDS_PREFIX}${missing.join(', ')}.` : '';
}
