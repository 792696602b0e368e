// What a release compares a patch file by. The source hash is one number for the sound a
// file holds: the content hash over its values and its routes as a file carries them
// ({slot, source, destination, depth}, sorted by slot), so a later save of the same file
// changes it and nothing else does (not the order the routes were written in, not a key a
// route picked up elsewhere). Two sounds agree when both expand to the same snapshot within
// the tolerance a round trip through the plug-in leaves (0.3 written back as
// 0.30000001192092896 is the same setting).

import { isPlainObject } from '../util/plain.js';
import { defsById } from '../registry/page_state.js';
import { presetEntryHash } from './patch_hash.js';
import { presetMigrate } from './migrations.js';
import { presetExpand } from './expand.js';
import { patchSnapshotsAgree } from './patch_compare.js';

const ROUTE_KEYS = ['slot', 'source', 'destination', 'depth'];

function routeAsFiled(r) {
  const out = {};
  for (const key of ROUTE_KEYS) if (r[key] !== undefined) out[key] = r[key];
  return out;
}

// A slot that is no number sorts after every numbered one, keeping its place among its kind.
function slotOrder(r) {
  return typeof r.slot === 'number' && !Number.isNaN(r.slot) ? r.slot : Infinity;
}

function bySlot(a, b) {
  const x = slotOrder(a);
  const y = slotOrder(b);
  return x === y ? 0 : (x < y ? -1 : 1);
}

// The 8-hex-digit source hash of a patch file (or entry).
export function presetSourceHash(entry) {
  const e = isPlainObject(entry) ? entry : {};
  const routes = Array.isArray(e.routes)
    ? e.routes.filter((r) => r !== null && typeof r === 'object' && !Array.isArray(r)).map(routeAsFiled).sort(bySlot)
    : [];
  return presetEntryHash({ values: e.values ?? {}, routes });
}

function snapshotOf(entry) {
  return presetExpand(presetMigrate(entry) ?? entry);
}

// Whether two patches hold the same sound; false for anything but two objects, and before
// the registry is known (there is nothing to expand them against).
export function presetSoundsAgree(a, b) {
  if (!isPlainObject(a) || !isPlainObject(b) || defsById.size === 0) return false;
  return patchSnapshotsAgree(snapshotOf(a), snapshotOf(b));
}
