// Rows by name. Names collide case-insensitively after trimming: a typed or restored name
// finds the player's own writable patch before a shipped one, and a free name is one no
// row of the library answers to in any letter case.

import { presetStore } from './library_state.js';
import { presetAll } from './rows.js';
import { PATCH_NAME_MAX, patchNameText } from './patch_texts.js';
import { typedText } from '../util/typed_text.js';

// What a name answers to: trimmed and lower-cased ('' for anything but text).
export function nameKey(name) {
  return typeof name === 'string' ? name.trim().toLowerCase() : '';
}

// The first of the player's rows, not read-only, whose name is `name` in any letter case
// and spacing at the ends; null for an empty name.
export function presetUserMatch(name) {
  const key = nameKey(name);
  if (key === '') return null;
  return presetStore.find((r) => r.readOnly !== true && nameKey(r.name) === key) ?? null;
}

// The first library row (Init, shipped, the player's) named exactly `name`, or null;
// `withStubs` false passes over rows not read yet.
export function presetFirstNamed(name, withStubs = true) {
  if (typeof name !== 'string') return null;
  return presetAll().find((r) => r.name === name && (withStubs || r.stub !== true)) ?? null;
}

// The first library row (Init, shipped, the player's) answering to `name`, or null.
export function presetFirstAnswering(name) {
  const key = nameKey(name);
  if (key === '') return null;
  return presetAll().find((r) => nameKey(r.name) === key) ?? null;
}

// "<base> <suffix>", the base cut so that the whole stays a name the folder accepts.
function suffixed(base, suffix) {
  return `${typedText(base, PATCH_NAME_MAX - 1 - suffix.length)} ${suffix}`;
}

// The first "<base> <n>" for n = 2..999 that no row answers to; when all are taken,
// "<base> <the time in milliseconds, base 36>".
export function presetFreeName(base) {
  const stem = patchNameText(base) || 'Untitled';
  const taken = new Set();
  for (const r of presetAll()) taken.add(nameKey(r.name));
  for (let n = 2; n <= 999; n += 1) {
    const name = suffixed(stem, String(n));
    if (!taken.has(nameKey(name))) return name;
  }
  return suffixed(stem, Date.now().toString(36));
}
