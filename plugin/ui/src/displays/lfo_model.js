// The LFO pictures' numbers: each LFO's shape over one cycle, softened by its smooth and
// analog settings, and the dot at the phase and value the mod frame reports. The random and
// chaotic shapes cannot be drawn from a phase: their curves are fixed representatives, and
// the dot, which is the engine's own output, carries the truth.

import { lfoId } from '../data/param_ids.js';
import { MOD_SOURCES } from '../registry/page_state.js';
import { modSnapshotState } from '../modulation/live_frames.js';
import { pageValue } from './envelope_model.js';

export const LFO_SHAPE_NAMES = Object.freeze([
  'SINE', 'TRI', 'SAW UP', 'SAW DN', 'SQUARE', 'RANDOM', 'DRUNK', 'LORENZ', 'ROSSLER',
]);
const [SINE, TRI, SAW_UP, SAW_DN, SQUARE, RANDOM, DRUNK, LORENZ] = LFO_SHAPE_NAMES.keys();
export const LFO_PICTURE_SUFFIXES = Object.freeze(['shape', 'smooth', 'analog']);

const TWO_PI = 2 * Math.PI;
const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

// The shape's value at t (any real; the phase is t mod 1).
export function lfoCurveValue(t, shape) {
  const p = t - Math.floor(t);
  switch (shape) {
    case SINE:
      return Math.sin(TWO_PI * p);
    case TRI:
      return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case SAW_UP:
      return 2 * p - 1;
    case SAW_DN:
      return 1 - 2 * p;
    case SQUARE:
      return p < 0.5 ? 1 : -1;
    case RANDOM: // a fixed representative of eight held steps
      return 0.82 * Math.sin((Math.floor(8 * p) + 1) * 12.9898);
    case DRUNK:
      return 0.65 * Math.sin(TWO_PI * p) + 0.25 * Math.sin(6 * Math.PI * p + 0.7);
    case LORENZ:
      return 0.62 * Math.sin(TWO_PI * p + 0.4) + 0.28 * Math.sin(10 * Math.PI * p);
    default: // ROSSLER
      return 0.58 * Math.sin(TWO_PI * p) + 0.32 * Math.cos(8 * Math.PI * p + 0.9);
  }
}

const NEIGHBOUR = 0.018;
const ANALOG_BLUR = 0.55;

// The drawn value at t: smooth blends toward the smoothed shape (RANDOM's smoothed form is
// the drunk walk), analog blurs it with its neighbours.
export function lfoPictureValue(t, { shape, smooth, analog }) {
  const raw = lfoCurveValue(t, shape);
  const target = shape === RANDOM ? lfoCurveValue(t, DRUNK) : raw;
  const softened = (1 - smooth) * raw + smooth * target;
  const neighbour = (lfoCurveValue(t - NEIGHBOUR, shape) + softened + lfoCurveValue(t + NEIGHBOUR, shape)) / 3;
  return (1 - ANALOG_BLUR * analog) * softened + ANALOG_BLUR * analog * neighbour;
}

// The source index of "LFO n" in the ready payload's source list.
function lfoSource(n) {
  return MOD_SOURCES.indexOf(`LFO ${n}`);
}

// LFO n's picture: {shape, smooth, analog (0..1), phase, output, active}; active while a mod
// frame exists and its voice sounds.
export function lfoCurveState(n) {
  const frame = modSnapshotState().frame;
  const src = lfoSource(n);
  const lfo = frame ? frame.lfos[n - 1] : null;
  const output = frame && src >= 0 ? frame.sources[src] : 0;
  return {
    shape: Math.round(pageValue(lfoId(n, 'shape'))),
    smooth: clamp(pageValue(lfoId(n, 'smooth')), 0, 1),
    analog: clamp(pageValue(lfoId(n, 'analog')), 0, 1),
    phase: lfo ? lfo.phase : 0,
    output: Number.isFinite(output) ? output : 0,
    active: Boolean(frame && frame.sounding),
  };
}
