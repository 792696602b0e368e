// Rows by name. Names collide case-insensitively after trimming: a typed or restored name
// finds the player's own writable patch before a shipped one.

import { presetStore } from './library_state.js';
import { presetAll } from './rows.js';

function nameKey(name) {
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
