// The EQ's picture: its curve (low shelf, mid peak, high shelf) over the live spectrum of
// its output, with a short bar at each band's frequency for the level after that band.
//
// Model: lowHz, lowDb, midHz, midDb, midQ (at least 0.3), highHz, highDb; gainRange (the low
// band's gain range) and spanDb, the axis's half span (at least 6 dB); bandDb (the three
// levels, null until measured); spec (the frame's 32 spectrum bands, null without them) over
// specLoHz..specHiHz above specFloorDb.

import { fxRange, fxValue } from './fx_params.js';
import { fixed, signed } from './fx_text.js';
import { fxAux, fxClamp } from './fx_viz_model.js';
import { fxTrace } from './fx_draw.js';
import { fxMeterBlocks, fxMeterShape } from './fx_meter_frame.js';

const F_LO = 20;
const F_HI = 20000;
const POINTS = 121;

export function fxEqFields(m) {
  m.lowHz = fxValue('eq_low_freq');
  m.lowDb = fxValue('eq_low_gain');
  m.midHz = fxValue('eq_mid_freq');
  m.midDb = fxValue('eq_mid_gain');
  m.midQ = Math.max(0.3, fxValue('eq_mid_q'));
  m.highHz = fxValue('eq_high_freq');
  m.highDb = fxValue('eq_high_gain');
  m.gainRange = fxRange('eq_low_gain');
  m.spanDb = Math.max(6, Math.abs(m.gainRange.min), m.gainRange.max);
  m.bandDb = m.known ? [0, 1, 2].map((i) => fxAux(m, i, -60)) : null;
  const blocks = fxMeterBlocks();
  const shape = fxMeterShape();
  m.spec = blocks.spec.length > 0 ? blocks.spec : null;
  m.specLoHz = shape ? shape.specLoHz : F_LO;
  m.specHiHz = shape ? shape.specHiHz : F_HI;
  m.specFloorDb = shape ? shape.specFloorDb : -100;
  return m;
}

// The curve's gain (dB) at f Hz.
export function eqCurveDb(m, f) {
  const low = m.lowDb / (1 + (f / Math.max(1e-3, m.lowHz)) ** 2);
  const mid = m.midDb / (1 + (m.midQ * (f / m.midHz - m.midHz / f)) ** 2);
  const high = m.highDb / (1 + (Math.max(1e-3, m.highHz) / f) ** 2);
  return low + mid + high;
}

// A frequency as the EQ's title prints it: kHz with one decimal and "k" from 1000 Hz.
const eqHz = (f) => (f >= 1000 ? `${fixed(f / 1000, 1)}k` : fixed(Math.round(f), 0));

export function fxEqWords(m) {
  return {
    label: `EQ: ${fixed(m.lowDb, 1)}, ${fixed(m.midDb, 1)}, ${fixed(m.highDb, 1)} dB`,
    title: `${eqHz(m.lowHz)} Hz ${signed(m.lowDb, 1)} · ${eqHz(m.midHz)} Hz ${signed(m.midDb, 1)} · `
      + `${eqHz(m.highHz)} Hz ${signed(m.highDb, 1)} dB`,
  };
}

// The spectrum's bars: band i between its log-spaced edges, as tall as its level above the
// floor; a band at the floor (or not a number) is left out.
export function eqSpectrumBars(m) {
  if (!m.spec) return [];
  const n = m.spec.length;
  const ratio = m.specHiHz / m.specLoHz;
  const bars = [];
  for (let i = 0; i < n; i += 1) {
    const level = (m.spec[i] - m.specFloorDb) / (0 - m.specFloorDb);
    if (!(level > 0.001)) continue;
    bars.push({ loHz: m.specLoHz * ratio ** (i / n), hiHz: m.specLoHz * ratio ** ((i + 1) / n), level: Math.min(1, level) });
  }
  return bars;
}

export function drawFxEq(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxEqWords(m);
  const pad = 3 * dpr;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, w - pad);
  const logSpan = Math.log(F_HI / F_LO);
  const xOf = (f) => x0 + (Math.log(fxClamp(f, F_LO, F_HI) / F_LO) / logSpan) * (x1 - x0);
  const zero = h / 2;
  const yOf = (db) => zero - fxClamp(db / m.spanDb, -1, 1) * (h / 2 - pad);
  const inner = h - 2 * pad;

  if (look.overlay) {
    g.save();
    g.globalAlpha = 0.38;
    g.fillStyle = m.state === 'hot' ? palette.hot : palette.signal;
    for (const bar of eqSpectrumBars(m)) {
      const bx0 = xOf(bar.loHz);
      const bx1 = xOf(bar.hiHz);
      g.fillRect(bx0, h - pad - bar.level * inner, Math.max(dpr * 0.5, bx1 - bx0 - 0.5 * dpr), bar.level * inner);
    }
    g.restore();
  }

  const fAt = (i) => F_LO * Math.exp((logSpan * i) / (POINTS - 1));
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.beginPath();
  g.moveTo(x0, zero);
  g.lineTo(x1, zero);
  g.stroke();
  g.beginPath();
  g.moveTo(x0, zero);
  for (let i = 0; i < POINTS; i += 1) {
    const y = yOf(eqCurveDb(m, fAt(i)));
    if (Number.isFinite(y)) g.lineTo(xOf(fAt(i)), y);
  }
  g.lineTo(x1, zero);
  g.closePath();
  g.globalAlpha = 0.16;
  g.fillStyle = shape;
  g.fill();
  g.globalAlpha = 1;
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, 1.3 * dpr);
  g.beginPath();
  fxTrace(g, POINTS, (i) => xOf(fAt(i)), (i) => yOf(eqCurveDb(m, fAt(i))));
  g.stroke();
  g.restore();

  if (look.overlay && m.bandDb) {
    g.save();
    g.fillStyle = m.state === 'hot' ? palette.hot : palette.signal;
    [m.lowHz, m.midHz, m.highHz].forEach((f, i) => {
      const level = fxClamp((m.bandDb[i] + 60) / 84, 0, 1);
      const tall = (5 + 4 * level) * dpr;
      g.globalAlpha = 0.35 + 0.5 * level;
      g.fillRect(xOf(f) - dpr, h - pad - tall, 2 * dpr, tall);
    });
    g.restore();
  }
  return { label: words.label, title: words.title };
}
