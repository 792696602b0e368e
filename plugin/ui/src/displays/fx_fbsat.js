// The mix rail's feedback saturation picture: the curve the voices' feedback return is bent
// through (the engine's own curve, restated here), the band of it the loop is sweeping lit
// by how hard it squashes, a squash bar, and the return's waveform into and out of the
// stage. It is drawn in the utility family's colour, from the feedback return's
// measurements rather than an effect slot's.
//
// Model (`fbSatModel`, added to the return's base model): mode (0..4) and modeLabel, amount
// (the feedback level), measured (the return is carried, awake and above -60 dB),
// squashDb = in - out while measured, excursion (the return's peak into the stage, on the
// curve's input axis), carried (the frame carries the return at all) and framed (a frame
// has arrived); hot while the squash latch is lit (on at 1.0 dB, held from 0.6 dB).

import { fxValue } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { fxClamp, fxHotLatch } from './fx_viz_model.js';
import {
  drawFxScopeBand, drawFxScopeOutline, fxBarFrame, fxCaption, fxCross, fxScopePeak, fxTrace,
} from './fx_draw.js';
import { fxMeterBlocks, fxMeterFrame } from './fx_meter_frame.js';

export const FB_SAT_LABELS = Object.freeze(['MIXER', 'TAPE', 'TUBE', 'DIODE', 'FOLD']);
export const FB_SQUASH_ON_DB = 1;
export const FB_SQUASH_HOLD_DB = 0.6;
const FOLD_LIMIT = 1.5 * Math.PI;
const X_SPAN = 2.4;
const Y_SPAN = 1.5;

// The engine's feedback saturation at x in mode (0 MIXER, 1 TAPE, 2 TUBE, 3 DIODE, 4 FOLD; a
// mode outside reads as MIXER); an input that is not a finite number gives 0.
export function fbSatCurve(mode, x) {
  if (!Number.isFinite(x)) return 0;
  const a = Math.abs(x);
  switch (mode) {
    case 1:
      return Math.tanh(x);
    case 2:
      return x >= 0 ? 1.4 * Math.tanh(x / 1.4) : 0.7 * Math.tanh(x / 0.7);
    case 3:
      if (a <= 0.7) return x;
      if (a >= 1.3) return Math.sign(x);
      return Math.sign(x) * (a - ((a - 0.7) * (a - 0.7)) / 1.2);
    case 4:
      if (a <= FOLD_LIMIT) return Math.sin(x);
      return x > 0 ? -1 : 1;
    default:
      return x;
  }
}

export function fbSatModel(m) {
  const frame = fxMeterFrame();
  m.framed = frame !== null;
  m.carried = Boolean(frame && frame.fbKnown);
  m.mode = fxClamp(Math.round(fxValue('feedback_sat')), 0, 4);
  m.modeLabel = FB_SAT_LABELS[m.mode];
  m.amount = fxValue('feedback');
  m.measured = m.known && !m.idle && m.outDb > -60;
  m.squashDb = m.measured ? fxClamp(m.inDb - m.outDb, 0, Number.MAX_VALUE) : 0;
  m.excursion = m.measured ? fxClamp(10 ** (m.inDb / 20), 0, X_SPAN) : 0;
  m.hot = fxHotLatch('fbsat', m.squashDb, m.measured, (s) => s >= FB_SQUASH_ON_DB, (s) => s >= FB_SQUASH_HOLD_DB);
  return m;
}

export function fbSatWords(m) {
  const db = fixed(m.squashDb, 1);
  const ret = m.measured ? `, return ${fixed(m.inDb, 1)} dB, squash ${db} dB` : '';
  const label = `Feedback ${m.modeLabel}: ${pct(m.amount)}%${ret}`;
  return {
    label,
    title: `${label}${m.framed && !m.carried ? ' — not measured by this engine' : ''}\n`
      + 'The curve the return is saturated by, the band of it the loop is sweeping (lit by how hard it squashes), '
      + 'the squash bar, and the return\'s waveform into and out of the stage',
    caption: m.measured ? `${m.modeLabel} −${db} dB` : '',
  };
}

// Signal s (0 into the stage, 1 out of it) of the feedback block, as a scope slice.
function returnSlice(s) {
  const b = fxMeterBlocks();
  return s < b.fbSignals && b.cols > 0 ? { base: s * b.cols, cols: b.cols } : null;
}

export function drawFbSat(p) {
  const { g, w, h, dpr, palette, model: m, look } = p;
  const words = fbSatWords(m);
  const ink = look.shape === 'fx' ? palette.util : p.shape;
  const pad = 3 * dpr;
  const barW = 4 * dpr;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, 0.46 * w - pad);
  const cx = (x0 + x1) / 2;
  const cy = h / 2;
  const halfW = (x1 - x0) / 2;
  const halfH = h / 2 - pad;
  const xAt = (x) => cx + (x / X_SPAN) * halfW;
  const yAt = (y) => cy - (y / Y_SPAN) * halfH;
  const squash = fxClamp(m.squashDb / 6, 0, 1);

  fxCross(g, x0, x1, cy, cx, pad, h - pad, palette, dpr);

  const overlay = look.overlay && m.measured;
  if (overlay && m.excursion > 0) {
    g.save();
    g.globalAlpha = 0.14;
    g.fillStyle = ink;
    g.fillRect(xAt(-m.excursion), pad, xAt(m.excursion) - xAt(-m.excursion), h - 2 * pad);
    g.restore();
  }

  const xOf = (i) => -X_SPAN + (2 * X_SPAN * i) / 96;
  g.save();
  g.strokeStyle = ink;
  g.lineWidth = Math.max(1, 1.3 * dpr);
  g.beginPath();
  fxTrace(g, 97, (i) => xAt(xOf(i)), (i) => yAt(fbSatCurve(m.mode, xOf(i))));
  g.stroke();
  if (overlay && m.excursion > 0) {
    const e = m.excursion;
    const at = (i) => -e + (2 * e * i) / 48;
    g.globalAlpha = 0.25 + 0.75 * squash;
    g.strokeStyle = palette.heat;
    g.lineWidth = Math.max(1, 2 * dpr);
    g.beginPath();
    fxTrace(g, 49, (i) => xAt(at(i)), (i) => yAt(fbSatCurve(m.mode, at(i))));
    g.stroke();
  }
  g.restore();

  // The squash bar.
  const bx = x1 + 3 * dpr;
  fxBarFrame(g, bx, pad, barW, h - 2 * pad, palette, dpr);
  if (overlay && squash > 0) {
    const fill = (h - 2 * pad) * squash;
    g.save();
    g.fillStyle = palette.heat;
    g.fillRect(bx, h - pad - fill, barW, fill);
    g.restore();
  }

  if (look.overlay) {
    const b = fxMeterBlocks();
    const arrays = { min: b.fbMin, max: b.fbMax };
    const into = returnSlice(0);
    const ref = fxScopePeak(into, arrays);
    const wx0 = bx + barW + 4 * dpr;
    const wx1 = w - pad;
    if (wx1 > wx0) {
      drawFxScopeBand(g, into, ref, ink, 0.35, wx0, wx1, cy, halfH, arrays);
      drawFxScopeOutline(g, returnSlice(1), ref, m.state === 'hot' ? palette.hot : ink, 0.9, wx0, wx1, cy, halfH, dpr, arrays);
    }
  }

  fxCaption(p, words.caption, m.hot ? palette.heat : palette.text);
  return { label: words.label, title: words.title };
}
