// The oscillator pictures' numbers: one cycle of each oscillator's waveform as the page's
// values set it, with the live pulse width the mod frame reports. The virtual-analog shapes
// are drawn from their formulas (the saw with the pulse-width mix the engine adds to it);
// the wavetable model draws its table's spectrum (wavetable_model.js).

import { MOD_DESTINATIONS } from '../data/mod_destinations.js';
import { modSnapshotState } from '../modulation/live_frames.js';
import { pageValue } from './envelope_model.js';
import { wtCurvePoints, wtCurveValue } from './wavetable_model.js';

export const WAVE_MODEL_WAVETABLE = 1;
export const VA_WAVE_NAMES = Object.freeze(['SIN', 'TRI', 'SAW', 'PLS']);
const [SIN, TRI, SAW, PLS] = VA_WAVE_NAMES.keys();
const PLS_TABLE = 1; // the wavetable's pulse, drawn at its width

export const WAVE_SUFFIXES = Object.freeze(['model', 'wt_wave', 'wave', 'pw', 'pw_depth', 'pw_mode', 'pw_dc']);

// Oscillator n's picture ids by suffix.
export function waveIds(n) {
  const ids = {};
  for (const suffix of WAVE_SUFFIXES) ids[suffix] = `osc${n}_${suffix}`;
  return ids;
}

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));
const finite = (v) => typeof v === 'number' && Number.isFinite(v);
const wrap = (t) => t - Math.floor(t);

// The destination index of oscillator n's pulse width ("Osc 1 PW" .. "Osc 4 PW").
function pwDestination(n) {
  return MOD_DESTINATIONS.indexOf(`Osc ${n} PW`);
}

// Oscillator n's shape: {model, wtWave, wave, pw, pwDepth, pwMode, pwDc}, pw being the knob
// (0.5 when unset) plus the mod frame's amount on the oscillator's pulse width.
export function waveCurveShape(n) {
  const ids = waveIds(n);
  const frame = modSnapshotState().frame;
  const dest = pwDestination(n);
  const amount = frame && dest >= 0 && finite(frame.amount[dest]) ? frame.amount[dest] : 0;
  return {
    model: Math.round(pageValue(ids.model)),
    wtWave: Math.round(pageValue(ids.wt_wave)),
    wave: Math.round(pageValue(ids.wave)),
    pw: pageValue(ids.pw, 0.5) + amount,
    pwDepth: pageValue(ids.pw_depth),
    pwMode: Math.round(pageValue(ids.pw_mode)),
    pwDc: pageValue(ids.pw_dc),
  };
}

const saw = (p) => 1 - 2 * p;

// The universal pulse-width mix on the saw, drawn as the vertical inverse of the engine's
// rising saw: the saw with a copy shifted by the width taken away (mode 0, DIFF) or added
// (mode 1, SUM) at the depth, less the DC term the engine removes in DIFF mode, normalised
// by the mix's peak.
function sawWithWidth(t, pw, depth, pwMode, pwDc) {
  const sign = pwMode === 0 ? -1 : 1;
  const tOff = wrap(t - pw + 1);
  const dc = clamp(finite(pwDc) ? pwDc : 0, 0, 1);
  const dcOn = dc !== 0 && sign < 0;
  const engineDc = dcOn ? dc * sign * depth * (2 * pw - 1) : 0;
  let peak;
  if (dcOn) {
    const a = sign * depth;
    const edge = a * (1 - 2 * pw) + engineDc;
    const mid = 2 * pw - 1 + engineDc;
    peak = Math.max(Math.abs(-1 + edge), Math.abs(1 + edge), Math.abs(mid + a), Math.abs(mid - a));
  } else {
    peak = 1 + depth * (2 * Math.max(pw, 1 - pw) - 1);
  }
  return (saw(t) + sign * depth * saw(tOff) - engineDc) / Math.max(1, peak);
}

// The waveform's value at phase t (0..1) for a shape of `waveCurveShape`.
export function waveCurveValue(t, shape) {
  if (shape.model === WAVE_MODEL_WAVETABLE) return wtCurveValue(t, shape.wtWave, shape.pw);
  const pw = clamp(finite(shape.pw) ? shape.pw : 0.5, 0.05, 0.95);
  const depth = clamp(finite(shape.pwDepth) ? shape.pwDepth : 0, 0, 1);
  const p = t;
  switch (shape.wave) {
    case SIN:
      return Math.sin(2 * Math.PI * p);
    case TRI:
      return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
    case PLS:
      return p < pw ? 1 : -1;
    case SAW:
    default:
      return depth > 0 ? sawWithWidth(p, pw, depth, Math.round(shape.pwMode), shape.pwDc) : saw(p);
  }
}

// The values a picture draws at t = i / segments, i = 0..segments.
export function waveCurvePoints(shape, segments) {
  if (shape.model === WAVE_MODEL_WAVETABLE) return wtCurvePoints(shape.wtWave, shape.pw, segments);
  const out = new Float64Array(segments + 1);
  for (let i = 0; i <= segments; i += 1) out[i] = waveCurveValue(i / segments, shape);
  return out;
}

// What the drawn waveform depends on: the width only where the shape shows it (the pulse,
// the saw's pulse-width mix, the wavetable pulse), the mix's settings only while it is on.
// Two shapes with the same key draw the same picture.
export function waveCurveKey(shape) {
  const pw = clamp(finite(shape.pw) ? shape.pw : 0.5, 0.05, 0.95);
  if (shape.model === WAVE_MODEL_WAVETABLE) return shape.wtWave === PLS_TABLE ? `wt:1:${pw}` : `wt:${shape.wtWave}`;
  const depth = clamp(finite(shape.pwDepth) ? shape.pwDepth : 0, 0, 1);
  if (shape.wave === PLS) return `va:${PLS}:${pw}`;
  if (shape.wave === SIN || shape.wave === TRI || depth === 0) return `va:${shape.wave}`;
  return `va:${shape.wave}:${pw}:${depth}:${Math.round(shape.pwMode)}:${shape.pwDc}`;
}
