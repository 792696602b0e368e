// Format 2 to 3: each route's depth is read against its destination's own depth scale, the
// scale format 3 defined (K_FORMAT3, frozen), so a depth of 15 spans the destination.

import { isPlainObject } from '../../util/plain.js';
import { K_FORMAT3 } from '../../data/k_format3.js';
import { clamp, nextEntry, routeDepth, routesOf } from '../patch_model.js';

// A destination the frozen table does not cover keeps its depth (k = 1).
function formatThreeScale(destination) {
  return Number.isInteger(destination) && destination >= 0 && destination < K_FORMAT3.length
    ? K_FORMAT3[destination]
    : 1;
}

export function migrateDepthScale(entry) {
  const routes = routesOf(entry).map((r) => (isPlainObject(r)
    ? { ...r, depth: clamp(routeDepth(r) / formatThreeScale(r.destination), -15, 15) }
    : r));
  return nextEntry(entry, 3, { routes });
}
