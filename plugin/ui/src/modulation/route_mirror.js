// The page's mirror of the engine's 64 route slots (`slotRoutes`, null or {sourceIdx,
// destIdx}), its two page writers `addModRoute` and `removeModRoute`, and `patchChanged`,
// the hinge every view of the routes hangs off.
//
// The mirror is written optimistically by the two writers and replaced whole by every
// "routesChanged" push, which is the authority: the page's own edits come back through it.
// A route carries no amount of its own; slot k's depth is the parameter "mod<k+1>_depth".

import { isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { postToEngine } from '../bridge/transport.js';
import { MOD_ROUTE_COUNT, defsById, slotRoutes } from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import { nextUndoSeq, noteUndoPoint, undoQuiet } from '../registry/undo_history.js';
import { modDepthId } from '../data/param_ids.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';

// The one index check of the route tables: a whole number from 0 up to (not including)
// `count`. A route whose source or destination fails it is one no view can draw, so it
// never enters the mirror.
function isIndexBelow(x, count) {
  return Number.isInteger(x) && x >= 0 && x < count;
}

export function isRouteSlot(slot) {
  return isIndexBelow(slot, MOD_ROUTE_COUNT);
}

function isRoute(sourceIdx, destIdx) {
  return isIndexBelow(sourceIdx, MOD_SOURCE_JACKS.length) && isIndexBelow(destIdx, MOD_DESTINATIONS.length);
}

// A route as a snapshot holds it: {sourceIdx, destIdx} inside the source and destination
// tables, as a fresh copy; anything else is no route (null).
export function routeFrom(x) {
  if (!isPlainObject(x) || !isRoute(x.sourceIdx, x.destIdx)) return null;
  return { sourceIdx: x.sourceIdx, destIdx: x.destIdx };
}

export function sameRoute(a, b) {
  if (!a || !b) return a === b;
  return a.sourceIdx === b.sourceIdx && a.destIdx === b.destIdx;
}

// The 64 slots described by a routes list of {slot, source, destination}: an entry whose
// slot lies outside 0..63, or whose source or destination is not an index of the tables
// (0..49, 0..215), is dropped; a later entry for the same slot replaces an earlier one.
export function slotsFromRouteList(list) {
  const slots = new Array(MOD_ROUTE_COUNT).fill(null);
  if (!Array.isArray(list)) return slots;
  for (const entry of list) {
    if (!isPlainObject(entry) || !isRouteSlot(entry.slot)) continue;
    const route = routeFrom({ sourceIdx: entry.source, destIdx: entry.destination });
    if (route) slots[entry.slot] = route;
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

// Sets a slot's depth to 0 inside the route step already opened. The engine resets a slot
// whenever its route is written, so the depth goes after the route; a freed slot never
// keeps a stale depth and a new route starts silent. Skipped when the registry lacks it.
function resetDepth(slot) {
  const d = defsById.get(modDepthId(slot));
  if (d) undoQuiet(() => setParam(d, 0));
}

// Routes sourceIdx into destIdx through the lowest free slot: one undo step that never
// merges ("route:" + a fresh number), then "setModRoute" and the slot's depth 0. Returns
// the slot, or -1 when all 64 are taken or an index lies outside the tables (nothing is
// sent then). Whether the route is allowed (duplicates, full destinations) is decided by
// the gestures before they call this.
export function addModRoute(sourceIdx, destIdx) {
  if (!isRoute(sourceIdx, destIdx)) return -1;
  const slot = slotRoutes.indexOf(null);
  if (slot < 0) return -1;
  noteUndoPoint(`route:${nextUndoSeq()}`);
  slotRoutes[slot] = { sourceIdx, destIdx };
  postToEngine({ type: 'setModRoute', slot, source: sourceIdx, destination: destIdx });
  resetDepth(slot);
  patchChanged();
  return slot;
}

// Frees a slot: one undo step, "clearModRoute", then the slot's depth 0. Returns false,
// doing nothing, for a slot outside 0..63 or one already empty.
export function removeModRoute(slot) {
  if (!isRouteSlot(slot) || !slotRoutes[slot]) return false;
  noteUndoPoint(`route:${nextUndoSeq()}`);
  slotRoutes[slot] = null;
  postToEngine({ type: 'clearModRoute', slot });
  resetDepth(slot);
  patchChanged();
  return true;
}
