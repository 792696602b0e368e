// Shipped rows that one of the player's files stands for. A file ships when its bank ships
// (Factory, or a named bank flagged to ship) or when it carries the tag "factory"; the
// shipped entry it stands for is the one its `factoryId` names, else the one released from
// it (whose `source.id` is the file's id). Such a shipped row leaves the list, the counts and
// the bank tabs: the file is the patch the next release ships, and showing both would put a
// read-only copy beside the one to edit. A file moved to My patches stops standing for its
// entry and the shipped row comes back.

import { bankFlags, factoryStore, presetStore } from './library_state.js';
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

// The shadow set is asked for by every list fill, bank tab and release state, so it is kept
// with the inputs it was worked out from: the shipped rows, each player's row with the fields
// its answer reads (id, factoryId, bank, tags; a row changed is given new values or a new
// tags array, never edited inside one), and the bank flags (each change sets a new flag
// record). Checking them is a few identity comparisons per row with no map lookup and no
// allocation; anything different and the set is worked out afresh.
const ROW_KEY_FIELDS = 5;
let shadowMemo = null;
let shadowComputations = 0;

// How many times the shadow set was worked out rather than remembered.
export function presetShadowComputations() {
  return shadowComputations;
}

function shadowKeyHolds(memo) {
  const { shipped, rows, flags } = memo;
  if (shipped.length !== factoryStore.length || rows.length !== presetStore.length * ROW_KEY_FIELDS
    || flags.length !== bankFlags.size * 2) return false;
  for (let i = 0; i < shipped.length; i++) if (shipped[i] !== factoryStore[i]) return false;
  let k = 0;
  for (const [name, flag] of bankFlags) {
    if (flags[k] !== name || flags[k + 1] !== flag) return false;
    k += 2;
  }
  k = 0;
  for (const p of presetStore) {
    if (rows[k] !== p || rows[k + 1] !== p.id || rows[k + 2] !== p.factoryId || rows[k + 3] !== p.bank
      || rows[k + 4] !== p.tags) return false;
    k += ROW_KEY_FIELDS;
  }
  return true;
}

function shadowKey(set) {
  const rows = new Array(presetStore.length * ROW_KEY_FIELDS);
  let k = 0;
  for (const p of presetStore) {
    rows[k] = p;
    rows[k + 1] = p.id;
    rows[k + 2] = p.factoryId;
    rows[k + 3] = p.bank;
    rows[k + 4] = p.tags;
    k += ROW_KEY_FIELDS;
  }
  const flags = [];
  for (const [name, flag] of bankFlags) flags.push(name, flag);
  return {
    set, shipped: factoryStore.slice(), rows, flags,
  };
}

// The ids of the shipped rows a shipping file stands for. The Set is shared by every caller
// until the library changes: read it, never change it.
export function presetShadowedShipped() {
  if (shadowMemo !== null && shadowKeyHolds(shadowMemo)) return shadowMemo.set;
  shadowComputations += 1;
  const ids = new Set();
  if (factoryStore.length > 0) {
    shippedIndex();
    for (const p of presetStore) {
      const linked = linkedShipped(p);
      if (linked && presetFileShips(p)) ids.add(linked.id);
    }
  }
  shadowMemo = shadowKey(ids);
  return ids;
}

// One row's answer; a loop over many rows takes the set once instead.
export function presetIsShadowed(row) {
  return isShippedRow(row) && presetShadowedShipped().has(row.id);
}
