// Format 9 to 10: one tuning operation per oscillator and LFO. Before format 10 each
// oscillator and LFO 1 and 2 had a frequency operation (mode and amount) and a second,
// modulating operation; from format 10 each has one "<prefix>_tune_mode" and
// "<prefix>_tune_amt". The frequency operation is carried over when it says anything;
// otherwise the modulating operation takes its place; when both say something the second
// is dropped and the entry says so. Ramp 2 was retired with this format: its routes are
// dropped and its settings named.
//
// New modes: 0 PITCH, 1 PART/SUB, 2 HERTZ, 3 HZ OFFSET, 4 SYNC, 5 BEAT OFFSET.

import { isFiniteNumber, isPlainObject } from '../../util/plain.js';
import {
  clamp, copyValues, nextEntry, routesOf, storedValue, warningsOf,
} from '../patch_model.js';

const FREQ_MODES = ['SEMI', 'PARTIAL', 'SUBHRM', 'HERTZ', 'SYNC'];
const MOD_MODES = ['CENTS', 'HZ5', 'BEATS', 'MTPLY'];
const [SEMI, PARTIAL, SUBHRM, HERTZ, SYNC] = [0, 1, 2, 3, 4];
const [CENTS, HZ5, BEATS, MTPLY] = [0, 1, 2, 3];
const TUNE = { PITCH: 0, PART_SUB: 1, HERTZ: 2, HZ_OFFSET: 3, SYNC: 4, BEAT_OFFSET: 5 };

// The operations, in order: the four oscillators, then LFO 1 ("lfo", its old rate in
// "lfo_rate", 1 Hz when absent) and LFO 2 ("lfo2", 0 Hz when absent).
const PREFIXES = [
  { prefix: 'osc1', lfo: false }, { prefix: 'osc2', lfo: false },
  { prefix: 'osc3', lfo: false }, { prefix: 'osc4', lfo: false },
  { prefix: 'lfo', lfo: true, rateId: 'lfo_rate', rateDefault: 1 },
  { prefix: 'lfo2', lfo: true, rateId: 'lfo2_rate', rateDefault: 0 },
];

const RAMP2_SOURCE = 13;
const RAMP2_DESTS_FIRST = 177;
const RAMP2_DESTS_LAST = 180;
const RAMP2_IDS = ['ramp2_up', 'ramp2_hold', 'ramp2_down', 'ramp2_rest', 'vel_ramp2_level'];

const HERTZ_SPAN = Math.log(1 + 20000 / 0.01);

// The HERTZ law's amount for a frequency in Hz: 0 at 0 Hz, 50 at 20 kHz, logarithmic between.
export function hertzLawAmount(hz) {
  return (Math.sign(hz) * 50 * Math.log(1 + Math.min(Math.abs(hz), 20000) / 0.01)) / HERTZ_SPAN;
}

// A stored mode: a label is its index in the list (an unknown label counts as the first),
// a number is rounded, anything else (absent included) is the default.
function modeOf(v, labels, fallback) {
  if (typeof v === 'string') return Math.max(0, labels.indexOf(v));
  return isFiniteNumber(v) ? Math.round(v) : fallback;
}

function amountOf(v) {
  return isFiniteNumber(v) ? v : 0;
}

// The frequency operation, when it says anything: [mode, amount] or null.
function frequencyOperation(mode, a, lfo) {
  switch (mode) {
    case SEMI:
      return [TUNE.PITCH, a];
    case PARTIAL:
      return [TUNE.PART_SUB, a];
    case SUBHRM:
      return [TUNE.PART_SUB, -a];
    case HERTZ:
      return [TUNE.HERTZ, hertzLawAmount(a)];
    case SYNC:
      return [TUNE.SYNC, lfo && a === 0 ? 4 : a];
    default:
      return null;
  }
}

// The modulating operation carried over alone: [mode, amount] or null.
function modulationOperation(mode, m) {
  switch (mode) {
    case CENTS:
      return [TUNE.PITCH, m / 50];
    case HZ5:
      return [TUNE.HZ_OFFSET, m];
    case BEATS:
      return [TUNE.BEAT_OFFSET, m];
    case MTPLY: {
      if (m === 0) return [TUNE.HERTZ, 0];
      let ratio;
      if (m >= 1) ratio = m;
      else if (m <= -1) ratio = 1 / -m;
      else ratio = Math.abs(m);
      return [TUNE.PART_SUB, ratio >= 1 ? ratio - 1 : 1 - 1 / ratio];
    }
    default:
      return null;
  }
}

function convertOne(stored, values, warnings, { prefix, lfo, rateId, rateDefault }) {
  const freqDefault = lfo ? HERTZ : SEMI;
  const freqMode = modeOf(storedValue(stored, `${prefix}_freq_mode`), FREQ_MODES, freqDefault);
  const freqAmt = amountOf(storedValue(stored, `${prefix}_freq_amt`));
  const modMode = modeOf(storedValue(stored, `${prefix}_mod_mode`), MOD_MODES, CENTS);
  const modAmt = amountOf(storedValue(stored, `${prefix}_mod_amt`));

  let op = [TUNE.PITCH, 0];
  if (lfo) {
    const rate = storedValue(stored, rateId);
    op = [TUNE.HERTZ, hertzLawAmount(rate === undefined ? rateDefault : amountOf(rate))];
  }
  const explicit = freqMode !== freqDefault || freqAmt !== 0;
  if (explicit) op = frequencyOperation(freqMode, freqAmt, lfo) ?? op;
  const modPresent = modMode !== CENTS || modAmt !== 0;
  if (modPresent) {
    if (explicit || lfo) warnings.push(`${prefix}: secondary tuning operation omitted`);
    else op = modulationOperation(modMode, modAmt) ?? op;
  }
  values[`${prefix}_tune_mode`] = op[0];
  values[`${prefix}_tune_amt`] = clamp(op[1], -50, 50);
}

function isRamp2Route(r) {
  const d = r.destination;
  return r.source === RAMP2_SOURCE || (typeof d === 'number' && d >= RAMP2_DESTS_FIRST && d <= RAMP2_DESTS_LAST);
}

export function migrateTuningOperation(entry) {
  const stored = entry.values;
  const values = copyValues(stored);
  const warnings = warningsOf(entry);
  // The old ids stay in the map: nothing reads them any more.
  for (const op of PREFIXES) convertOne(stored, values, warnings, op);

  const routes = [];
  for (const r of routesOf(entry)) {
    if (isPlainObject(r) && isRamp2Route(r)) {
      warnings.push(`Ramp 2 route ${Number.isInteger(r.slot) ? r.slot + 1 : '?'} omitted`);
    } else {
      routes.push(r);
    }
  }
  for (const id of RAMP2_IDS) {
    if (storedValue(stored, id)) warnings.push(`${id} retired`);
  }
  const fields = { values, routes };
  if (warnings.length > 0 || Array.isArray(entry.migrationWarnings)) fields.migrationWarnings = warnings;
  return nextEntry(entry, 10, fields);
}
