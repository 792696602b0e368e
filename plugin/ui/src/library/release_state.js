// Where each patch stands for the next release, as Sound Designer Mode shows it. A shipping
// file is "queued" while no shipped entry stands for it (the release adds it), "released"
// while it is the same as the entry it stands for, and "changed" once it differs (the
// release rewrites the entry). Once the folder mirrors the bank (some file carries a
// factory link), a release ships exactly the folder's shipping files, so a shipped row no
// shipping file stands for is "leaving": the next release removes it. Before that a
// release only adds and updates, and no shipped row is leaving.

import { defsById } from '../registry/page_state.js';
import { factoryStore, presetStore } from './library_state.js';
import { BANK_FACTORY, BANK_MINE } from './bank_names.js';
import { presetBankOf } from './bank_of.js';
import { presetFactoryIdOk } from './patch_ids.js';
import { isInitRow, isShippedRow } from './rows.js';
import { presetFileShips, presetLinkedShipped, presetShadowedShipped } from './shadowed.js';
import { presetOwnTagsOf } from './shown_tags.js';
import { presetSoundsAgree, presetSourceHash } from './release_sound.js';
import { presetReleaseMissing } from './release_missing.js';

export const RELEASE_WORDS = Object.freeze({
  queued: 'queued',
  released: 'released',
  changed: 'changed since release',
  leaving: 'removed at next release',
});

// True once any of the player's files carries a valid factory link.
export function presetFolderMirrors() {
  return presetStore.some((p) => presetFactoryIdOk(p.factoryId));
}

// {total, linked, missing, mirrors}: the shipped rows, those a shipping file stands for,
// the rest, and whether the folder mirrors the bank.
export function presetFactoryFolderState() {
  const total = factoryStore.length;
  const shadowed = presetShadowedShipped();
  let linked = 0;
  for (const s of factoryStore) if (shadowed.has(s.id)) linked += 1;
  return {
    total, linked, missing: total - linked, mirrors: presetFolderMirrors(),
  };
}

function trimmed(v) {
  return typeof v === 'string' ? v.trim() : '';
}

// The file's text, or the entry's when the file has none (the release keeps the entry's).
function fileOrEntry(fileValue, entryValue) {
  const own = trimmed(fileValue);
  return own === '' ? trimmed(entryValue) : own;
}

// The bank a shipping file is released into: its own, Factory for one in My patches (it
// ships by its "factory" tag).
export function presetReleaseBank(p) {
  const bank = presetBankOf(p);
  return bank === BANK_MINE ? BANK_FACTORY : bank;
}

function sourceOf(shipped) {
  const s = shipped.source;
  return s !== null && typeof s === 'object' ? s : null;
}

// row -> {key, same}: comparing sounds reads every parameter, so the answer is kept until
// one of the things it depends on changes.
const sameMemo = new WeakMap();
let sameComputations = 0;

// How many times the release comparison was worked out rather than remembered.
export function presetReleaseComputations() {
  return sameComputations;
}

// Whether the file `p` (whose source hash is `hash`) is exactly the shipped entry `shipped`.
export function presetSameAsShipped(p, shipped, hash) {
  const targetBank = presetReleaseBank(p);
  const source = sourceOf(shipped);
  const key = [hash, trimmed(p.name), trimmed(p.author), trimmed(p.category), trimmed(p.teaches), targetBank,
    shipped.id, shipped.hash, source?.id, source?.hash];
  const hit = sameMemo.get(p);
  if (hit && hit.registry === defsById && hit.shipped === shipped && hit.key.every((k, i) => k === key[i])) return hit.same;
  sameComputations += 1;
  const same = trimmed(p.name) === trimmed(shipped.name)
    && fileOrEntry(p.author, shipped.author) === trimmed(shipped.author)
    && fileOrEntry(p.category, shipped.category) === trimmed(shipped.category)
    && fileOrEntry(p.teaches, shipped.teaches) === trimmed(shipped.teaches)
    && targetBank === presetBankOf(shipped)
    && ((source !== null && source.id === p.id && source.hash === hash) || presetSoundsAgree(p, shipped));
  sameMemo.set(p, {
    registry: defsById, shipped, key, same,
  });
  return same;
}

function leaving(shipped) {
  const bank = presetBankOf(shipped);
  return {
    bank, state: 'leaving', hash: '', missing: [], ownTags: [], shippedId: shipped.id, shippedName: shipped.name, shippedBank: bank,
  };
}

// file -> {values, routes, hash}: hashing a full value map is most of what a release state
// costs, and a file's sound changes only by a save or a read, which give it new values and
// routes (never edited inside them), so the hash is kept until either is replaced.
const hashMemo = new WeakMap();

function fileHash(p) {
  const hit = hashMemo.get(p);
  if (hit && hit.values === p.values && hit.routes === p.routes) return hit.hash;
  const hash = presetSourceHash(p);
  hashMemo.set(p, { values: p.values, routes: p.routes, hash });
  return hash;
}

// null, or {bank, state, hash, missing, ownTags, shippedId, shippedName, shippedBank}.
// `shadowed` (the set of presetShadowedShipped) may be given by a caller going over many
// rows.
export function presetReleaseState(p, shadowed) {
  if (p === null || typeof p !== 'object') return null;
  if (isShippedRow(p)) {
    if (isInitRow(p) || !presetFolderMirrors()) return null;
    return (shadowed ?? presetShadowedShipped()).has(p.id) ? null : leaving(p);
  }
  if (!presetFileShips(p)) return null;
  const hash = fileHash(p);
  const shipped = presetLinkedShipped(p);
  const out = {
    bank: presetReleaseBank(p),
    state: 'queued',
    hash,
    missing: presetReleaseMissing(p),
    ownTags: defsById.size > 0 ? presetOwnTagsOf(p) : [],
    shippedId: '',
    shippedName: '',
    shippedBank: '',
  };
  if (shipped === null) return out;
  out.state = presetSameAsShipped(p, shipped, hash) ? 'released' : 'changed';
  out.shippedId = shipped.id;
  out.shippedName = shipped.name;
  out.shippedBank = presetBankOf(shipped);
  return out;
}

// The release word of a row ("" when it has no release state).
export function presetReleaseWord(p, shadowed) {
  const state = presetReleaseState(p, shadowed);
  return state ? RELEASE_WORDS[state.state] : '';
}
