// The patch file body the page sends to the native patch library ("writePatch"), with its
// keys in a fixed order. The star and the factory flag never enter a file: a star is a mark
// on a patch, not its sound, so starring never rewrites a file and a copied file does not
// carry its previous owner's star.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { hostInfo } from '../registry/page_state.js';
import { BANK_MINE, presetBankNameOk, presetBankReserved } from './bank_names.js';
import { factoryBankVersion } from './library_state.js';
import { presetFactoryIdOk } from './patch_ids.js';
import { PATCH_FILE_SCHEMA, PRESET_FORMAT } from './patch_model.js';

export const CATEGORY_MAX_CHARS = 40;
export const TEACHES_MAX_CHARS = 2000;

// The native side refuses every control character (below U+0020, and U+007F) in these
// texts; each one the player typed or pasted reads as a space instead.
const CONTROL_CHARS = /[\u0000-\u001f\u007f]/g;

// The first n characters, counted as the native side counts them (code points), so a
// character outside the basic plane is never cut in half.
function firstChars(text, n) {
  const chars = Array.from(text);
  return chars.length <= n ? text : chars.slice(0, n).join('');
}

function stringOr(v, fallback) {
  return typeof v === 'string' ? v : fallback;
}

export function fileCategory(v) {
  if (typeof v !== 'string') return '';
  return firstChars(v.replace(CONTROL_CHARS, ' ').trim(), CATEGORY_MAX_CHARS).trim();
}

export function fileTeaches(v) {
  if (typeof v !== 'string') return '';
  return firstChars(v.replace(CONTROL_CHARS, ' ').replace(/\s+/g, ' ').trim(), TEACHES_MAX_CHARS).trim();
}

function basedOnOf(v) {
  if (!isPlainObject(v) || typeof v.id !== 'string' || v.id === '' || typeof v.name !== 'string'
    || typeof v.hash !== 'string') return null;
  return { id: v.id, name: v.name, hash: v.hash };
}

function fileRoute(r) {
  return {
    slot: r.slot, source: r.source, destination: r.destination, depth: r.depth,
  };
}

// The body of `entry`'s file. Optional keys appear only when they hold something valid:
// `factoryId` a valid factory link, `bank` a valid name other than My patches, `category`
// and `teaches` text left after trimming.
export function presetFileBody(entry) {
  const e = isPlainObject(entry) ? entry : {};
  const body = {
    schema: PATCH_FILE_SCHEMA,
    format: PRESET_FORMAT,
    id: stringOr(e.id, ''),
    name: stringOr(e.name, ''),
    author: stringOr(e.author, ''),
    tags: Array.isArray(e.tags) ? e.tags.filter((t) => typeof t === 'string') : [],
    madeWith: stringOr(e.madeWith, hostInfo.version),
    bankVersion: isFiniteNumber(e.bankVersion) ? e.bankVersion : factoryBankVersion,
    basedOn: basedOnOf(e.basedOn),
  };
  if (presetFactoryIdOk(e.factoryId)) body.factoryId = e.factoryId;
  if (presetBankNameOk(e.bank) && presetBankReserved(e.bank) !== BANK_MINE) body.bank = e.bank;
  const category = fileCategory(e.category);
  if (category !== '') body.category = category;
  const teaches = fileTeaches(e.teaches);
  if (teaches !== '') body.teaches = teaches;
  body.values = isPlainObject(e.values) ? { ...e.values } : {};
  body.routes = Array.isArray(e.routes) ? e.routes.filter(isPlainObject).map(fileRoute) : [];
  return body;
}
