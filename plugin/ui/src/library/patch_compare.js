// Whether two snapshots are the same sound. Values make a round trip through the host's
// parameter store as 32-bit floats and through the normalised range of each parameter, so
// two readings of one patch differ in their last bits: the tolerance absorbs a few float32
// steps plus a small share of the distance from the parameter's minimum, and nothing more
// (a thousandth of a 0..1 range is a different sound).
//
// Each library row's expansion is made once and kept until the row's values, routes or
// format change (each compared by identity: a writer replaces a row's values or routes
// rather than editing them in place, or calls presetExpansionForget) or a registry is
// adopted, so identifying the live sound among a thousand patches expands none of them
// twice.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { defsById, DISCRETE } from '../registry/page_state.js';
import { MACHINE_PREFERENCE_IDS } from '../data/machine_preferences.js';
import { MOD_ROUTE_COUNT, modDepthId } from '../data/param_ids.js';
import { registryIds } from './registry_ids.js';
import { presetExpand } from './expand.js';
import {
  clamp, hasOwn, isRouteSlot, routesOf,
} from './patch_model.js';
import { isInitRow, presetAll } from './rows.js';
import { sameRoute, slotsFromRouteList } from '../modulation/route_mirror.js';

export const PATCH_ULP_SLOP = 16;
export const PATCH_REL_EPS = 1e-6;
// The smallest positive float32 (a subnormal): the step above 0.
export const FLOAT32_MIN_SUBNORMAL = 1.4012984643248171e-45;

const f32 = new Float32Array(1);
const u32 = new Uint32Array(f32.buffer);

// The distance from |v| rounded to float32 to the next float32 above it.
export function ulp32(v) {
  const a = Math.fround(Math.abs(v));
  if (!(a > 0)) return FLOAT32_MIN_SUBNORMAL;
  if (a === Infinity) return Infinity;
  f32[0] = a;
  u32[0] += 1;
  return f32[0] - a;
}

// Whether a and b are the same setting of the parameter `d` (its registry entry, or
// undefined): identical values agree (two missing ones included); otherwise both must be
// finite numbers within 16 float32 steps plus a millionth of their distance from the
// parameter's minimum.
export function patchValuesAgree(d, a, b) {
  if (a === b) return true;
  if (!isFiniteNumber(a) || !isFiniteNumber(b)) return false;
  const lo = d && isFiniteNumber(d.min) ? d.min : 0;
  const slop = PATCH_ULP_SLOP * ulp32(Math.max(Math.abs(a), Math.abs(b)))
    + PATCH_REL_EPS * Math.max(Math.abs(a - lo), Math.abs(b - lo));
  return Math.abs(a - b) <= slop;
}

const NO_VALUES = Object.freeze(Object.create(null));

function valuesOf(snapshot) {
  return isPlainObject(snapshot.values) ? snapshot.values : NO_VALUES;
}

function own(values, id) {
  return hasOwn(values, id) ? values[id] : undefined;
}

// The ids a comparison reads: the registry's, less the machine preferences; made once per
// adopted registry.
let comparedFor = null;
let compared = [];

function comparedIds() {
  const ids = registryIds();
  if (comparedFor !== ids) {
    compared = ids.filter((id) => !MACHINE_PREFERENCE_IDS.has(id));
    comparedFor = ids;
  }
  return compared;
}

// Reads a values map: directly when it has no prototype (the page's own snapshots), else
// only its own properties.
function readerOf(values) {
  return Object.getPrototypeOf(values) === null ? (id) => values[id] : (id) => own(values, id);
}

// The routed slots of a snapshot: slot -> {source, destination}, routes outside 0..63
// ignored (a later route of one slot wins).
function routeTable(routes) {
  const table = new Array(MOD_ROUTE_COUNT).fill(null);
  if (!Array.isArray(routes)) return table;
  for (const r of routes) if (isPlainObject(r) && isRouteSlot(r.slot)) table[r.slot] = r;
  return table;
}

function routesAgree(a, b) {
  const ta = routeTable(a);
  const tb = routeTable(b);
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    const x = ta[slot];
    const y = tb[slot];
    if (x === null && y === null) continue;
    if (x === null || y === null || x.source !== y.source || x.destination !== y.destination) return false;
  }
  return true;
}

// Whether a and b, two readings of the parameter `id`, are one setting of it (both read
// through the snapshot comparison's rules).
function sameSetting(id, x, y) {
  if (x === y) return true;
  if (DISCRETE.has(id) && isFiniteNumber(x) && isFiniteNumber(y) && Math.round(x) === Math.round(y)) return true;
  return patchValuesAgree(defsById.get(id), x, y);
}

