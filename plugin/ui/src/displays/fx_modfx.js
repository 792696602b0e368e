// The modulation slot's picture: the LFO's sweep for CHORUS (a second voice offset by the
// spread), the comb's notches for FLANGER and the phaser's notches for PHASER, sliding with
// the LFO's live phase; ENSEMBLE draws its three voices (`drawFxEnsemble`).
//
// Model: mode (0 CHORUS, 1 FLANGER, 2 PHASER, 3 ENSEMBLE), modeName, ensemble; rate (Hz) and
// rateRange; rateNorm, depth, spread (knob positions); phase (the LFO's, 0..1, 0 until
// measured), wetDb (-60), delayMs (the delay being read now, 0 until measured; none in
// PHASER); stages (the phaser's, 4 when the choice is not a number) and notches, half of
// them.

import { fxChoice, fxNorm, fxRange, fxValue } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { fxAux, fxClamp } from './fx_viz_model.js';
import { fxAxis, fxCaption, fxStroke } from './fx_draw.js';

export const MODFX_MODES = Object.freeze(['CHORUS', 'FLANGER', 'PHASER', 'ENSEMBLE']);
const POINTS = 121;
// The ensemble's three voices run at these multiples of the rate.
const ENSEMBLE_RATES = Object.freeze([1, 1.31, 0.74]);

export function fxModfxFields(m) {
  m.mode = fxClamp(Math.round(fxValue('modfx_mode')), 0, 3);
  m.modeName = MODFX_MODES[m.mode];
  m.ensemble = m.mode === 3;
  m.rate = fxValue('modfx_rate');
  m.rateRange = fxRange('modfx_rate');
  m.rateNorm = fxNorm('modfx_rate');
  m.depth = fxNorm('modfx_depth');
  m.spread = fxNorm('modfx_spread');
  m.phase = fxClamp(fxAux(m, 0, 0), 0, 1);
  m.wetDb = fxAux(m, 1, -60);
  m.delayMs = fxAux(m, 2, 0);
  const stages = parseInt(fxChoice('modfx_stages'), 10);
  m.stages = Number.isFinite(stages) && stages > 0 ? stages : 4;
  m.notches = Math.max(1, Math.floor(m.stages / 2));
  return m;
}

// The rate as the picture prints it: "2.50 Hz" from 1 Hz, "250 mHz" below.
export function modfxRateText(hz) {
  return hz >= 1 ? `${fixed(hz, 2)} Hz` : `${fixed(Math.round(hz * 1000), 0)} mHz`;
}

// The comb or notch response at t (0..1 across the picture) with the LFO's slide.
export function modfxResponse(m, t, phase) {
  const depth = 0.35 + 0.6 * m.depth;
  const slide = 0.35 * m.depth * Math.sin(2 * Math.PI * phase);
  if (m.mode === 1) return 1 - depth * Math.abs(Math.cos((t + slide) * Math.PI * 7));
  let y = 1;
  for (let k = 1; k <= m.notches; k += 1) {
    const centre = (k - 0.5) / m.notches + slide;
    y *= 1 - depth * Math.exp(-(((t - centre) / (0.34 / m.notches)) ** 2));
  }
  return y;
}

export function fxModfxWords(m) {
  const hz = modfxRateText(m.rate);
  const depth = `depth ${pct(m.depth)}%`;
  const delayed = m.known && m.delayMs > 0;
  if (m.ensemble) {
    return {
      label: `Ensemble: ${hz}, ${depth}`,
      title: `Three voices — ${hz}, ${depth}, spread ${pct(m.spread)}%${delayed ? ` — ${fixed(m.delayMs, 2)} ms now` : ''}`,
      caption: delayed ? `${fixed(m.delayMs, 1)} ms` : hz,
    };
  }
  return {
    label: `${m.modeName}: ${hz}, ${depth}`,
    title: `${m.modeName} — ${hz}, ${depth}${m.mode === 2 ? `, ${m.stages} stages` : ''}`
      + `${delayed ? `, ${fixed(m.delayMs, 2)} ms delay now` : ''}`,
    caption: hz,
  };
}

// A sine of `cycles` cycles across x0..x1 around cy, shifted by `shift` radians.
function sine(p, x0, x1, cy, amp, cycles, shift, colour, alpha) {
  const { g, dpr } = p;
  const t = (i) => i / (POINTS - 1);
  fxStroke(g, POINTS, (i) => x0 + (x1 - x0) * t(i), (i) => cy - amp * Math.sin(2 * Math.PI * cycles * t(i) + shift),
    colour, alpha, Math.max(1, 1.2 * dpr));
}

// The LFO's phase as a short heat tick at the top.
function phaseMarker(p, x0, x1, phase) {
  const { g, dpr, palette, look } = p;
  if (!look.overlay) return;
  const x = x0 + (x1 - x0) * phase;
  g.save();
  g.strokeStyle = palette.heat;
  g.lineWidth = Math.max(1, 1.5 * dpr);
  g.beginPath();
  g.moveTo(x, 2 * dpr);
  g.lineTo(x, 6 * dpr);
  g.stroke();
  g.restore();
}

export function drawFxEnsemble(p, box) {
  const { model: m, shape } = p;
  const { x0, x1, cy, halfH, phase } = box;
  const cycles = 0.5 + 5.5 * m.rateNorm;
  ENSEMBLE_RATES.forEach((mult, v) => {
    const shift = 2 * Math.PI * phase * mult + v * m.spread * 0.9 * Math.PI;
    sine(p, x0, x1, cy, 0.8 * halfH * m.depth, cycles * mult, shift, shape, v === 0 ? 1 : 0.5);
  });
  phaseMarker(p, x0, x1, phase);
}

export function drawFxModfx(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxModfxWords(m);
  const pad = 3 * dpr;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, w - pad);
  const cy = h / 2;
  const halfH = h / 2 - pad;
  const phase = look.overlay ? m.phase : 0;

  if (m.mode === 1 || m.mode === 2) {
    const base = h - pad;
    fxAxis(g, x0, x1, base, palette, dpr);
    const t = (i) => i / (POINTS - 1);
    fxStroke(g, POINTS, (i) => x0 + (x1 - x0) * t(i), (i) => base - fxClamp(modfxResponse(m, t(i), phase), 0, 1) * 0.92 * (h - 2 * pad),
      shape, 1, Math.max(1, 1.3 * dpr));
  } else {
    fxAxis(g, x0, x1, cy, palette, dpr);
    if (m.ensemble) {
      drawFxEnsemble(p, { x0, x1, cy, halfH, phase });
    } else {
      const cycles = 0.5 + 5.5 * m.rateNorm;
      const shift = 2 * Math.PI * phase;
      sine(p, x0, x1, cy, 0.85 * halfH * m.depth, cycles, shift, shape, 1);
      if (m.spread >= 0.02) sine(p, x0, x1, cy, 0.85 * halfH * m.depth, cycles, shift + Math.PI * m.spread, shape, 0.45);
      phaseMarker(p, x0, x1, phase);
    }
  }
  fxCaption(p, words.caption, palette.text);
  return { label: words.label, title: words.title };
}
