// The effect meter frame, decoded once: the native side's "fxMeters" push carries the chain's
// telemetry as one array of numbers whose header describes the frame's own layout, and, until
// the page has confirmed one, the shape keys that name its slots. `adoptFxMeters` checks the
// frame against its own header, decodes it into one record that every rail meter and effect
// picture draws from, and then walks the hinge "fxMeterFrame" (rail meters, reverb levels,
// picture levels, feedback return, saturation ring, in that order).
//
// Frame layout (header values by index): [0] header length H, [1] slot record stride S,
// [2] slot records N, [3] sample rate, [4] meter period in samples, [5] period count,
// [6] sleeping, [7] metering on, [8]/[9] chain head in/out dB, [10] scope boundaries B,
// [11] scope columns, [12] scope knee, [13] spectrum bands, [14] cabinet bands,
// [15]/[16] feedback return in/out dB, [17] feedback signals F. A shorter header (an older
// engine) decodes with the missing blocks empty. Then N slot records of S values, the scope
// block (B x columns, boundary-major), the spectrum, the cabinet curve and the feedback
// scope block (F x columns, signal-major). A scope value packs a column's two codes as
// (max + 128) x 256 + (min + 128); a code c is the amplitude K x / (1 - |x|), x = c / 127.
//
// While the shape holds, a frame allocates nothing: the slot records, their level pairs, the
// scope envelopes and the spectrum and cabinet arrays are the same objects frame after frame.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { runHinge } from '../util/hinge.js';

export const FX_METER_MIN_HEADER = 8;
export const FX_METER_MIN_STRIDE = 17;

// Position parameter -> the rail whose title row carries the slot's meter. The ensemble has
// no rail of its own: it is a mode of the modulation slot, whose record carries its values.
export const FX_METER_RAIL_BY_POS_PARAM = Object.freeze({
  wah_pos: 'wah',
  stomp_pos: 'stomp',
  amp_pos: 'amp',
  cab_pos: 'cab',
  comp_pos: 'comp',
  eq_pos: 'eq',
  fat_pos: 'fat',
  modfx_pos: 'modfx',
  tape_pos: 'tape',
  plate_pos: 'plate',
});
export const FX_METER_RAILS = Object.freeze(new Set(Object.values(FX_METER_RAIL_BY_POS_PARAM)));

// A level the frame does not carry reads this.
export const FX_METER_SILENT_DB = -60;
const DEFAULT_KNEE = 0.5;
const MAX_VALUES = 1 << 20; // no real frame comes near; keeps a hostile header's products small

const SHAPE_DEFAULTS = Object.freeze({
  floorDb: -60, overDb: 0, specLoHz: 20, specHiHz: 20000, specFloorDb: -100,
});

// The kept shape (from the last accepted frame that carried ids), or null.
let shape = null;
// The decoded frame, mutated in place; null before the first accepted frame.
let frame = null;
const counts = { seq: 0, rejects: 0 };

// The decoded envelopes and blocks, reallocated only when their sizes change.
const blocks = {
  scopeMin: new Float32Array(0),
  scopeMax: new Float32Array(0),
  spec: new Float32Array(0),
  cab: new Float32Array(0),
  fbMin: new Float32Array(0),
  fbMax: new Float32Array(0),
};

// A packed scope code as an amplitude; +-1e6 at full code.
export function fxScopeDecode(code, knee = DEFAULT_KNEE) {
  const x = code / 127;
  const ax = Math.abs(x);
  if (ax >= 1) return x > 0 ? 1e6 : -1e6;
  return (knee * x) / (1 - ax);
}

// A packed column value's min and max codes, -128..127 each.
export function fxScopeCodes(v) {
  const p = Math.trunc(v);
  return { min: (p & 255) - 128, max: ((p >> 8) & 255) - 128 };
}

function stringList(x, n) {
  return Array.isArray(x) && x.length === n && x.every((s) => typeof s === 'string') ? x.slice() : null;
}

function numberOr(x, fallback) {
  return isFiniteNumber(x) ? x : fallback;
}

function auxTable(x, n, ok) {
  if (!Array.isArray(x) || x.length !== n) return [];
  return x.map((row) => (Array.isArray(row) && row.length === 3 && row.every(ok) ? row.slice() : null));
}

