// The live instrument as a patch, and a patch onto the live instrument.
//
// Capture reads the page's mirrors: every registry value and the 64 route slots. Applying
// sends everything, not only what differs (unlike an undo step): all 64 route slots, routes
// first, because setting or clearing a route resets that slot's depth in the engine and a
// depth sent before its route would be lost; then every value through the console's one
// writer, which clamps and sends "setParam". The whole load is one undo step.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';
import { postToEngine } from '../bridge/transport.js';
import {
  defsById, MOD_ROUTE_COUNT, replacePatchLoading, slotRoutes, state,
} from '../registry/page_state.js';
import { registryIds } from './registry_ids.js';
import { setParam } from '../registry/param_writer.js';
import { tuneModeIdFor } from '../registry/tune_amounts.js';
import { nextUndoSeq, noteUndoPoint, undoQuiet } from '../registry/undo_history.js';
import { patchChanged, slotsFromRouteList } from '../modulation/route_mirror.js';
import { MACHINE_PREFERENCE_IDS } from '../data/machine_preferences.js';
import { copyValues, PRESET_FORMAT } from './patch_model.js';
import { modDepthId } from '../data/param_ids.js';

// The snapshot of the live instrument: {format, values (every registry id, in registry
// order), routes ({slot, source, destination} per routed slot, in slot order)}.
export function presetCapture() {
  const values = Object.create(null);
  for (const id of registryIds()) values[id] = state.values[id];
  const routes = [];
  slotRoutes.forEach((r, slot) => {
    if (r) routes.push({ slot, source: r.sourceIdx, destination: r.destIdx });
  });
  return { format: PRESET_FORMAT, values, routes };
}

// A snapshot in the shape a patch file keeps it: the full values map without the depths of
// the routed slots, and each route carrying its slot's depth (0 when that value is not a
// number). The snapshot is left as it was.
export function presetFileShape(snapshot) {
  const values = copyValues(snapshot.values);
  const routes = [];
  for (const r of Array.isArray(snapshot.routes) ? snapshot.routes : []) {
    const id = modDepthId(r.slot);
    const depth = values[id];
    delete values[id];
    routes.push({
      slot: r.slot, source: r.source, destination: r.destination, depth: isFiniteNumber(depth) ? depth : 0,
    });
  }
  return { format: PRESET_FORMAT, values, routes };
}

// The ids a patch load writes, in the order it writes them: the registry's order, which puts
// each tune mode before its amount (choosing a mode re-expresses the amount in the new law,
// so the amount must come after it for the patch's own amount to stay); an amount the
// registry lists before its mode waits for it. Machine preferences are never written: they
// say what this computer can afford, not what the patch sounds like.
function loadOrder(values) {
  const wanted = (id) => Object.prototype.hasOwnProperty.call(values, id) && !MACHINE_PREFERENCE_IDS.has(id);
  const order = [];
  const waiting = new Map(); // mode id -> the amount held back for it
  const done = new Set();
  for (const id of registryIds()) {
    if (!wanted(id)) continue;
    const modeId = tuneModeIdFor(id);
    if (modeId !== null && wanted(modeId) && !done.has(modeId)) {
      waiting.set(modeId, id);
      continue;
    }
    order.push(id);
    done.add(id);
    if (waiting.has(id)) order.push(waiting.get(id));
  }
  return order;
}

// All 64 route slots, then the values; returns {routes, params} as presetApply does.
function writeAll(table, snapshot) {
  let routes = 0;
  let params = 0;
  for (let slot = 0; slot < MOD_ROUTE_COUNT; slot += 1) {
    const want = table[slot];
    slotRoutes[slot] = want;
    if (want) {
      routes += 1;
      postToEngine({ type: 'setModRoute', slot, source: want.sourceIdx, destination: want.destIdx });
    } else {
      postToEngine({ type: 'clearModRoute', slot });
    }
  }
  const values = isPlainObject(snapshot.values) ? snapshot.values : {};
  for (const id of loadOrder(values)) {
    const v = values[id];
    if (!isFiniteNumber(v)) continue;
    setParam(defsById.get(id), v);
    params += 1;
  }
  return { routes, params };
}

// Sets the instrument to a snapshot {values, routes} (an expansion or a capture). Returns
// {routes: the slots routed, params: the values written}; {routes: 0, params: 0} for
// anything but an object, with nothing sent.
export function presetApply(snapshot) {
  if (!isPlainObject(snapshot)) return { routes: 0, params: 0 };
  noteUndoPoint(`preset:${nextUndoSeq()}`);
  const table = slotsFromRouteList(snapshot.routes);
  let written;
  replacePatchLoading(true);
  try {
    written = undoQuiet(() => writeAll(table, snapshot));
  } finally {
    replacePatchLoading(false);
  }
  // The route views follow the new mirror (an amount panel on a slot the patch does not
  // route the same way closes), then the console is rebuilt with its cables.
  patchChanged();
  runHinge('buildSections');
  return written;
}
