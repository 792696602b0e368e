// The library's maps as they arrive from a sidecar file or local storage: stars, "keep
// mine" answers and bank flags. Each is outside input, validated entry by entry: a bad entry
// is dropped alone, so a hand-edited file costs one star, one answer or one flag, never all
// of them. Every map is a Map, so an id such as "__proto__" is an entry like any other.

import { isPlainObject } from '../util/plain.js';
import { acknowledged, bankFlags, favOverlay } from './library_state.js';
import { presetBankNameOk, presetBankReserved } from './bank_names.js';
import { presetFavColorOk, presetMirrorStars } from './stars.js';

const HASH_RULE = /^[0-9a-f]{8}$/;

function validEntries(obj, keep) {
  const out = new Map();
  if (!isPlainObject(obj)) return out;
  for (const key of Object.keys(obj)) {
    const value = keep(key, obj[key]);
    if (value !== undefined) out.set(key, value);
  }
  return out;
}

// Row id -> star colour: a non-empty key and one of the seven colour names.
export function presetValidStars(obj) {
  return validEntries(obj, (id, color) => (id !== '' && presetFavColorOk(color) ? color : undefined));
}

// Patch id -> the hash answered with "keep mine": exactly eight lower-case hex digits.
export function presetValidAnswers(obj) {
  return validEntries(obj, (id, hash) => (id !== '' && typeof hash === 'string' && HASH_RULE.test(hash) ? hash : undefined));
}

// Named bank -> {ships}: the name must pass the bank-name rule and not be a built-in bank;
// the flag is on only for an object whose `ships` is exactly true.
export function presetValidBankFlags(obj) {
  return validEntries(obj, (name, flag) => {
    if (!presetBankNameOk(name) || presetBankReserved(name) !== '') return undefined;
    return { ships: isPlainObject(flag) && flag.ships === true };
  });
}

function replaceContents(target, source) {
  target.clear();
  for (const [k, v] of source) target.set(k, v);
}

// Replaces the star map, the answers and the bank flags with the validated contents of
// {favorites, acknowledged, banks} (a missing one empties its map) and mirrors the stars
// onto the rows.
export function presetAdoptStoredMaps({ favorites, acknowledged: answers, banks } = {}) {
  replaceContents(favOverlay, presetValidStars(favorites));
  replaceContents(acknowledged, presetValidAnswers(answers));
  replaceContents(bankFlags, presetValidBankFlags(banks));
  presetMirrorStars();
}

// Plain copies for a message or a stored text: null-prototype objects, so "__proto__" is
// written as the key it is.
export function mapAsObject(map, copyValue = (v) => v) {
  const out = Object.create(null);
  for (const [k, v] of map) out[k] = copyValue(v);
  return out;
}
