// The tone picture: how long the tail rings across frequency, as a multiplier of the decay
// time on a log-frequency axis. The bass and treble decay multipliers meet at the crossover
// (a smooth logistic blend an octave or so wide), the tone control tilts them against each
// other, and the band outside the low and high cuts is shaded. The vertical scale comes from
// the registry's ranges with the whole tilt allowed for, so no setting can draw outside the
// box.

import { fxRange, fxValue } from './fx_params.js';
import { fixed } from './fx_text.js';

export const VELM_TONE_IDS = Object.freeze({
  tone: 'plate_velm_tone',
  bass: 'plate_velm_bass_decay',
  treble: 'plate_velm_treble_decay',
  crossover: 'plate_velm_crossover',
  lowCut: 'plate_velm_low_cut',
  highCut: 'plate_velm_high_cut',
});
export const VELM_F_MIN = 20;
export const VELM_F_MAX = 20000;
// The tone control's tilt: 2^(tone x 0.45) on the treble, its inverse on the bass.
const TILT_PER_UNIT = 0.45;
const POINTS = 96;
const GUIDES_HZ = Object.freeze([100, 1000, 10000]);

const clampHz = (f) => Math.min(VELM_F_MAX, Math.max(VELM_F_MIN, Number.isFinite(f) ? f : VELM_F_MIN));

// {tone, tilt, low, high (multipliers), crossover, lowCut, highCut (Hz), logMin, logMax (the
// vertical scale, log2 of a multiplier)}.
export function velmToneModel() {
  const id = VELM_TONE_IDS;
  const tone = fxValue(id.tone);
  const tilt = 2 ** (tone * TILT_PER_UNIT);
  const bass = fxRange(id.bass);
  const treble = fxRange(id.treble);
  const toneRange = fxRange(id.tone);
  const tiltMax = 2 ** (TILT_PER_UNIT * Math.max(Math.abs(toneRange.min), Math.abs(toneRange.max)));
  // The scale spans both multipliers' ranges with the whole tilt either way; a range reaching
  // down to 0 (no logarithm) starts at the smallest positive multiplier the other allows.
  const lowest = Math.min(...[bass.min, treble.min].filter((v) => v > 0), 1);
  const highest = Math.max(bass.max, treble.max, 1);
  return {
    tone,
    tilt,
    low: bass.min > 0 ? fxValue(id.bass) / tilt : 0,
    high: fxValue(id.treble) * tilt,
    crossover: clampHz(fxValue(id.crossover)),
    lowCut: clampHz(fxValue(id.lowCut)),
    highCut: clampHz(fxValue(id.highCut)),
    logMin: Math.log2(lowest / tiltMax),
    logMax: Math.log2(highest * tiltMax),
  };
}

// The multiplier at frequency f.
export function velmToneAt(m, f) {
  const blend = 1 / (1 + Math.exp(-5 * Math.log2(f / m.crossover)));
  return m.low + (m.high - m.low) * blend;
}

// The curve's points on a box w x h with `pad` above and below: [[x, y] ...], 96 of them,
// each y kept inside the box.
export function velmToneCurve(m, w, h, pad) {
  const span = m.logMax - m.logMin;
  const out = [];
  for (let i = 0; i < POINTS; i += 1) {
    const f = VELM_F_MIN * (VELM_F_MAX / VELM_F_MIN) ** (i / (POINTS - 1));
    const mult = velmToneAt(m, f);
    const t = mult > 0 && span > 0 ? (Math.log2(mult) - m.logMin) / span : 0;
    out.push([(i / (POINTS - 1)) * w, h - pad - Math.min(1, Math.max(0, t)) * (h - 2 * pad)]);
  }
  return out;
}

// {state, label, title}.
export function velmToneWords(m) {
  const low = fixed(m.low, 2);
  const high = fixed(m.high, 2);
  const xo = fixed(Math.round(m.crossover), 0);
  const lo = fixed(Math.round(m.lowCut), 0);
  const hi = fixed(Math.round(m.highCut), 0);
  return {
    state: 'live',
    label: `Velm decay profile: low ${low} times, high ${high} times, crossover ${xo} hertz, band ${lo} to ${hi} hertz`,
    title: `Decay against frequency\nlow ${low}x   high ${high}x   crossover ${xo} Hz\nband ${lo} Hz – ${hi} Hz`,
  };
}

export function drawVelmTone(p) {
  const { g, w, h, dpr, palette, model: m } = p;
  const pad = 4 * dpr;
  const xOf = (f) => (Math.log(clampHz(f) / VELM_F_MIN) / Math.log(VELM_F_MAX / VELM_F_MIN)) * w;
  const span = m.logMax - m.logMin;
  g.save();
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.strokeStyle = palette.line;
  g.globalAlpha = 0.35;
  g.beginPath();
  for (const f of GUIDES_HZ) {
    g.moveTo(xOf(f), 0);
    g.lineTo(xOf(f), h);
  }
  g.stroke();
  if (span > 0) {
    const unity = h - pad - ((0 - m.logMin) / span) * (h - 2 * pad);
    g.globalAlpha = 0.5;
    g.beginPath();
    g.moveTo(0, unity);
    g.lineTo(w, unity);
    g.stroke();
  }
  g.globalAlpha = 0.42;
  g.fillStyle = palette.line;
  g.fillRect(0, 0, xOf(m.lowCut), h);
  g.fillRect(xOf(m.highCut), 0, w - xOf(m.highCut), h);
  g.globalAlpha = 0.7;
  g.strokeStyle = palette.muted;
  g.setLineDash([2 * dpr, 3 * dpr]);
  g.beginPath();
  g.moveTo(xOf(m.crossover), 0);
  g.lineTo(xOf(m.crossover), h);
  g.stroke();
  g.setLineDash([]);
  g.globalAlpha = 1;
  g.strokeStyle = palette.wet;
  g.lineWidth = Math.max(1, 1.6 * dpr);
  g.lineJoin = 'round';
  g.beginPath();
  velmToneCurve(m, w, h, pad).forEach(([x, y], i) => (i === 0 ? g.moveTo(x, y) : g.lineTo(x, y)));
  g.stroke();
  g.restore();
  return velmToneWords(m);
}
