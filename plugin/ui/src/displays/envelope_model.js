// The envelope pictures' numbers: where each stage sits across the box, the shape of each
// segment under the envelope's personality (SNAP or ANALOG) and punch, the points the curve
// is drawn through, and the dot at the stage and progress the engine reports. Plain data in
// and out; the view paints it.
//
// The time knobs set each stage's share of the box by their knob position, not by seconds,
// so a 16 s attack and a 1 ms one both stay readable. The peak is always 1.

import { defsById, state } from '../registry/page_state.js';
import { knobNorm } from '../registry/value_scale.js';
import { modSnapshotState } from '../modulation/live_frames.js';

export const ENVELOPE_STAGE_NAMES = Object.freeze(['idle', 'attack', 'hold', 'decay', 'sustain', 'release']);
export const ENVELOPE_SUFFIXES = Object.freeze(['a', 'd', 's', 'r', 'personality', 'punch', 'hold']);

const envPrefix = (n) => (n === 1 ? 'env' : `env${n}`);

// Envelope n's parameter ids by suffix: {a, d, s, r, personality, punch, hold}.
export function envelopeIds(n) {
  const ids = {};
  for (const suffix of ENVELOPE_SUFFIXES) ids[suffix] = `${envPrefix(n)}_${suffix}`;
  return ids;
}

// All 21 ids the three pictures draw from.
export const ENVELOPE_PARAM_IDS = Object.freeze([1, 2, 3].flatMap((n) => Object.values(envelopeIds(n))));

export const ENVELOPE_SUSTAIN_WIDTH = 0.18;
const HOLD_BASE_WIDTH = 0.02;
const HOLD_KNOB_WIDTH = 0.08;
const TIME_BASE_WEIGHT = 0.03;
const TIME_KNOB_WEIGHT = 2.97;

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);

// How punch bends the shapes: a negative punch straightens the curves (up to a straight ramp
// at -0.5, then on toward an eased one), a positive punch hardens them.
export function envelopePunchWeights(punch) {
  const p = finite(punch) ? clamp(punch, -1, 1) : 0;
  const pStraighten = Math.max(0, -p);
  const pHarden = Math.max(0, p);
  return {
    pStraighten,
    pHarden,
    pRamp: Math.min(1, pStraighten / 0.5),
    pEase: Math.max(0, (pStraighten - 0.5) / 0.5),
  };
}

const E4 = Math.exp(-4);
const E18 = Math.exp(18);

// s(t, k): a normalised exponential rise, 0 at t = 0 and 1 at t = 1.
const expRise = (t, k) => (1 - Math.exp(-k * t)) / (1 - Math.exp(-k));

// The fall of decay and release as a fraction done, by personality.
export function envelopeEase(t, snap) {
  return snap ? 1 - (1 - t) ** 3 : (1 - Math.exp(-4 * t)) / (1 - E4);
}

// The attack's height at t (0..1 of the stage).
export function envelopeAttack(t, snap, weights) {
  const base = snap ? t : expRise(t, 3);
  if (weights.pStraighten === 0 && weights.pHarden === 0) return base;
  const fast = snap ? 1 - (1 - t) ** 4 : expRise(t, 18);
  const slow = snap ? t ** 4 : (Math.exp(18 * t) - 1) / (E18 - 1);
  return base + weights.pRamp * (t - base) + weights.pEase * (0.5 * t + 0.5 * slow - t)
    + weights.pHarden * (0.5 * t + 0.5 * fast - base);
}

const HARD_WEIGHT = 0.8785517801;
const HARD_TAIL = 0.1367049934;

// The hard decay's raw shape: a steep power of the exponential with a short tail.
function hardDecay(d, y) {
  const th = HARD_TAIL * y;
  const slow = th < 1 ? 1 - th ** 1.5 : 0;
  return HARD_WEIGHT * d ** 12 + (1 - HARD_WEIGHT) * slow;
}

const HARD_END = hardDecay(E4, 4);

// The remaining fraction of the decay's fall from 1 to the sustain level at t (0..1).
export function envelopeDecayRemain(t, snap, weights) {
  if (weights.pStraighten === 0 && weights.pHarden === 0) return 1 - envelopeEase(t, snap);
  if (snap) {
    const m = 1 - t;
    const m3 = m ** 3;
    return m3 + weights.pRamp * (m - m3) + weights.pEase * ((1 - t ** 1.5) - m)
      + weights.pHarden * (0.5358413 * m ** 20 + 0.4641587 * m * m - m3);
  }
  const D = Math.exp(-4 * t);
  const rc = (D - E4) / (1 - E4);
  const lin = 1 - (4 * t * 0.9) / Math.LN10;
  const ez = 1 - (4 * t * 0.404836) ** 1.5;
  const neg = Math.max(0, lin + weights.pEase * (ez - lin));
  const hardN = (hardDecay(D, 4 * t) - HARD_END) / (1 - HARD_END);
  return rc + weights.pRamp * (neg - rc) + weights.pHarden * (hardN - rc);
}

// The decay's height at t. Without punch it is written as the plain ease, so punch 0 draws
// the base shape exactly.
export function envelopeDecayHeight(t, snap, sustain, weights) {
  if (weights.pStraighten === 0 && weights.pHarden === 0) return 1 + (sustain - 1) * envelopeEase(t, snap);
  return sustain + (1 - sustain) * envelopeDecayRemain(t, snap, weights);
}

const ATTACK_STEPS = 12;
const DECAY_STEPS = 14;
const RELEASE_STEPS = 14;