// The shape a payload's keys describe, or null when its ids are not a list of n strings. A key
// of the wrong type reads its default.
export function readFxMeterShape(payload, n) {
  const ids = stringList(payload.ids, n);
  if (!ids) return null;
  const posParams = Array.isArray(payload.posParams) && payload.posParams.length === n
    ? payload.posParams.map((s) => (typeof s === 'string' ? s : ''))
    : [];
  const cabSpecs = Array.isArray(payload.cabSpecs)
    ? payload.cabSpecs.filter((row) => Array.isArray(row) && row.every(isFiniteNumber)).map((row) => row.slice())
    : [];
  return {
    ids,
    names: stringList(payload.names, n) || ids.slice(),
    posParams,
    floorDb: numberOr(payload.floorDb, SHAPE_DEFAULTS.floorDb),
    overDb: numberOr(payload.overDb, SHAPE_DEFAULTS.overDb),
    auxLabels: auxTable(payload.auxLabels, n, (s) => typeof s === 'string'),
    auxKinds: auxTable(payload.auxKinds, n, isFiniteNumber),
    specLoHz: numberOr(payload.specLoHz, SHAPE_DEFAULTS.specLoHz),
    specHiHz: numberOr(payload.specHiHz, SHAPE_DEFAULTS.specHiHz),
    specFloorDb: numberOr(payload.specFloorDb, SHAPE_DEFAULTS.specFloorDb),
    cabSpecs,
  };
}

// The layout the header describes, or null when the frame does not describe itself: a short
// header or stride, no slot, a negative count, or a length that does not add up.
export function fxMeterLayout(v) {
  const at = (i, fallback) => (i < v.length ? Math.trunc(v[i]) : fallback);
  const h = at(0, -1);
  const stride = at(1, -1);
  const n = at(2, -1);
  if (h < FX_METER_MIN_HEADER || stride < FX_METER_MIN_STRIDE || n < 1) return null;
  const bounds = h > 10 ? at(10, 0) : 0;
  const cols = h > 11 ? at(11, 0) : 0;
  const knee = h > 12 && v[12] > 0 ? v[12] : DEFAULT_KNEE;
  const specBands = h > 13 ? at(13, 0) : 0;
  const cabBands = h > 14 ? at(14, 0) : 0;
  const fbSignals = h > 17 ? at(17, 0) : 0;
  const parts = [h, n, stride, bounds, cols, specBands, cabBands, fbSignals];
  if (parts.some((c) => c < 0 || c > MAX_VALUES)) return null;
  const need = h + n * stride + bounds * cols + specBands + cabBands + fbSignals * cols;
  if (need !== v.length) return null;
  return { h, stride, n, bounds, cols, knee, specBands, cabBands, fbSignals };
}

function refuse() {
  counts.rejects += 1;
  return null;
}

function sized(name, length) {
  if (blocks[name].length !== length) blocks[name] = new Float32Array(length);
  return blocks[name];
}

function newSlot() {
  return {
    id: '', name: '', rail: null, position: 0, bypassed: false, inPair: false, outPair: false,
    inPeak: [0, 0], inRms: [0, 0], inHold: [0, 0], inOver: false,
    outPeak: [0, 0], outRms: [0, 0], outHold: [0, 0], outOver: false, aux: [0, 0, 0],
  };
}

function newFrame() {
  return {
    sampleRate: 0, windowSamples: 0, generation: 0, sleeping: true, enabled: true,
    headInDb: FX_METER_SILENT_DB, headOutDb: FX_METER_SILENT_DB, headKnown: false,
    fbInDb: FX_METER_SILENT_DB, fbOutDb: FX_METER_SILENT_DB, fbKnown: false, fbScopeSignals: 0,
    scopeBounds: 0, scopeCols: 0, specBands: 0, cabBands: 0, floorDb: -60, overDb: 0, slots: [],
  };
}

function pair(out, v, at) {
  out[0] = v[at];
  out[1] = v[at + 1];
}

function decodeSlot(slot, v, base, stride, i, kept) {
  slot.id = kept.ids[i];
  slot.name = kept.names[i];
  slot.rail = FX_METER_RAIL_BY_POS_PARAM[kept.posParams[i]] || null;
  slot.position = Math.trunc(v[base]);
  slot.bypassed = v[base + 1] >= 0.5;
  const stereo = Math.trunc(v[base + 2]);
  slot.inPair = (stereo & 1) !== 0;
  slot.outPair = (stereo & 2) !== 0;
  pair(slot.inPeak, v, base + 3);
  pair(slot.inRms, v, base + 5);
  pair(slot.inHold, v, base + 7);
  slot.inOver = v[base + 9] >= 0.5;
  pair(slot.outPeak, v, base + 10);
  pair(slot.outRms, v, base + 12);
  pair(slot.outHold, v, base + 14);
  slot.outOver = v[base + 16] >= 0.5;
  for (let a = 0; a < 3; a += 1) slot.aux[a] = stride >= 20 ? v[base + 17 + a] : 0;
}

