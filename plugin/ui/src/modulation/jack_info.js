// The jack resolver: what a jack key names, read from the source and destination tables,
// and where the tables put jacks on the console. A key naming a retired source or
// destination, an index beyond the tables, a socket outside 0..2 or any other prefix
// resolves to null, and a null jack is never drawn.

import { GROUPS } from '../data/rails.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { MOD_DEST_JACKS, MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { PATCH_PERF_RAIL } from '../data/patch_families.js';
import { MOD_SOURCES } from '../registry/page_state.js';
import { MAX_ROUTES_PER_DEST } from './route_binding.js';
import { srcJackKey } from './jack_keys.js';

const INDEX = '(0|[1-9][0-9]*)';
const SOURCE_KEY = new RegExp(`^src:${INDEX}$`);
const DEST_KEY = new RegExp(`^dst:${INDEX}(?::${INDEX})?$`);

function sourceInfo(key, idx) {
  const row = MOD_SOURCE_JACKS[idx];
  if (!row || row.retired) return null;
  const name = MOD_SOURCES[idx] ?? '';
  return {
    key,
    kind: 'src',
    idx,
    rail: row.rail,
    family: row.family,
    name,
    panel: name,
    anchor: null,
    socket: -1,
    bare: Boolean(row.bare),
    audioSrc: Number.isInteger(row.audioSrc) ? row.audioSrc : null,
    audioRate: Boolean(row.audioRate),
  };
}

function destInfo(key, idx, socket, withRetired) {
  const row = MOD_DEST_JACKS[idx];
  if (!row || (row.retired && !withRetired) || socket >= MAX_ROUTES_PER_DEST) return null;
  const name = MOD_DESTINATIONS[idx];
  return {
    key,
    kind: 'dst',
    idx,
    rail: row.rail,
    family: row.family,
    name,
    panel: row.panel || name,
    anchor: row.anchor,
    socket,
    retired: Boolean(row.retired),
    noPlugs: Boolean(row.noPlugs),
  };
}

// The resolved jack of a key, or null. With `withRetired` a retired destination resolves
// too (flagged `retired`), so the route verdict can name it; nothing drawn asks for that.
export function jackInfo(key, withRetired = false) {
  if (typeof key !== 'string') return null;
  let m = SOURCE_KEY.exec(key);
  if (m) return sourceInfo(key, Number(m[1]));
  m = DEST_KEY.exec(key);
  if (m) return destInfo(key, Number(m[1]), m[2] === undefined ? -1 : Number(m[2]), withRetired);
  return null;
}

let anchorIndex = null;

// The first destination whose anchor is registry id `id`, or -1.
export function destIdxForAnchor(id) {
  if (!anchorIndex) {
    anchorIndex = new Map();
    MOD_DEST_JACKS.forEach((row, i) => {
      if (row.anchor && !anchorIndex.has(row.anchor)) anchorIndex.set(row.anchor, i);
    });
  }
  const i = anchorIndex.get(id);
  return i === undefined ? -1 : i;
}

// The source jack keys whose rail is `rail`, in source order (a rail's title row carries
// source jacks only).
export function jacksForRail(rail) {
  const keys = [];
  MOD_SOURCE_JACKS.forEach((row, i) => {
    if (row.rail === rail && !row.retired) keys.push(srcJackKey(i));
  });
  return keys;
}

// The destinations shown as a labelled modulation slot on `rail`.
export function modSlotsForRail(rail) {
  const out = [];
  MOD_DEST_JACKS.forEach((row, i) => {
    if (row.rail === rail && row.slot && !row.retired) out.push(i);
  });
  return out;
}

const RAIL_PAGE = new Map(GROUPS.map((g) => [g.key, g.page]));

// The page a rail lives on: null for the always-visible performance rail and header,
// undefined for a rail the table does not know.
export function railPage(rail) {
  if (rail === PATCH_PERF_RAIL || rail === 'master') return null;
  return RAIL_PAGE.get(rail);
}