// The picture of one envelope. settings: {attack, decay, release, hold (knob positions
// 0..1), sustain (0..1), punch (-1..1), snap (bool)}; live: {stage (0..5), progress (0..1),
// sounding} from the mod frame, or null without one.
// Returns {snap, sustain, punch, weights, segments {attack, hold, decay, sustain, release:
// [from, to]}, points [[x, y] ...] (x 0..1 across the box, y 0..1 of the peak), dot
// {stage, x, y, visible}}.
export function envelopeCurveModel(settings, live = null) {
  const snap = Boolean(settings.snap);
  const sustain = finite(settings.sustain) ? clamp(settings.sustain, 0, 1) : 0;
  const punch = finite(settings.punch) ? clamp(settings.punch, -1, 1) : 0;
  const weights = envelopePunchWeights(punch);
  const pos = (v) => (finite(v) ? clamp(v, 0, 1) : 0);

  const holdW = snap ? HOLD_BASE_WIDTH + HOLD_KNOB_WIDTH * pos(settings.hold) : 0;
  const timeBudget = 1 - ENVELOPE_SUSTAIN_WIDTH - holdW;
  const wa = TIME_BASE_WEIGHT + TIME_KNOB_WEIGHT * pos(settings.attack);
  const wd = TIME_BASE_WEIGHT + TIME_KNOB_WEIGHT * pos(settings.decay);
  const wr = TIME_BASE_WEIGHT + TIME_KNOB_WEIGHT * pos(settings.release);
  const total = wa + wd + wr;
  const attackEnd = (timeBudget * wa) / total;
  const holdEnd = attackEnd + holdW;
  const decayEnd = holdEnd + (timeBudget * wd) / total;
  const sustainEnd = decayEnd + ENVELOPE_SUSTAIN_WIDTH;
  const releaseEnd = Math.min(1, sustainEnd + (timeBudget * wr) / total);
  const segments = {
    attack: [0, attackEnd],
    hold: [attackEnd, holdEnd],
    decay: [holdEnd, decayEnd],
    sustain: [decayEnd, sustainEnd],
    release: [sustainEnd, releaseEnd],
  };
  const at = (seg, t) => seg[0] + (seg[1] - seg[0]) * t;
  const attackY = (t) => envelopeAttack(t, snap, weights);
  const decayY = (t) => envelopeDecayHeight(t, snap, sustain, weights);
  const releaseY = (t) => sustain * (1 - envelopeEase(t, snap));

  const points = [];
  for (let i = 0; i <= ATTACK_STEPS; i += 1) points.push([at(segments.attack, i / ATTACK_STEPS), attackY(i / ATTACK_STEPS)]);
  if (holdW > 0) points.push([holdEnd, 1]);
  for (let i = 1; i <= DECAY_STEPS; i += 1) points.push([at(segments.decay, i / DECAY_STEPS), decayY(i / DECAY_STEPS)]);
  points.push([sustainEnd, sustain]);
  for (let i = 1; i <= RELEASE_STEPS; i += 1) {
    points.push([at(segments.release, i / RELEASE_STEPS), releaseY(i / RELEASE_STEPS)]);
  }

  const stageIndex = live && finite(live.stage) ? clamp(Math.round(live.stage), 0, ENVELOPE_STAGE_NAMES.length - 1) : 0;
  const p = live && finite(live.progress) ? clamp(live.progress, 0, 1) : 0;
  const stage = ENVELOPE_STAGE_NAMES[stageIndex];
  let dot = [0, 0];
  if (stage === 'attack') dot = [at(segments.attack, p), attackY(p)];
  else if (stage === 'hold') dot = [at(segments.hold, p), 1];
  else if (stage === 'decay') dot = [at(segments.decay, p), decayY(p)];
  else if (stage === 'sustain') dot = [at(segments.sustain, 0.5), sustain];
  else if (stage === 'release') dot = [at(segments.release, p), releaseY(p)];
  return {
    snap,
    sustain,
    punch,
    weights,
    segments,
    points,
    dot: { stage, x: dot[0], y: dot[1], visible: Boolean(live && live.sounding) && stage !== 'idle' },
  };
}

// A knob position of a parameter on the page: 0 for an unknown id or a value that is
// missing or not finite, else the taper's position held to 0..1.
export function knobPosition(id) {
  const d = defsById.get(id);
  const v = state.values[id];
  if (!d || !finite(v)) return 0;
  const t = knobNorm(d, v);
  return finite(t) ? clamp(t, 0, 1) : 0;
}

// A plain value on the page, or `fallback` when it is missing or not finite.
export function pageValue(id, fallback = 0) {
  const v = state.values[id];
  return finite(v) ? v : fallback;
}

// Envelope n's settings from the page's values.
export function envelopeSettings(n) {
  const ids = envelopeIds(n);
  return {
    attack: knobPosition(ids.a),
    decay: knobPosition(ids.d),
    release: knobPosition(ids.r),
    hold: knobPosition(ids.hold),
    sustain: pageValue(ids.s),
    punch: pageValue(ids.punch),
    snap: Math.round(pageValue(ids.personality)) === 1,
  };
}

// Envelope n's live stage from the mod frame, or null without one.
export function envelopeLive(n) {
  const frame = modSnapshotState().frame;
  const env = frame ? frame.envelopes[n - 1] : null;
  return env ? { stage: env.stage, progress: env.progress, sounding: frame.sounding } : null;
}

// Envelope n's picture as the page's values and the last mod frame give it.
export function envelopeOneModel(n) {
  return envelopeCurveModel(envelopeSettings(n), envelopeLive(n));
}

// The label the picture's canvas carries.
export function envelopeLabel(n, model) {
  return `Envelope ${n}: ${model.snap ? 'Snap' : 'Analog'} shape; live stage ${model.dot.stage}`;
}
