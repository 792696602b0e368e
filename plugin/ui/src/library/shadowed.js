// Shipped rows that one of the player's files stands for. A file ships when its bank ships
// (Factory, or a named bank flagged to ship) or when it carries the tag "factory"; the
// shipped entry it stands for is the one its `factoryId` names, else the one released from
// it (whose `source.id` is the file's id). Such a shipped row leaves the list, the counts and
// the bank tabs: the file is the patch the next release ships, and showing both would put a
// read-only copy beside the one to edit. A file moved to My patches stops standing for its
// entry and the shipped row comes back.

import { factoryStore, presetStore } from './library_state.js';
import { presetBankOf, presetBankShips } from './bank_of.js';
import { presetFactoryIdOk } from './patch_ids.js';
import { isShippedRow } from './rows.js';

function carriesFactoryTag(p) {
  return Array.isArray(p.tags) && p.tags.some((t) => typeof t === 'string' && t.trim().toLowerCase() === 'factory');
}

// True for a player's file that the next release ships.
export function presetFileShips(p) {
  if (p === null || typeof p !== 'object' || isShippedRow(p)) return false;
  return presetBankShips(presetBankOf(p)) || carriesFactoryTag(p);
}

// The shipped row the player's file `p` stands for, or null.
export function presetLinkedShipped(p) {
  if (p === null || typeof p !== 'object' || isShippedRow(p)) return null;
  if (presetFactoryIdOk(p.factoryId)) {
    const linked = factoryStore.find((s) => s.id === p.factoryId);
    if (linked) return linked;
  }
  return factoryStore.find((s) => s.source !== null && typeof s.source === 'object' && s.source.id === p.id) ?? null;
}

// The set is recomputed only when this key changes: the shipped rows (count and first id)
// and each player's row's id, link, bank and whether it ships.
let shadowKey = null;
let shadowIds = new Set();

function currentKey() {
  const parts = [String(factoryStore.length), factoryStore.length > 0 ? factoryStore[0].id : ''];
  for (const p of presetStore) {
    parts.push(p.id, typeof p.factoryId === 'string' ? p.factoryId : '', presetBankOf(p), presetFileShips(p) ? '1' : '0');
  }
  return JSON.stringify(parts);
}

// The ids of the shipped rows a shipping file stands for (a Set; do not change it).
export function presetShadowedShipped() {
  const key = currentKey();
  if (key === shadowKey) return shadowIds;
  const bySource = new Map();
  const byId = new Map();
  for (const s of factoryStore) {
    byId.set(s.id, s);
    if (s.source !== null && typeof s.source === 'object' && typeof s.source.id === 'string' && !bySource.has(s.source.id)) {
      bySource.set(s.source.id, s);
    }
  }
  const ids = new Set();
  for (const p of presetStore) {
    if (!presetFileShips(p)) continue;
    const linked = (presetFactoryIdOk(p.factoryId) ? byId.get(p.factoryId) : undefined) ?? bySource.get(p.id);
    if (linked) ids.add(linked.id);
  }
  shadowKey = key;
  shadowIds = ids;
  return ids;
}

export function presetIsShadowed(row) {
  return isShippedRow(row) && presetShadowedShipped().has(row.id);
}
