// The reverb slot's picture: how its tail decays, the whole band and (muted) the highs the
// damping takes first, with a dot on the decay where the measured tail stands now.
//
// Model: model (the algorithm), decay (s) and decayRange, size, damping (knob position),
// tailDb, tankDb, dampDb (the wet peak, its RMS and its band above 2 kHz; -60 until
// measured), spanS (the time axis: at least 10 s, or the longest decay).

import { fxChoice, fxNorm, fxRange, fxValue } from './fx_params.js';
import { fixed, pct } from './fx_text.js';
import { fxAux, fxClamp } from './fx_viz_model.js';
import {
  fxAxis, fxCaption, fxDot, fxStroke,
} from './fx_draw.js';

const POINTS = 97;

export function fxPlateFields(m) {
  m.model = fxChoice('plate_velm_mode');
  m.decay = fxValue('plate_decay');
  m.decayRange = fxRange('plate_decay');
  m.size = fxValue('plate_size');
  m.damping = fxNorm('plate_damping');
  m.tailDb = fxAux(m, 0, -60);
  m.tankDb = fxAux(m, 1, -60);
  m.dampDb = fxAux(m, 2, -60);
  m.spanS = Math.max(10, m.decayRange.max);
  return m;
}

// The level (0..1) of a tail decaying 60 dB in rt seconds, t seconds in.
export function plateEnvelope(t, rt) {
  return 10 ** ((-3 * t) / Math.max(0.05, rt));
}

// Where on the decay (seconds) the measured tail's level sits: its level on the meter's
// -60..+24 dB axis, followed down the decay curve.
export function plateTailAt(m) {
  const frac = (m.tailDb + 60) / 84;
  return frac > 0 ? (-Math.log10(Math.min(1, frac)) * m.decay) / 3 : m.spanS;
}

export function fxPlateWords(m) {
  const decay = fixed(m.decay, 2);
  const tail = m.known && m.tailDb > -60 ? ` — tail ${fixed(m.tailDb, 1)} dB, tank ${fixed(m.tankDb, 1)} dB` : '';
  return {
    label: `Calderine ${m.model}: ${decay} s decay`,
    title: `${m.model} — ${decay} s, damping ${pct(m.damping)}%, size ${fixed(m.size, 2)}x${tail}`,
    caption: `${decay} s`,
  };
}

export function drawFxPlate(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxPlateWords(m);
  const pad = 3 * dpr;
  const x0 = pad;
  const x1 = Math.max(x0 + 1, w - pad);
  const base = h - pad;
  const tall = 0.94 * (h - 2 * pad);
  const tOf = (i) => (m.spanS * i) / (POINTS - 1);
  const xAt = (t) => x0 + (t / m.spanS) * (x1 - x0);
  const highs = m.decay * (1 - 0.66 * m.damping);

  fxAxis(g, x0, x1, base, palette, dpr);
  fxStroke(g, POINTS, (i) => xAt(tOf(i)), (i) => base - plateEnvelope(tOf(i), highs) * tall, palette.muted, 1,
    Math.max(1, dpr));
  fxStroke(g, POINTS, (i) => xAt(tOf(i)), (i) => base - plateEnvelope(tOf(i), m.decay) * tall, shape, 1,
    Math.max(1, 1.3 * dpr));

  if (look.overlay && m.tailDb > -60) {
    const t = fxClamp(plateTailAt(m), 0, m.spanS);
    fxDot(g, xAt(t), base - plateEnvelope(t, m.decay) * tall, 2.4 * dpr, m.state === 'hot' ? palette.hot : palette.signal);
  }

  fxCaption(p, words.caption, palette.text);
  return { label: words.label, title: words.title };
}