// Whether two snapshots {values, routes} hold the same sound: every registry id but the
// machine preferences agrees (route depths included, as values), and every slot is routed
// alike. Ids come from the registry, so a snapshot missing one differs; with no registry
// nothing agrees. An integer-snapped parameter only ever holds whole numbers in the
// instrument, so two values that round alike are one setting.
export function patchSnapshotsAgree(a, b) {
  if (!isPlainObject(a) || !isPlainObject(b) || defsById.size === 0) return false;
  const va = readerOf(valuesOf(a));
  const vb = readerOf(valuesOf(b));
  for (const id of comparedIds()) {
    if (!sameSetting(id, va(id), vb(id))) return false;
  }
  return routesAgree(a.routes, b.routes);
}

// row -> {registry, values, routes, format, expansion}; Init, derived afresh on every call,
// is kept apart by registry.
let cache = new WeakMap();
let initExpansion = null;

function frozen(expansion) {
  Object.freeze(expansion.values);
  for (const r of expansion.routes) Object.freeze(r);
  Object.freeze(expansion.routes);
  const { report } = expansion;
  for (const key of ['unknownIds', 'unknownLabels', 'migrationWarnings']) Object.freeze(report[key]);
  Object.freeze(report);
  return Object.freeze(expansion);
}

// The expansion of a library row, shared and frozen.
export function presetExpansionOf(row) {
  if (isInitRow(row)) {
    if (initExpansion === null || initExpansion.registry !== defsById) {
      initExpansion = { registry: defsById, expansion: frozen(presetExpand(row)) };
    }
    return initExpansion.expansion;
  }
  const hit = cache.get(row);
  if (hit && hit.registry === defsById && hit.values === row.values && hit.routes === row.routes
    && hit.format === row.format) return hit.expansion;
  const expansion = frozen(presetExpand(row));
  cache.set(row, {
    registry: defsById, values: row.values, routes: row.routes, format: row.format, expansion,
  });
  return expansion;
}

// Forgets one row's expansion (a writer that changed its values in place), or every row's.
export function presetExpansionForget(row) {
  if (row === undefined) {
    cache = new WeakMap();
    initExpansion = null;
  } else if (row !== null && typeof row === 'object') {
    cache.delete(row);
  }
}

// Whether a row's stored routes route the slots as `table` does, read as its expansion
// reads them (a route outside the tables dropped, a later route of one slot winning): a
// row routed otherwise cannot hold the sound, and need not be expanded to know it.
function routedAs(row, table) {
  const rowTable = slotsFromRouteList(row.routes);
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    if (!sameRoute(rowTable[slot], table[slot])) return false;
  }
  return true;
}

// Whether the numbers a row stores could expand to `values`: each finite stored number,
// clamped to its range as the expansion clamps it, must be the same setting (a route's
// depth, which the expansion writes over its slot's stored depth, is left to the whole
// comparison). A row that fails is not the sound, and need not be expanded to know it; one
// that passes is expanded and compared whole.
function storedNumbersAgree(row, values) {
  const stored = row.values;
  if (!isPlainObject(stored)) return true;
  const routedDepths = new Set();
  for (const r of routesOf(row)) if (isPlainObject(r) && isRouteSlot(r.slot)) routedDepths.add(modDepthId(r.slot));
  const live = readerOf(values);
  for (const id of comparedIds()) {
    if (routedDepths.has(id) || !hasOwn(stored, id)) continue;
    const v = stored[id];
    if (!isFiniteNumber(v)) continue;
    const d = defsById.get(id);
    if (!sameSetting(id, clamp(v, d.min, d.max), live(id))) return false;
  }
  return true;
}

// The first library row (not a stub), in library order, holding the sound of `snapshot`,
// or null.
export function presetRowMatching(snapshot) {
  if (defsById.size === 0 || !isPlainObject(snapshot)) return null;
  const table = slotsFromRouteList(snapshot.routes);
  const values = valuesOf(snapshot);
  for (const row of presetAll()) {
    if (row.stub === true || !routedAs(row, table) || !storedNumbersAgree(row, values)) continue;
    if (patchSnapshotsAgree(snapshot, presetExpansionOf(row))) return row;
  }
  return null;
}

function routeKey(expansion) {
  return expansion.routes.map((r) => `${r.slot}:${r.source}:${r.destination}`).join(',');
}

// Every pair of library rows (not stubs) the tolerance cannot tell apart, as their names
// joined by "|". Only rows routed alike can agree, so rows are paired within those groups.
export function patchLibraryCollisions() {
  if (defsById.size === 0) return [];
  const groups = new Map();
  for (const row of presetAll()) {
    if (row.stub === true) continue;
    const expansion = presetExpansionOf(row);
    const key = routeKey(expansion);
    if (!groups.has(key)) groups.set(key, []);
    groups.get(key).push({ row, expansion });
  }
  const out = [];
  for (const group of groups.values()) {
    for (let i = 0; i < group.length; i += 1) {
      for (let j = i + 1; j < group.length; j += 1) {
        if (patchSnapshotsAgree(group[i].expansion, group[j].expansion)) out.push(`${group[i].row.name}|${group[j].row.name}`);
      }
    }
  }
  return out;
}
