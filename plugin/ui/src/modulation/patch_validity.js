// The verdict on a route a gesture asks for, the one place that decides what may be
// patched: the cable drag's hover colour and drop, and the menus, all ask it. Pure: it
// reads the jack tables and a route table (the mirror unless one is given).
//
// A drag may run either way, from an output to an input or back; the verdict takes the
// source from whichever end is the output. A knob used as a jack ("anchor:" + id) stands
// for its destination's first vacant socket, or its last socket when all are taken, so
// the full knob is refused by the count.

import { MOD_ROUTE_COUNT, slotRoutes } from '../registry/page_state.js';
import { destIdxForAnchor, jackInfo } from './jack_info.js';
import { dstSocketKey } from './jack_keys.js';
import { destRoutes, destSocketCount } from './route_binding.js';

export const REFUSED_PREFIX = 'REFUSED: ';
export const NO_SUCH_JACK = 'no such jack';
export const BOTH_OUTPUTS = 'both ends are outputs';
export const BOTH_INPUTS = 'both ends are inputs';
export const TAKES_NO_CABLE = ' takes no cable';
export const IS_RETIRED = ' is retired';
export const ALREADY_PATCHED = 'already patched';
export const MATRIX_FULL = 'matrix full';
export const RELEASED_ON_NOTHING = 'released on nothing';
export const ONLY_A_SOURCE = 'only a source can be patched into an input';

// "all 3 inputs in use"
export function allInputsInUse(count) {
  return `all ${count} inputs in use`;
}

// "matrix full — 64/64 routes in use"
export function matrixFullReason(used = MOD_ROUTE_COUNT, total = MOD_ROUTE_COUNT) {
  return `matrix full — ${used}/${total} routes in use`;
}

const ANCHOR_KEY = /^anchor:(.+)$/;

// A drop target's key: a knob's anchor key becomes its destination's socket key at
// min(routes, sockets - 1); any other key comes back unchanged. An anchor no destination
// names comes back unchanged too (and resolves to no jack).
export function resolveJackKey(key, routes = slotRoutes) {
  const m = typeof key === 'string' ? ANCHOR_KEY.exec(key) : null;
  if (!m) return key;
  const destIdx = destIdxForAnchor(m[1]);
  if (destIdx < 0) return key;
  const count = Math.max(1, destSocketCount(destIdx));
  return dstSocketKey(destIdx, Math.min(destRoutes(destIdx, routes).length, count - 1));
}

function refuse(reason) {
  return { ok: false, source: -1, destination: -1, reason };
}

// {ok, source, destination, reason} for a cable from `fromKey` to `toKey`. `replacing` is a
// slot a replace menu frees first: it is left out of every count. Checks, first failure
// wins: no jack; both ends of one kind; a destination without plugs; a retired one; the
// same route already there; the destination's sockets full; the 64 slots full.
export function patchValidity(fromKey, toKey, replacing = -1, routes = slotRoutes) {
  const a = jackInfo(resolveJackKey(fromKey, routes), true);
  const b = jackInfo(resolveJackKey(toKey, routes), true);
  if (!a || !b) return refuse(NO_SUCH_JACK);
  if (a.kind === b.kind) return refuse(a.kind === 'src' ? BOTH_OUTPUTS : BOTH_INPUTS);
  const src = a.kind === 'src' ? a : b;
  const dst = a.kind === 'src' ? b : a;
  if (dst.noPlugs) return refuse(dst.name + TAKES_NO_CABLE);
  if (dst.retired) return refuse(dst.name + IS_RETIRED);
  let used = 0;
  let intoDest = 0;
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    const r = routes[slot];
    if (!r || slot === replacing) continue;
    used += 1;
    if (r.destIdx !== dst.idx) continue;
    intoDest += 1;
    if (r.sourceIdx === src.idx) return refuse(ALREADY_PATCHED);
  }
  const sockets = destSocketCount(dst.idx);
  if (intoDest >= sockets) return refuse(allInputsInUse(sockets));
  if (used >= MOD_ROUTE_COUNT) return refuse(matrixFullReason());
  return { ok: true, source: src.idx, destination: dst.idx, reason: '' };
}