function decodeScope(v, at, count, knee, min, max) {
  for (let i = 0; i < count; i += 1) {
    const c = fxScopeCodes(v[at + i]);
    min[i] = fxScopeDecode(c.min, knee);
    max[i] = fxScopeDecode(c.max, knee);
  }
}

// The one decoder. Returns the decoded frame, or null (counted) for a payload it refuses, in
// which case the previous frame stays.
export function adoptFxMeters(payload) {
  if (!isPlainObject(payload) || !Array.isArray(payload.frame) || payload.frame.length < 3) return refuse();
  const v = payload.frame;
  if (!v.every(isFiniteNumber)) return refuse();
  const lay = fxMeterLayout(v);
  if (!lay) return refuse();
  const kept = Array.isArray(payload.ids) ? readFxMeterShape(payload, lay.n) : shape;
  if (!kept || kept.ids.length !== lay.n) return refuse();

  // Accepted: from here on the frame is applied whole.
  const shapeChanged = kept !== shape;
  shape = kept;
  if (!frame) frame = newFrame();
  const f = frame;
  if (shapeChanged || f.slots.length !== lay.n) {
    while (f.slots.length < lay.n) f.slots.push(newSlot());
    f.slots.length = lay.n;
  }
  f.sampleRate = v[3];
  f.windowSamples = v[4];
  f.generation = v[5];
  f.sleeping = v[6] >= 0.5;
  f.enabled = v[7] >= 0.5;
  f.headKnown = lay.h > 9;
  f.headInDb = lay.h > 8 ? v[8] : FX_METER_SILENT_DB;
  f.headOutDb = lay.h > 9 ? v[9] : FX_METER_SILENT_DB;
  f.fbInDb = lay.h > 15 ? v[15] : FX_METER_SILENT_DB;
  f.fbOutDb = lay.h > 16 ? v[16] : FX_METER_SILENT_DB;
  f.fbKnown = lay.h > 17;
  f.fbScopeSignals = lay.fbSignals;
  f.scopeBounds = lay.bounds;
  f.scopeCols = lay.cols;
  f.specBands = lay.specBands;
  f.cabBands = lay.cabBands;
  f.floorDb = kept.floorDb;
  f.overDb = kept.overDb;
  for (let i = 0; i < lay.n; i += 1) decodeSlot(f.slots[i], v, lay.h + i * lay.stride, lay.stride, i, kept);

  let at = lay.h + lay.n * lay.stride;
  const scopeCount = lay.bounds * lay.cols;
  decodeScope(v, at, scopeCount, lay.knee, sized('scopeMin', scopeCount), sized('scopeMax', scopeCount));
  at += scopeCount;
  const spec = sized('spec', lay.specBands);
  for (let i = 0; i < lay.specBands; i += 1) spec[i] = v[at + i];
  at += lay.specBands;
  const cab = sized('cab', lay.cabBands);
  for (let i = 0; i < lay.cabBands; i += 1) cab[i] = v[at + i];
  at += lay.cabBands;
  const fbCount = lay.fbSignals * lay.cols;
  decodeScope(v, at, fbCount, lay.knee, sized('fbMin', fbCount), sized('fbMax', fbCount));

  counts.seq += 1;
  runHinge('fxMeterFrame', f);
  return f;
}

// The decoded frame, or null before the first accepted one.
export function fxMeterFrame() {
  return frame;
}

// The kept shape, or null before the first frame that carried ids.
export function fxMeterShape() {
  return shape;
}

// Accepted and refused frames.
export function fxMeterCounts() {
  return { seq: counts.seq, rejects: counts.rejects };
}

// The decoded envelopes: {scopeMin, scopeMax (boundary-major, bounds x cols), spec, cab,
// fbMin, fbMax (signal-major, signals x cols), bounds, cols, fbSignals}. The arrays are the
// decoder's own; read them, never keep or change them.
export function fxMeterBlocks() {
  return {
    scopeMin: blocks.scopeMin,
    scopeMax: blocks.scopeMax,
    spec: blocks.spec,
    cab: blocks.cab,
    fbMin: blocks.fbMin,
    fbMax: blocks.fbMax,
    bounds: frame ? frame.scopeBounds : 0,
    cols: frame ? frame.scopeCols : 0,
    fbSignals: frame ? frame.fbScopeSignals : 0,
  };
}

// Forgets every frame and the shape (tests only start from a clean decoder this way).
export function resetFxMeters() {
  shape = null;
  frame = null;
  counts.seq = 0;
  counts.rejects = 0;
}
