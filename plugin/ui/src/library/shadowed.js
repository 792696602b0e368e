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
import { carriesFactoryTag } from './patch_texts.js';

// True for a player's file that the next release ships.
export function presetFileShips(p) {
  if (p === null || typeof p !== 'object' || isShippedRow(p)) return false;
  return presetBankShips(presetBankOf(p)) || carriesFactoryTag(p);
}

// The shipped rows indexed by id and by the id of the file each was released from, rebuilt
// whenever the bank's rows were replaced.
let indexFor = null;
let byId = new Map();
let bySource = new Map();

function shippedIndex() {
  const first = factoryStore.length > 0 ? factoryStore[0] : null;
  if (indexFor !== null && indexFor.first === first && indexFor.count === factoryStore.length) return;
  byId = new Map();
  bySource = new Map();
  for (const s of factoryStore) {
    byId.set(s.id, s);
    if (s.source !== null && typeof s.source === 'object' && typeof s.source.id === 'string' && !bySource.has(s.source.id)) {
      bySource.set(s.source.id, s);
    }
  }
  indexFor = { first, count: factoryStore.length };
}

function linkedShipped(p) {
  const byLink = typeof p.factoryId === 'string' && byId.has(p.factoryId) && presetFactoryIdOk(p.factoryId)
    ? byId.get(p.factoryId) : undefined;
  return byLink ?? bySource.get(p.id) ?? null;
}

// The shipped row the player's file `p` stands for (the one its valid `factoryId` names,
// else the one released from it), or null.
export function presetLinkedShipped(p) {
  if (p === null || typeof p !== 'object' || isShippedRow(p)) return null;
  shippedIndex();
  return linkedShipped(p);
}

// The ids of the shipped rows a shipping file stands for, as a new Set. Computed afresh on
// each call, two map lookups per player's row: that costs less than the change key a memo
// would need, and is never stale.
export function presetShadowedShipped() {
  const ids = new Set();
  if (factoryStore.length === 0) return ids;
  shippedIndex();
  for (const p of presetStore) {
    const linked = linkedShipped(p);
    if (linked && presetFileShips(p)) ids.add(linked.id);
  }
  return ids;
}

// One row's answer; a loop over many rows takes the set once instead.
export function presetIsShadowed(row) {
  return isShippedRow(row) && presetShadowedShipped().has(row.id);
}
