// Format 1 to 2: the depth moves onto the route. Format 1 kept a route's depth as the value
// "mod<slot+1>_depth"; from format 2 each route carries its own.

import { isFiniteNumber, isPlainObject } from '../../util/plain.js';
import { modDepthId } from '../../data/param_ids.js';
import { copyValues, isRouteSlot, nextEntry, routesOf, storedValue } from '../patch_model.js';

export function migrateRouteDepth(entry) {
  const values = copyValues(entry.values);
  const routes = [];
  for (const r of routesOf(entry)) {
    if (!isPlainObject(r) || !isRouteSlot(r.slot)) continue; // no slot, no depth to find
    const id = modDepthId(r.slot);
    const depth = storedValue(entry.values, id);
    delete values[id];
    routes.push({
      slot: r.slot, source: r.source, destination: r.destination, depth: isFiniteNumber(depth) ? depth : 0,
    });
  }
  return nextEntry(entry, 2, { values, routes });
}
