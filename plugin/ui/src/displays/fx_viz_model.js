// The numbers the effect pictures are drawn from, and when a picture needs drawing again.
//
// Each accepted meter frame updates one level record per effect rail (mutated in place) and
// the feedback return's record, and says which pictures changed enough to be queued: a live
// slot every frame, otherwise only on a change of bypass or sleep, or when the output moves
// to another 1 dB bucket or its over flag changes, so a quiet picture driven by its knobs is
// not repainted thirty times a second.
//
// `fxVizModel` builds a picture's base model from its rail's record; each kind adds its own
// fields through the dispatch table "fxVizFields" (argument: the base model, which the step
// extends in place and may mark hot), and the state is chosen once for all kinds from the
// table FX_VIZ_STATES: bypassed, unmeasured, asleep, hot, live, quiet, in that order.

import { callStep } from '../util/hinge.js';
import { FX_VIZ_KINDS } from '../data/fx_viz_params.js';
import { FX_METER_RAIL_BY_POS_PARAM, FX_METER_SILENT_DB, fxMeterShape } from './fx_meter_frame.js';

// A clip fraction lights a picture's hot state above FX_CLIP_ON and releases it at or below
// FX_CLIP_OFF.
export const FX_CLIP_ON = 0.02;
export const FX_CLIP_OFF = 0.012;
// The tape picture's output-level history: a ring of this many columns.
export const FX_TAPE_COLS = 120;
// The signal strip's height in CSS pixels.
export const FX_STRIP_H = 5;

// The picture kinds that are effect rails (the meter frame's rails); "cabroom" reads the
// cabinet's record, "fbsat" the feedback return.
const RAIL_KINDS = new Set(FX_VIZ_KINDS.filter((k) => Object.values(FX_METER_RAIL_BY_POS_PARAM).includes(k)));

function newLevel() {
  return {
    known: false, idle: false, bypassed: false, inDb: FX_METER_SILENT_DB, outDb: FX_METER_SILENT_DB,
    inOver: false, outOver: false, pos: 0, slot: -1,
    inRmsDb: FX_METER_SILENT_DB, outRmsDb: FX_METER_SILENT_DB, aux: [0, 0, 0],
    // What the last frame left, for the comparison that decides a redraw.
    was: { known: false, bypassed: false, idle: false, bucket: 0, over: false },
  };
}

// Rail -> its slot's measurement record.
export const fxVizLevels = new Map([...RAIL_KINDS].map((rail) => [rail, newLevel()]));
// The feedback return.
export const fbVizLevel = {
  known: false, idle: false, inDb: FX_METER_SILENT_DB, outDb: FX_METER_SILENT_DB,
  was: { known: false, idle: false, bucket: 0, squash: 0 },
};
// The tape's output-level history: head is the next column written, count the columns filled.
export const fxTapeHistory = { values: new Float32Array(FX_TAPE_COLS), head: 0, count: 0 };

const louder = (p) => (p[0] >= p[1] ? p[0] : p[1]);

// Notes every effect rail's record from a decoded frame and calls queue(kind) for each picture
// that needs drawing again; `built(kind)` says whether that picture is on the page.
export function noteFxVizMeters(frame, queue, built) {
  const idle = frame.sleeping || !frame.enabled;
  for (let i = 0; i < frame.slots.length; i += 1) {
    const s = frame.slots[i];
    const lvl = s.rail ? fxVizLevels.get(s.rail) : undefined;
    if (!lvl) continue;
    const first = !lvl.known;
    lvl.known = true;
    lvl.idle = idle;
    lvl.bypassed = s.bypassed;
    lvl.pos = s.position;
    lvl.slot = i;
    lvl.inDb = louder(s.inPeak);
    lvl.outDb = louder(s.outPeak);
    lvl.inRmsDb = louder(s.inRms);
    lvl.outRmsDb = louder(s.outRms);
    lvl.inOver = s.inOver;
    lvl.outOver = s.outOver;
    for (let a = 0; a < 3; a += 1) lvl.aux[a] = s.aux[a];
    const bucket = Math.round(lvl.outDb);
    const w = lvl.was;
    const stateMoved = first || w.bypassed !== lvl.bypassed || w.idle !== idle;
    const levelMoved = !lvl.bypassed && (w.bucket !== bucket || w.over !== lvl.outOver);
    const live = !idle && !lvl.bypassed;
    w.known = true;
    w.bypassed = lvl.bypassed;
    w.idle = idle;
    w.bucket = bucket;
    w.over = lvl.outOver;
    if (built(s.rail) && (live || stateMoved || levelMoved)) queue(s.rail);
    if (s.rail === 'cab' && built('cabroom') && stateMoved) queue('cabroom');
    if (s.rail === 'tape') {
      fxTapeHistory.values[fxTapeHistory.head] = lvl.outDb;
      fxTapeHistory.head = (fxTapeHistory.head + 1) % FX_TAPE_COLS;
      fxTapeHistory.count = Math.min(FX_TAPE_COLS, fxTapeHistory.count + 1);
    }
  }
}

