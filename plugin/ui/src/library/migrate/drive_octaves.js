// Format 3 to 4: the five drive destinations modulate in octaves. A format-3 drive route
// added depth x k to the drive; from format 4 it multiplies the drive by 2^(depth x k).
// The new depth is chosen so that the drive reached at full source (+1) is the same:
// base x 2^(depth' x k) = base + depth3, so depth' = log2((base + depth3) / base) / k.
//
// This step alone reads the live depth-scale table and the registry's defaults: it converts
// into today's octave law rather than into a frozen one.

import { isFiniteNumber, isPlainObject } from '../../util/plain.js';
import { defsById } from '../../registry/page_state.js';
import { MOD_DEST_SCALE } from '../../data/mod_destinations.js';
import { clamp, nextEntry, routeDepth, routesOf, storedValue } from '../patch_model.js';

// Drive destination -> the parameter it drives (the destination's anchor).
export const DRIVE_DESTS = new Map([
  [17, 'drive'], // Filter Drive
  [18, 'drive2'], // Filter 2 Drive
  [22, 'shape_drive'], // Shape 1 Drive
  [24, 'shape2_drive'], // Shape 2 Drive
  [42, 'stomp_drive'], // Stomp Drive
]);

export function migrateDriveOctaves(entry) {
  const routes = [];
  let unconverted = 0;
  for (const r of routesOf(entry)) {
    if (!isPlainObject(r)) continue;
    const anchor = DRIVE_DESTS.get(r.destination);
    const scale = anchor ? MOD_DEST_SCALE[r.destination] : undefined;
    if (!anchor || !scale) {
      routes.push(r);
      continue;
    }
    const stored = storedValue(entry.values, anchor);
    const base = isFiniteNumber(stored) ? stored : defsById.get(anchor)?.def;
    const depth3 = routeDepth(r);
    // No octave law reaches a drive of zero or below: such a route is kept as it was and
    // counted, so the load can say so.
    if (!(base > 0) || !(base + depth3 > 0)) {
      unconverted += 1;
      routes.push(r);
      continue;
    }
    routes.push({ ...r, depth: clamp(Math.log2((base + depth3) / base) / scale.k, -15, 15) });
  }
  const fields = { routes };
  if (unconverted > 0) fields.driveRoutesLeftUnconverted = unconverted;
  return nextEntry(entry, 4, fields);
}
