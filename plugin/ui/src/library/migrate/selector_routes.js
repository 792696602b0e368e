// Format 8 to 9: the retired selector-and-amount pairs become routes. Before format 9 a few
// modules chose a modulation source with a selector of their own (the cabinet's size, the
// two output pans, the two CV amps); each such pair that was live becomes an ordinary route
// and the pair is reset. The depth scales and the CV amps' full depth are frozen with format 9.

import { isFiniteNumber } from '../../util/plain.js';
import { MOD_SOURCES } from '../../registry/page_state.js';
import { MOD_SOURCE_JACKS } from '../../data/mod_source_jacks.js';
import {
  copyValues, hasOwn, isLabelled, nextEntry, routesOf, storedValue, warningsOf,
} from '../patch_model.js';
import { addMigratedRoute } from './new_routes.js';

// The cabinet size's own selector: its labels and the source each stood for (-1: none).
const CAB_SIZE_LABELS = ['OFF', 'ENV FOLLOW', 'MOD WHEEL', 'AFTERTOUCH', 'PITCH BEND'];
const CAB_SIZE_SOURCES = [-1, 11, 8, 9, 7];
const CAB_SIZE_SOURCE_NAMES = [null, 'Env Follower', 'Mod Wheel', 'Aftertouch', 'Pitch Bend'];
const CAB_SIZE_DEST = 46;
const CAB_SIZE_SCALE_F9 = 0.26666667;

const PAN_PAIRS = [['outa_pan_src', 'outa_pan_depth', 204], ['outb_pan_src', 'outb_pan_depth', 205]];
const PAN_SCALE_F9 = 0.13333334;

const CV_SELECTORS = [['vca1_cv', 206], ['vca2_cv', 207]];
const CV_DEPTH_F9 = 15;

// The source a jack selector names: a number n is source n - 1 (0 is off), a string is a
// source's name; -1 when it names none (off, an unknown name, or a name read before the
// registry gave the page its source names).
function jackSource(v) {
  let source = -1;
  if (isFiniteNumber(v)) source = Math.round(v) - 1;
  else if (typeof v === 'string') source = MOD_SOURCES.indexOf(v);
  return source >= 0 && source < MOD_SOURCE_JACKS.length ? source : -1;
}

// The selector's position: a number rounded, a label's index; absent is OFF, and anything
// outside the list is no source.
function cabSizeChoice(v) {
  let i = 0;
  if (isFiniteNumber(v)) i = Math.round(v);
  else if (typeof v === 'string') i = CAB_SIZE_LABELS.indexOf(v);
  return i > 0 && i < CAB_SIZE_SOURCES.length ? i : 0;
}

function depthOf(values, id) {
  const v = storedValue(values, id);
  return isFiniteNumber(v) ? v : 0;
}

export function migrateSelectorRoutes(entry) {
  const stored = entry.values;
  const values = copyValues(stored);
  const routes = routesOf(entry).slice();
  const warnings = warningsOf(entry);
  const off = isLabelled(values) ? 'OFF' : 0;
  // A pair is reset whether or not its route could be made.
  const reset = (id, to) => {
    if (hasOwn(stored, id)) values[id] = to;
  };

  const cabChoice = cabSizeChoice(storedValue(stored, 'cab_size_mod_src'));
  const cabDepth = depthOf(stored, 'cab_size_mod_depth');
  if (cabChoice > 0 && cabDepth !== 0) {
    addMigratedRoute(routes, warnings, {
      source: CAB_SIZE_SOURCES[cabChoice],
      sourceName: CAB_SIZE_SOURCE_NAMES[cabChoice],
      destination: CAB_SIZE_DEST,
      depth: -cabDepth / CAB_SIZE_SCALE_F9,
    });
  }
  reset('cab_size_mod_src', off);
  reset('cab_size_mod_depth', 0);

  for (const [srcId, depthId, destination] of PAN_PAIRS) {
    const source = jackSource(storedValue(stored, srcId));
    const depth = depthOf(stored, depthId);
    if (source >= 0 && depth !== 0) addMigratedRoute(routes, warnings, { source, destination, depth: depth / PAN_SCALE_F9 });
    reset(srcId, off);
    reset(depthId, 0);
  }

  for (const [srcId, destination] of CV_SELECTORS) {
    const source = jackSource(storedValue(stored, srcId));
    if (source >= 0) addMigratedRoute(routes, warnings, { source, destination, depth: CV_DEPTH_F9 });
    reset(srcId, off);
  }

  const fields = { values, routes };
  if (warnings.length > 0 || Array.isArray(entry.migrationWarnings)) fields.migrationWarnings = warnings;
  return nextEntry(entry, 9, fields);
}