// Notes the feedback return and queues "fbsat" when it changed enough (see above).
export function noteFbVizMeters(frame, queue, built) {
  const f = fbVizLevel;
  f.known = frame.fbKnown;
  f.idle = frame.sleeping || !frame.enabled;
  f.inDb = frame.fbInDb;
  f.outDb = frame.fbOutDb;
  const bucket = Math.round(f.outDb);
  const squash = Math.round(Math.max(0, f.inDb - f.outDb));
  const w = f.was;
  const live = f.known && !f.idle && f.outDb > FX_METER_SILENT_DB;
  const moved = w.known !== f.known || w.idle !== f.idle || w.bucket !== bucket || w.squash !== squash;
  w.known = f.known;
  w.idle = f.idle;
  w.bucket = bucket;
  w.squash = squash;
  if (built('fbsat') && (live || moved)) queue('fbsat');
}

// The hot latches, one per kind: an unlit latch lights when `lights(value)` holds, a lit one
// stays lit while `holds(value)` does; a picture not measured (or a value that is not a
// number) clears it. Reading the same value twice gives the same answer, so a read-back of
// the model does not move it.
const hotLatch = new Map();

export function fxHotLatch(kind, value, known, lights, holds) {
  if (!known || !Number.isFinite(value)) {
    hotLatch.set(kind, false);
    return false;
  }
  const lit = hotLatch.get(kind) ? holds(value) : lights(value);
  hotLatch.set(kind, lit);
  return lit;
}

// The clip latch: lit above FX_CLIP_ON, held while above FX_CLIP_OFF.
export function fxClipHot(kind, clip, known) {
  return fxHotLatch(kind, clip, known, (c) => c > FX_CLIP_ON, (c) => c > FX_CLIP_OFF);
}

// v clamped to lo..hi; a value that is not a finite number reads lo.
export function fxClamp(v, lo, hi) {
  return Number.isFinite(v) ? Math.min(Math.max(v, lo), hi) : lo;
}

// The model's aux value i once a frame has carried the slot and the value is a finite
// number, else `unknown`.
export function fxAux(model, i, unknown) {
  const v = model.known ? model.aux[i] : undefined;
  return Number.isFinite(v) ? v : unknown;
}

// The six drawn states in the order they are chosen: the first whose test holds.
export const FX_VIZ_STATES = Object.freeze([
  ['bypassed', (m) => m.bypassed],
  ['unmeasured', (m) => !m.known],
  ['asleep', (m) => m.idle],
  ['hot', (m) => m.hot],
  ['live', (m) => m.signal],
  ['quiet', () => true],
]);

// How each state is drawn: the shape colour's palette role, whether the overlay (moving parts,
// caption, backdrop) shows, and the signal strip ("none", "groove": an empty groove, "fill":
// the groove filled to the output level).
export const FX_VIZ_LOOK = Object.freeze({
  unmeasured: Object.freeze({ shape: 'line', overlay: false, strip: 'none' }),
  asleep: Object.freeze({ shape: 'muted', overlay: false, strip: 'groove' }),
  bypassed: Object.freeze({ shape: 'muted', overlay: false, strip: 'none' }),
  quiet: Object.freeze({ shape: 'fx', overlay: true, strip: 'groove' }),
  live: Object.freeze({ shape: 'fx', overlay: true, strip: 'fill' }),
  hot: Object.freeze({ shape: 'hot', overlay: true, strip: 'fill' }),
});

// Sets model.signal and model.state (once for every kind).
export function fxVizFinishState(model) {
  model.signal = Boolean(model.known) && model.outDb > FX_METER_SILENT_DB;
  model.state = FX_VIZ_STATES.find(([, holds]) => holds(model))[0];
  return model;
}

function baseFromFeedback(kind) {
  const f = fbVizLevel;
  return {
    kind, known: f.known, bypassed: false, idle: f.idle, inDb: f.inDb, outDb: f.outDb, outOver: false,
    aux: [0, 0, 0], auxLabels: [], inBoundary: -1, outBoundary: -1,
    inRmsDb: FX_METER_SILENT_DB, outRmsDb: FX_METER_SILENT_DB, hot: false,
  };
}

function baseFromRail(kind, lvl) {
  const shape = fxMeterShape();
  const labels = shape && lvl.slot >= 0 && shape.auxLabels[lvl.slot] ? shape.auxLabels[lvl.slot].slice() : [];
  return {
    kind, known: lvl.known, bypassed: lvl.bypassed, idle: lvl.idle, inDb: lvl.inDb, outDb: lvl.outDb,
    outOver: lvl.outOver, aux: lvl.aux.slice(), auxLabels: labels,
    inBoundary: lvl.pos, outBoundary: lvl.pos + 1, inRmsDb: lvl.inRmsDb, outRmsDb: lvl.outRmsDb, hot: lvl.outOver,
  };
}

// The model a picture is drawn from, or null for a kind that is not a picture.
export function fxVizModel(kind) {
  if (!FX_VIZ_KINDS.includes(kind)) return null;
  const rail = kind === 'cabroom' ? 'cab' : kind;
  const base = kind === 'fbsat' ? baseFromFeedback(kind) : baseFromRail(kind, fxVizLevels.get(rail));
  callStep('fxVizFields', kind, base);
  return fxVizFinishState(base);
}

// Forgets every record, latch and the history (tests start from a clean page this way).
export function resetFxVizLevels() {
  for (const lvl of fxVizLevels.values()) Object.assign(lvl, newLevel());
  Object.assign(fbVizLevel, { known: false, idle: false, inDb: FX_METER_SILENT_DB, outDb: FX_METER_SILENT_DB });
  Object.assign(fbVizLevel.was, { known: false, idle: false, bucket: 0, squash: 0 });
  hotLatch.clear();
  fxTapeHistory.values.fill(0);
  fxTapeHistory.head = 0;
  fxTapeHistory.count = 0;
}
