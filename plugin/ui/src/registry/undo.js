// Undo and redo: a step's snapshot is applied through the same writers a player's gestures
// use, so the engine and every view follow through their usual paths, with recording held
// so that restoring makes no step of its own.
//
// Routes go first: the engine resets a slot's depth whenever that slot's route is written,
// so a depth sent before its route would be lost. Every slot whose route changes has its
// depth sent again afterwards, even when the page's copy already matches.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { callStep, runHinge } from '../util/hinge.js';
import { postToEngine } from '../bridge/transport.js';
import { MOD_ROUTE_COUNT, defsById, slotRoutes, state } from './page_state.js';
import { setParam } from './param_writer.js';
import { tuneModeIdFor } from './tune_amounts.js';
import { takeUndoStep, undoQuiet } from './undo_history.js';
import { patchChanged, routeFrom, sameRoute } from '../modulation/route_mirror.js';
import { modDepthId } from '../data/param_ids.js';

// Writes each slot whose wanted route differs from the mirror; returns the slots written.
// A snapshot without a route list leaves the routes as they are.
function applyRoutes(routes) {
  const written = [];
  if (!Array.isArray(routes)) return written;
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    const want = routeFrom(routes[slot]);
    if (sameRoute(want, slotRoutes[slot])) continue;
    slotRoutes[slot] = want;
    postToEngine(
      want
        ? { type: 'setModRoute', slot, source: want.sourceIdx, destination: want.destIdx }
        : { type: 'clearModRoute', slot },
    );
    written.push(slot);
  }
  return written;
}

// The snapshot's values in the order they are written: its own order, except that a tune
// amount follows every mode, so a mode's change of law cannot re-express an amount the
// snapshot has already restored.
function valueOrder(values) {
  const ids = Object.keys(values);
  const amounts = ids.filter((id) => tuneModeIdFor(id) !== null);
  return ids.filter((id) => tuneModeIdFor(id) === null).concat(amounts);
}

// Applies a snapshot {values, routes}. Entries for ids the registry lacks and values that
// are not finite numbers are skipped; a route entry that is not {sourceIdx, destIdx} of
// whole numbers counts as no route. Returns true when anything moved.
export function applySnapshot(snapshot) {
  if (!isPlainObject(snapshot)) return false;
  return undoQuiet(() => {
    const routeSlots = applyRoutes(snapshot.routes);
    const forced = new Set(routeSlots.map(modDepthId));
    const values = isPlainObject(snapshot.values) ? snapshot.values : {};
    let moved = routeSlots.length > 0;
    for (const id of valueOrder(values)) {
      const d = defsById.get(id);
      const v = values[id];
      if (!d || !isFiniteNumber(v)) continue;
      if (v === state.values[id] && !forced.has(id)) continue;
      setParam(d, v);
      moved = true;
    }
    if (!moved) return false;
    // Route views follow the mirror (an amount panel on a slot emptied here closes), then
    // the console is rebuilt.
    if (routeSlots.length > 0) patchChanged();
    runHinge('buildSections');
    return true;
  });
}

// Applies the step's snapshot, then hands the identity it kept to the library, which names
// the patch the restored sound belongs to when the step crossed a patch load.
function step(direction) {
  const snapshot = takeUndoStep(direction);
  if (!snapshot) return false;
  const moved = applySnapshot(snapshot);
  callStep('undoIdentity', 'restore', snapshot.identity);
  runHinge('undoChanged');
  return moved;
}

// Each returns true when the page changed; false for an empty history or a step that
// changed nothing (the step is used up all the same).
export function undo() {
  return step('undo');
}

export function redo() {
  return step('redo');
}
