// The shimmer picture: the two pitch-shifted voices fed back into the tail, as dots on a
// semitone axis (the second voice's range), voice 1 above the axis and voice 2 below, each
// with a halo that widens with the grains' jitter; both fade in with the shimmer amount.
// Voice 2 is drawn only while its interval is not 0 (0 switches it off).

import { fxRange, fxValue } from './fx_params.js';
import { fixed } from './fx_text.js';
import { plusSigned } from './velm_words.js';
import { fxAxis, fxDot, fxStroke } from './fx_draw.js';

export const VELM_SHIM_IDS = Object.freeze({
  amount: 'plate_velm_shimmer',
  pitch1: 'plate_velm_shim_pitch',
  pitch2: 'plate_velm_shim_pitch2',
  jitter: 'plate_velm_shim_jitter',
});
// |pitch 2| at or below this is voice 2 switched off.
const VOICE2_OFF = 0.01;

// {amount, pitch1, pitch2, jitter, voice2, axis: {min, max}}.
export function velmShimmerModel() {
  const id = VELM_SHIM_IDS;
  const pitch2 = fxValue(id.pitch2);
  return {
    amount: fxValue(id.amount),
    pitch1: fxValue(id.pitch1),
    pitch2,
    jitter: fxValue(id.jitter),
    voice2: Math.abs(pitch2) > VOICE2_OFF,
    axis: fxRange(id.pitch2),
  };
}

// The axis's ticks: every 3 semitones from the first multiple of 3 at or above the minimum;
// [[semitone, major (a multiple of 12)] ...].
export function velmShimmerTicks(axis) {
  const out = [];
  for (let s = Math.ceil(axis.min / 3) * 3; s <= axis.max + 1e-9; s += 3) out.push([s, s % 12 === 0]);
  return out;
}

// {state, label, title}.
export function velmShimmerWords(m) {
  const p1 = plusSigned(m.pitch1, 1);
  const amount = fixed(m.amount, 2);
  const jitter = fixed(m.jitter, 2);
  const v2Label = m.voice2 ? `${plusSigned(m.pitch2, 1)} st` : 'voice 2 off';
  return {
    state: m.amount > 0 ? 'live' : 'idle',
    label: `Velm shimmer: voice one ${p1} semitones, ${v2Label}, amount ${amount}, jitter ${jitter}`,
    title: `Shimmer voices on a semitone axis\nvoice 1 ${p1} st   ${v2Label}\namount ${amount}   jitter ${jitter}`
      + `${m.amount === 0 ? '\nshimmer is off' : ''}`,
  };
}

function axisLabel(g, text, x, y, align) {
  g.textAlign = align;
  g.fillText(text, x, y);
}

export function drawVelmShimmer(p) {
  const { g, w, h, dpr, palette, model: m } = p;
  const pad = 14 * dpr;
  const cy = h / 2;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, w - pad);
  const range = m.axis.max - m.axis.min;
  const xOf = (st) => (range > 0 ? x0 + ((Math.min(m.axis.max, Math.max(m.axis.min, st)) - m.axis.min) / range) * (x1 - x0) : (x0 + x1) / 2);
  fxAxis(g, x0, x1, cy, palette, dpr);
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.globalAlpha = 0.55;
  g.beginPath();
  for (const [st, major] of velmShimmerTicks(m.axis)) {
    const reach = (major ? 4 : 2) * dpr;
    g.moveTo(xOf(st), cy - reach);
    g.lineTo(xOf(st), cy + reach);
  }
  g.stroke();
  g.globalAlpha = 1;
  g.fillStyle = palette.muted;
  g.font = `${Math.max(7, Math.round(7.5 * dpr))}px monospace`;
  g.textBaseline = 'bottom';
  axisLabel(g, plusSigned(m.axis.min, 0), 0, h - dpr, 'left');
  if (m.axis.min < 0 && m.axis.max > 0) axisLabel(g, '0', xOf(0), h - dpr, 'center');
  axisLabel(g, plusSigned(m.axis.max, 0), w, h - dpr, 'right');

  const voices = [[m.pitch1, cy - 8 * dpr]];
  if (m.voice2) voices.push([m.pitch2, cy + 8 * dpr]);
  g.restore();
  const halo = Math.min(1, 0.18 + 0.6 * m.amount);
  const ink = Math.min(1, 0.3 + 0.7 * m.amount);
  for (const [st, y] of voices) {
    const x = xOf(st);
    fxDot(g, x, y, (3 + 5 * m.jitter) * dpr, palette.shim, halo);
    fxStroke(g, 2, () => x, (i) => (i === 0 ? y : cy), palette.wet, ink, Math.max(1, dpr));
    fxDot(g, x, y, 2.3 * dpr, palette.wet, ink);
  }
  return velmShimmerWords(m);
}
