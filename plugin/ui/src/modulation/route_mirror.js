// The page's mirror of the engine's 64 route slots (`slotRoutes`, null or {sourceIdx,
// destIdx}) as the native side reports it, and `patchChanged`, the hinge every view of the
// routes hangs off.

import { isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { MOD_ROUTE_COUNT, slotRoutes } from '../registry/page_state.js';

function isIndex(x) {
  return Number.isInteger(x) && x >= 0;
}

// A route as a snapshot holds it: {sourceIdx, destIdx} of whole numbers of at least 0, as a
// fresh copy; anything else is no route (null).
export function routeFrom(x) {
  if (!isPlainObject(x) || !isIndex(x.sourceIdx) || !isIndex(x.destIdx)) return null;
  return { sourceIdx: x.sourceIdx, destIdx: x.destIdx };
}

export function sameRoute(a, b) {
  if (!a || !b) return a === b;
  return a.sourceIdx === b.sourceIdx && a.destIdx === b.destIdx;
}

// The 64 slots described by a routes list of {slot, source, destination}: a route whose
// slot lies outside 0..63, or whose slot, source or destination is not a whole number of
// at least 0, is ignored; a later route for the same slot replaces an earlier one.
export function slotsFromRouteList(list) {
  const slots = new Array(MOD_ROUTE_COUNT).fill(null);
  if (!Array.isArray(list)) return slots;
  for (const route of list) {
    if (!isPlainObject(route)) continue;
    const { slot, source, destination } = route;
    if (!isIndex(slot) || slot >= MOD_ROUTE_COUNT || !isIndex(source) || !isIndex(destination)) continue;
    slots[slot] = { sourceIdx: source, destIdx: destination };
  }
  return slots;
}

// Replaces the whole mirror from a routes list (missing or not a list: no routes).
export function adoptRouteList(list) {
  const slots = slotsFromRouteList(list);
  for (let i = 0; i < MOD_ROUTE_COUNT; i += 1) slotRoutes[i] = slots[i];
}

export function patchChanged() {
  runHinge('patchChanged');
}

// The native side's "routesChanged" push: the mirror is replaced, then every view follows.
// A push that is not a list is ignored.
export function adoptHostRoutes(list) {
  if (!Array.isArray(list)) return;
  adoptRouteList(list);
  patchChanged();
}
