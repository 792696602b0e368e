// The format chain: every stored patch (the player's files, the browser store, the factory
// bank, a patch arriving from the native side) is read forward one format at a time to
// PRESET_FORMAT. A patch from a newer build, a gap in the chain or a step that does not
// move forward refuses the patch whole (null): it is never half applied.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { copyValues, nextEntry, PRESET_FORMAT } from './patch_model.js';
import { migrateRouteDepth } from './migrate/route_depth.js';
import { migrateDepthScale } from './migrate/depth_scale.js';
import { migrateDriveOctaves } from './migrate/drive_octaves.js';
import { migrateUnityMaster } from './migrate/unity_master.js';
import { migrateOneReverb } from './migrate/one_reverb.js';
import { migrateEnsembleMode } from './migrate/ensemble_mode.js';
import { migrateWahReso } from './migrate/wah_reso.js';
import { migrateSelectorRoutes } from './migrate/selector_routes.js';
import { migrateTuningOperation } from './migrate/tuning_operation.js';
import { migrateLfoCutoffRoute } from './migrate/lfo_cutoff_route.js';

// Format 10 to 11 added bus choices; their defaults apply at expansion, so only the format
// number moves.
function migrateBusChoices(entry) {
  return nextEntry(entry, 11, {});
}

// The step for each source format. Each takes an entry at that format and returns a new
// entry at a higher one, never changing its input.
export const PRESET_MIGRATIONS = Object.freeze({
  1: migrateRouteDepth,
  2: migrateDepthScale,
  3: migrateDriveOctaves,
  4: migrateUnityMaster,
  5: migrateOneReverb,
  6: migrateEnsembleMode,
  7: migrateWahReso,
  8: migrateSelectorRoutes,
  9: migrateTuningOperation,
  10: migrateBusChoices,
  11: migrateLfoCutoffRoute,
});

// More steps than this is a chain that loops.
export const MIGRATION_STEP_LIMIT = 64;

const hasOwnProperty = Object.prototype.hasOwnProperty;

// The format an entry says it is written in: its `format` rounded, 1 when it has none.
export function entryFormat(entry) {
  return isFiniteNumber(entry.format) ? Math.round(entry.format) : 1;
}

// Steps may hand on what they did not change; the migrated entry owns its containers, so
// nothing done to it later reaches the stored original.
function detached(result, original) {
  const own = new Set(Array.isArray(original.routes) ? original.routes : []);
  const fields = {};
  if (result.values === original.values) fields.values = copyValues(result.values);
  if (Array.isArray(result.routes)) fields.routes = result.routes.map((r) => (own.has(r) ? { ...r } : r));
  return { ...result, ...fields };
}

// Reads `entry` forward through `steps` (source format -> step) to `target`; null when it
// must be refused. The chain's runner, given its table so that its refusals can be shown.
export function migrateThrough(entry, steps, target) {
  if (!isPlainObject(entry)) return null;
  let from = entryFormat(entry);
  if (from > target) return null;
  let current = entry;
  let count = 0;
  while (from < target) {
    const step = hasOwnProperty.call(steps, from) ? steps[from] : null;
    count += 1;
    if (typeof step !== 'function' || count > MIGRATION_STEP_LIMIT) return null;
    const next = step(current);
    if (!isPlainObject(next)) return null;
    const to = isFiniteNumber(next.format) ? Math.round(next.format) : NaN;
    if (!(to > from)) return null;
    current = next;
    from = to;
  }
  return current === entry ? entry : detached(current, entry);
}

// The entry at PRESET_FORMAT, or null when it must be refused (not an object, written by a
// newer build, or a chain that cannot carry it). An entry already at the current format is
// returned as it is.
export function presetMigrate(entry) {
  return migrateThrough(entry, PRESET_MIGRATIONS, PRESET_FORMAT);
}
