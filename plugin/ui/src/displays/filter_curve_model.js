// The measured filter curves' numbers: which parameters each filter slot's measurement
// depends on, the engine's replies as they are kept, the live slide of a curve by the
// cutoff's modulation, and the readout that prints only what the engine's status says may be
// printed. The page holds no formula of any filter model: every curve is the engine's own
// measurement. Plain data in and out; the view paints it.

import { GROUPS } from '../data/rails.js';
import { MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { defsById, state } from '../registry/page_state.js';
import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { modSnapshotState } from '../modulation/live_frames.js';
import { modulatedValue } from '../modulation/live_models.js';

export const FILTER_RESPONSE_SUFFIXED = Object.freeze(['cutoff', 'reso', 'drive']);
export const FILTER_RESPONSE_PREFIXED = Object.freeze([
  'model', 'morph', 'slope', 'xpander_mode', 'thickness', 'drive_char', 'lpg_mode', 'input', 'wasp_response',
  'wasp_variant', 'vowel', 'sk_revision', 'sk_response', 'cem_slope',
]);

// Per filter rail: its slot and the 18 ids the engine's probe reads for it.
export const FILTER_CURVE_RAILS = Object.freeze(GROUPS.filter((g) => g.curve && g.response).map((g) => {
  const slot = g.curve;
  const suffix = slot === 1 ? '' : String(slot);
  return Object.freeze({
    slot,
    ids: Object.freeze([
      ...FILTER_RESPONSE_SUFFIXED.map((s) => s + suffix),
      ...FILTER_RESPONSE_PREFIXED.map((s) => g.response + s),
      `filter${slot}_quality`,
    ]),
  });
}));
// A write of one of these measures both slots again.
export const FILTER_CURVE_GLOBAL_IDS = Object.freeze(new Set(['render_quality']));
export const FILTER_CURVE_SLOT_BY_ID = Object.freeze(new Map(
  FILTER_CURVE_RAILS.flatMap((rail) => rail.ids.map((id) => [id, rail.slot])),
));

export const FR_NOT_SETTLED = 1;
export const FR_SELF_OSCILLATING = 2;
export const FR_STATE_DEPENDENT = 4;
export const FR_MULTI_PEAK = 8;
export const FR_NON_FINITE = 16;

// The modulation destination that slides each slot's curve; slot 2 never follows "Cutoff".
export const FILTER_CURVE_DEST = Object.freeze({
  1: MOD_DESTINATIONS.indexOf('Cutoff'),
  2: MOD_DESTINATIONS.indexOf('Cutoff 2'),
});
const CUTOFF_ID = Object.freeze({ 1: 'cutoff', 2: 'cutoff2' });

const STATUS_MIN_LENGTH = 9;
const SLOTS = Object.freeze([1, 2]);

const curves = {
  slots: { 1: null, 2: null }, // slot -> the kept measurement, or null before the first reply
  seq: 0, // replies accepted (and dark slots stored)
  rejects: 0, // replies refused
};

const num = (v) => (isFiniteNumber(v) ? v : 0);

// A status record the engine vouches for: an array of at least 9 values whose [0] is its
// own length.
function validStatus(status) {
  return Array.isArray(status) && status.length >= STATUS_MIN_LENGTH && status[0] === status.length;
}

// The reply's slot as a number (NaN for anything but a number or a numeric string).
function replySlot(reply) {
  const s = isPlainObject(reply) ? reply.slot : undefined;
  return typeof s === 'number' || typeof s === 'string' ? Number(s) : NaN;
}

// A curve of at least two values, each a number (anything else reads NaN and is drawn at the
// window's bottom edge), or null.
function replyCurve(db) {
  if (!Array.isArray(db) || db.length < 2) return null;
  const out = new Float32Array(db.length);
  for (let i = 0; i < db.length; i += 1) out[i] = typeof db[i] === 'number' ? db[i] : NaN;
  return out;
}

// Adopts one "filterResponse" reply: the stored measurement, or null when it was refused.
// A reply for a slot other than 1 or 2, or with a bad status, is refused; for slot 1 or 2 it
// darkens the slot (the filter it showed may no longer be configured). A curve on a bad
// frequency axis is refused and the previous measurement kept.
export function adoptFilterResponse(reply) {
  const slot = replySlot(reply);
  const known = SLOTS.includes(slot);
  if (!known || !validStatus(reply.status)) {
    curves.rejects += 1;
    if (known) {
      curves.slots[slot] = { db: null, loHz: 0, hiHz: 0, flags: 0, dark: true, ...emptyStatus() };
      curves.seq += 1;
    }
    return null;
  }
  const db = replyCurve(reply.db);
  const loHz = reply.loHz;
  const hiHz = reply.hiHz;
  if (db && !(isFiniteNumber(loHz) && isFiniteNumber(hiHz) && loHz > 0 && hiHz > loHz)) {
    curves.rejects += 1;
    return null;
  }
  const s = reply.status;
  const kept = {
    db,
    loHz: db ? loHz : 0,
    hiHz: db ? hiHz : 0,
    flags: Math.trunc(num(s[1])),
    model: num(s[2]),
    internalFs: num(s[3]),
    irSamples: num(s[4]),
    peakDb: num(s[5]),
    peakHz: num(s[6]),
    corner3dbLoHz: num(s[7]),
    corner3dbHiHz: num(s[8]),
    dark: !db,
  };
  curves.slots[slot] = kept;
  curves.seq += 1;
  return kept;
}

function emptyStatus() {
  return { model: 0, internalFs: 0, irSamples: 0, peakDb: 0, peakHz: 0, corner3dbLoHz: 0, corner3dbHiHz: 0 };
}

// Slot 1's or 2's kept measurement, or null before its first reply.
export function filterMeasurement(slot) {
  return curves.slots[slot] || null;
}

export function filterCurveCounts() {
  return { seq: curves.seq, rejects: curves.rejects };
}

// Forgets every measurement and count (the unit tests start each case from here).
export function resetFilterCurves() {
  Object.assign(curves, { slots: { 1: null, 2: null }, seq: 0, rejects: 0 });
}

// How far, in octaves, the live cutoff modulation slides the slot's curve: the cutoff knob's
// own ring law, so curve and ring stop together at the knob's range.
export function filterCurveShiftOctaves(slot) {
  const id = CUTOFF_ID[slot];
  const d = id ? defsById.get(id) : null;
  if (!d) return 0;
  const frame = modSnapshotState().frame;
  const dest = FILTER_CURVE_DEST[slot];
  const amount = frame && dest >= 0 ? frame.amount[dest] : 0;
  const own = state.values[id];
  const base = isFiniteNumber(own) ? own : d.def;
  if (!(base > 0) || !isFiniteNumber(amount) || amount === 0) return 0;
  const shift = Math.log2(modulatedValue(d, 'oct', base, amount) / base);
  return isFiniteNumber(shift) ? shift : 0;
}

// A frequency as the readout prints it: whole Hz below 1 kHz, kHz with two decimals below
// 10 kHz and with one above ("800", "1.50k", "12.5k").
export function filterCurveHz(hz) {
  if (!isFiniteNumber(hz)) return '0';
  if (Math.round(hz) < 1000) return String(Math.round(hz));
  const k = hz / 1000;
  if (Number(k.toFixed(2)) < 10) return `${k.toFixed(2)}k`;
  return `${k.toFixed(1)}k`;
}

const dbText = (db) => (Math.round(db * 10) / 10).toFixed(1);

// What the slot's picture prints: {badge, value, title, curve (whether a curve is drawn)}.
// Every frequency is moved with the live slide; no dB value is, and a notch's depth is never
// printed.
export function filterCurveReadout(slot) {
  const m = filterMeasurement(slot);
  if (!m) return { badge: 'measuring', value: '', title: `Filter ${slot} response — measuring…`, curve: false };
  if (m.flags & FR_SELF_OSCILLATING) {
    return {
      badge: 'self-osc',
      value: '',
      title: `Filter ${slot} response — self-oscillating. The response does not decay, so no finite curve is drawn.`,
      curve: false,
    };
  }
  if (!m.db) {
    const why = m.flags & FR_NON_FINITE ? 'the model produced no finite response' : 'the engine returned no reading';
    return {
      badge: 'no reading', value: '', title: `Filter ${slot} response — ${why}. Nothing is drawn rather than a guess.`, curve: false,
    };
  }
  const move = 2 ** filterCurveShiftOctaves(slot);
  const notes = [];
  let badge = '';
  let value = '';
  if (m.flags & FR_MULTI_PEAK) {
    badge = 'multi-peak';
    notes.push('More than one peak, so there is no single cutoff to print and the −3 dB corners do not apply.');
  } else {
    const lo = m.corner3dbLoHz > 0 ? m.corner3dbLoHz * move : 0;
    const hi = m.corner3dbHiHz > 0 ? m.corner3dbHiHz * move : 0;
    const peak = m.peakHz > 0 ? m.peakHz * move : 0;
    const shown = (lo && hi ? peak : hi || lo || peak);
    value = shown > 0 ? `${filterCurveHz(shown)}Hz` : '';
    const peakText = `${dbText(m.peakDb)} dB at ${filterCurveHz(peak)}Hz`;
    if (lo && hi) notes.push(`Peak ${peakText}, −3 dB at ${filterCurveHz(lo)}Hz and ${filterCurveHz(hi)}Hz.`);
    else if (lo || hi) notes.push(`−3 dB at ${filterCurveHz(lo || hi)}Hz; peak ${peakText}.`);
    else notes.push(`Peak ${peakText}.`);
  }
  if (m.flags & FR_STATE_DEPENDENT) {
    if (!badge) badge = 'note-gated';
    notes.push('This model\'s response follows the note gate, so it moves as a note plays; measured with the gate fully open.');
  }
  if (m.flags & FR_NOT_SETTLED) {
    notes.push('Measured over a window the response had not fully decayed in (worst case 0.13 dB).');
  }
  return { badge, value, title: `Filter ${slot} response, measured. ${notes.join(' ')}`, curve: true };
}

// The slot's 18 registry values by id, or null when any id is unknown (for a transport that
// measures on a probe of its own).
export function filterResponseValues(slot) {
  const rail = FILTER_CURVE_RAILS.find((r) => r.slot === slot);
  if (!rail) return null;
  const values = {};
  for (const id of rail.ids) {
    const d = defsById.get(id);
    if (!d) return null;
    values[id] = isFiniteNumber(state.values[id]) ? state.values[id] : d.def;
  }
  return values;
}

// The window the curves are drawn in, dB.
export const FILTER_CURVE_TOP_DB = 18;
export const FILTER_CURVE_BOTTOM_DB = -42;

// A dB value's height in the picture, 0 at the top (+18 dB) to 1 at the bottom (-42 dB); a
// value that is not finite sits at the bottom edge.
export function filterCurveY(db) {
  const v = isFiniteNumber(db) ? Math.min(FILTER_CURVE_TOP_DB, Math.max(FILTER_CURVE_BOTTOM_DB, db)) : FILTER_CURVE_BOTTOM_DB;
  return (FILTER_CURVE_TOP_DB - v) / (FILTER_CURVE_TOP_DB - FILTER_CURVE_BOTTOM_DB);
}

// The curve's dB at x fraction t across the box with the slide applied: the measured point at
// u = (t - shift) x last, held at the edges and linearly interpolated. shift is in box widths.
export function filterCurveDbAt(db, t, shift) {
  const last = db.length - 1;
  const u = Math.min(last, Math.max(0, (t - shift) * last));
  const i = Math.min(last - 1, Math.floor(u));
  const f = u - i;
  const at = (k) => (isFiniteNumber(db[k]) ? db[k] : FILTER_CURVE_BOTTOM_DB);
  return at(i) + (at(i + 1) - at(i)) * f;
}
