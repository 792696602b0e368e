// Expansion: the only road from a stored patch to the instrument. A stored patch may be
// sparse and may name what this build does not have; its expansion is the complete
// snapshot {format, values, routes} the instrument is set to, with a report of what was
// taken, what was dropped and why. Every registry parameter starts at its default, so a
// parameter the patch does not mention never keeps what the player had on screen.
//
// Expansion reads an entry already at the current format (presetMigrate first).

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { defsById } from '../registry/page_state.js';
import { registryIds } from './registry_ids.js';
import { MOD_ROUTE_COUNT, modDepthId } from '../data/param_ids.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import {
  clamp, isRouteSlot, PRESET_FORMAT, routesOf, warningsOf,
} from './patch_model.js';

function isIndexBelow(x, count) {
  return Number.isInteger(x) && x >= 0 && x < count;
}

// A stored value as the parameter's plain value: a finite number as it is, a string that is
// exactly one of the parameter's own choice labels as its index (no case folding, no
// nearest match). Returns {value} or {label} (an unknown label) or {bad: true}.
function readStored(d, v) {
  if (isFiniteNumber(v)) return { value: v };
  if (typeof v === 'string') {
    const i = Array.isArray(d.choices) ? d.choices.indexOf(v) : -1;
    return i >= 0 ? { value: i } : { label: v };
  }
  return { bad: true };
}

// {format: 12, values, routes, report}. `values` holds every registry id (a null-prototype
// map, in registry order) with the route depths as "mod<slot+1>_depth"; `routes` one
// {slot, source, destination} per routed slot, in slot order. The report: params (stored
// values taken), routes (slots routed), defaulted (registry size - params), unknownIds,
// unknownLabels ("<id>=<label>"), badTypes (values of another type), droppedRoutes (routes
// the instrument cannot hold: not an object, a slot outside 0..63, a source or destination
// outside the tables, or a slot given again, the later one winning), migrationWarnings,
// and driveRoutesLeftUnconverted when the entry carries it.
export function presetExpand(entry) {
  const e = isPlainObject(entry) ? entry : {};
  const values = Object.create(null);
  for (const id of registryIds()) values[id] = defsById.get(id).def;

  const report = {
    params: 0,
    routes: 0,
    defaulted: 0,
    unknownIds: [],
    unknownLabels: [],
    badTypes: 0,
    droppedRoutes: 0,
    migrationWarnings: warningsOf(e),
  };
  if (isFiniteNumber(e.driveRoutesLeftUnconverted)) report.driveRoutesLeftUnconverted = e.driveRoutesLeftUnconverted;

  const stored = isPlainObject(e.values) ? e.values : {};
  for (const id of Object.keys(stored)) {
    const d = defsById.get(id);
    if (!d) {
      report.unknownIds.push(id);
      continue;
    }
    const read = readStored(d, stored[id]);
    if (read.label !== undefined) report.unknownLabels.push(`${id}=${read.label}`);
    else if (read.bad) report.badTypes += 1;
    else {
      values[id] = clamp(read.value, d.min, d.max);
      report.params += 1;
    }
  }

  const bySlot = new Array(MOD_ROUTE_COUNT).fill(null);
  for (const r of routesOf(e)) {
    const ok = isPlainObject(r) && isRouteSlot(r.slot)
      && isIndexBelow(r.source, MOD_SOURCE_JACKS.length) && isIndexBelow(r.destination, MOD_DESTINATIONS.length);
    if (!ok) {
      report.droppedRoutes += 1;
      continue;
    }
    if (bySlot[r.slot]) report.droppedRoutes += 1;
    bySlot[r.slot] = r;
  }
  const routes = [];
  bySlot.forEach((r, slot) => {
    if (!r) return;
    routes.push({ slot, source: r.source, destination: r.destination });
    const d = defsById.get(modDepthId(slot));
    if (d && isFiniteNumber(r.depth)) values[d.id] = clamp(r.depth, d.min, d.max);
  });
  report.routes = routes.length;
  report.defaulted = defsById.size - report.params;
  return { format: PRESET_FORMAT, values, routes, report };
}
