// The motion picture: the path the reverb's modulation traces over one cycle, a Lissajous-like
// orbit whose irregular part grows with the randomness and whose size is the depth, and a bar
// along the foot for the rate. A dot runs along the path at the rate: the engine publishes no
// modulator phase, so the dot follows the page's clock (a decoration, not a measurement) and
// the display loop redraws it on every frame while the depth moves it.

import { fxRange, fxValue } from './fx_params.js';
import { fixed } from './fx_text.js';

export const VELM_MOTION_IDS = Object.freeze({
  depth: 'plate_velm_mod_depth',
  rate: 'plate_velm_mod_rate',
  randomness: 'plate_velm_randomness',
});
const POINTS = 145;
const TWO_PI = 2 * Math.PI;

// {depth, rate (Hz), randomness, rateRange}.
export function velmMotionModel() {
  const id = VELM_MOTION_IDS;
  return {
    depth: fxValue(id.depth),
    rate: fxValue(id.rate),
    randomness: fxValue(id.randomness),
    rateRange: fxRange(id.rate),
  };
}

// The path's unit point at `phase` for randomness r: {x, y}, each within about -1..1.
export function velmMotionPoint(phase, r) {
  const ix = 0.55 * Math.sin(2.31 * phase + 0.8) + 0.22 * Math.sin(4.73 * phase + 2.1);
  const iy = 0.5 * Math.sin(1.71 * phase + 2.6) + 0.24 * Math.sin(3.87 * phase + 0.2);
  return {
    x: Math.sin(phase) * (1 - 0.28 * r) + ix * r,
    y: 0.56 * Math.sin(2 * phase + 0.62) * (1 - 0.22 * r) + iy * r,
  };
}

// The dot's phase at page time `seconds` (0..2 pi).
export function velmMotionPhase(seconds, rate) {
  const turns = seconds * rate;
  const phase = (turns - Math.floor(turns)) * TWO_PI;
  return Number.isFinite(phase) ? phase : 0;
}

// The rate's place on its range, logarithmic (0 when the range starts at or below 0).
export function velmRateShare(m) {
  const { min, max } = m.rateRange;
  if (!(min > 0) || !(max > min)) return 0;
  return Math.min(1, Math.max(0, Math.log(m.rate / min) / Math.log(max / min)));
}

// {state, label, title}.
export function velmMotionWords(m) {
  const depth = fixed(m.depth, 2);
  const rnd = fixed(m.randomness, 2);
  const rate = fixed(m.rate, 2);
  const period = fixed(m.rate > 0 ? 1 / m.rate : 0, 1);
  return {
    state: m.depth > 0 ? 'live' : 'idle',
    label: `Velm modulation path: depth ${depth}, randomness ${rnd}, rate ${rate} hertz`,
    title: `Modulation path over one cycle\ndepth ${depth}   randomness ${rnd}\nrate ${rate} Hz   ${period} s cycle`,
  };
}

// Draws the picture; `seconds` is the page's clock. The words carry the dot drawn ({x, y,
// phase}, or null).
export function drawVelmMotion(p, seconds = performance.now() / 1000) {
  const { g, w, h, dpr, palette, model: m } = p;
  const field = Math.max(1, h - 4 * dpr);
  const at = (phase) => {
    const u = velmMotionPoint(phase, m.randomness);
    return [w / 2 + 0.43 * w * u.x * m.depth, h / 2 + 0.37 * field * u.y * m.depth];
  };
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.globalAlpha = 0.3;
  g.beginPath();
  for (let i = 1; i <= 5; i += 1) {
    g.moveTo((i * w) / 6, 0);
    g.lineTo((i * w) / 6, h);
  }
  g.moveTo(0, h / 2);
  g.lineTo(w, h / 2);
  g.stroke();

  const grad = g.createLinearGradient(0, 0, w, 0);
  grad.addColorStop(0, palette.wet);
  grad.addColorStop(1, palette.shim);
  g.globalAlpha = 0.85;
  g.strokeStyle = grad;
  g.lineWidth = Math.max(1, 1.3 * dpr);
  g.lineJoin = 'round';
  g.beginPath();
  for (let i = 0; i < POINTS; i += 1) {
    const [x, y] = at((i / (POINTS - 1)) * TWO_PI);
    if (i === 0) g.moveTo(x, y);
    else g.lineTo(x, y);
  }
  g.stroke();

  let dot = null;
  if (m.depth > 0) {
    const phase = velmMotionPhase(seconds, m.rate);
    const [x, y] = at(phase);
    dot = { x, y, phase };
    g.globalAlpha = 1;
    g.fillStyle = palette.wet;
    g.shadowColor = palette.wet;
    g.shadowBlur = 6;
    g.beginPath();
    g.arc(x, y, 2.5 * dpr, 0, TWO_PI);
    g.fill();
    g.shadowBlur = 0;
  }

  const barH = 2 * dpr;
  g.globalAlpha = 1;
  g.fillStyle = palette.line;
  g.fillRect(0, h - barH, w, barH);
  g.globalAlpha = 0.7;
  g.fillStyle = palette.shim;
  g.fillRect(0, h - barH, velmRateShare(m) * w, barH);
  g.restore();
  return { ...velmMotionWords(m), dot };
}
