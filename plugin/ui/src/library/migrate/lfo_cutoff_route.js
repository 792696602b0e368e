// Format 11 to 12: LFO 1's fixed depth into the cutoff ("lfo_to_cutoff") becomes an
// ordinary route LFO 1 -> Cutoff. A patch that already routes LFO 1 into the cutoff adds
// the fixed depth to that route's.

import { isFiniteNumber, isPlainObject } from '../../util/plain.js';
import {
  clamp, copyValues, hasOwn, nextEntry, routeDepth, routesOf, storedValue, warningsOf,
} from '../patch_model.js';
import { addMigratedRoute } from './new_routes.js';

const LFO1 = 0;
const CUTOFF = 0;

export function migrateLfoCutoffRoute(entry) {
  const d = storedValue(entry.values, 'lfo_to_cutoff');
  if (!hasOwn(entry.values, 'lfo_to_cutoff')) return nextEntry(entry, 12, {});
  const values = copyValues(entry.values);
  values.lfo_to_cutoff = 0;
  if (!isFiniteNumber(d) || d === 0) return nextEntry(entry, 12, { values });

  const warnings = warningsOf(entry);
  const routes = routesOf(entry).slice();
  const at = routes.findIndex((r) => isPlainObject(r) && r.source === LFO1 && r.destination === CUTOFF);
  if (at >= 0) {
    const sum = routeDepth(routes[at]) + d;
    const depth = clamp(sum, -15, 15);
    if (depth !== sum) warnings.push('LFO 1 → Cutoff depth clipped during migration');
    routes[at] = { ...routes[at], depth };
  } else {
    addMigratedRoute(routes, warnings, { source: LFO1, sourceName: 'LFO 1', destination: CUTOFF, depth: d });
  }
  const fields = { values, routes };
  if (warnings.length > 0 || Array.isArray(entry.migrationWarnings)) fields.migrationWarnings = warnings;
  return nextEntry(entry, 12, fields);
}
