// The wah's picture: the filter's response at the corner it sits on now, with the treadle
// beside it tilted by the pedal or, following the signal, by the envelope.
//
// Model: pedal (knob position), mode and follows (ENV), env (the follower on a -40..+14 dB
// axis), hz (the measured corner once it reads above 20 Hz, else the sweep law 400 x 5.5^t
// at the envelope or the pedal), q (the measured Q, 0.3..40, or 0.7 while it reads 0.1 or
// less), sens, model, response, reso; hot while the output is over (the base model's).

import { fxChoice, fxNorm, fxValue } from './fx_params.js';
import { fixed, hzText, pct } from './fx_text.js';
import { fxAux, fxClamp } from './fx_viz_model.js';
import { fxAxis, fxCaption, fxTrace } from './fx_draw.js';

const F_LO = 20;
const F_HI = 20000;
const POINTS = 111;

export function fxWahFields(m) {
  m.pedal = fxNorm('wah_pedal');
  m.mode = fxChoice('wah_mode');
  m.follows = m.mode === 'ENV';
  const env = Math.max(0, fxAux(m, 0, 0));
  m.envDb = env > 1e-5 ? 20 * Math.log10(env) : -120;
  m.env = fxClamp((m.envDb + 40) / 54, 0, 1);
  const corner = fxAux(m, 1, 0);
  m.hz = corner > 20 ? corner : 400 * (2.2 / 0.4) ** (m.follows ? m.env : m.pedal);
  const q = fxAux(m, 2, 0);
  m.q = q > 0.1 ? fxClamp(q, 0.3, 40) : 0.7;
  m.sens = fxValue('wah_sens');
  m.model = fxChoice('wah_model');
  m.response = fxChoice('wah_response');
  m.reso = fxValue('wah_reso');
  return m;
}

// The filter's magnitude at f for a corner hz and a Q, by response (LOWPASS, HIGHPASS, or
// BANDPASS for anything else).
export function wahResponse(response, f, hz, q) {
  const r = f / Math.max(20, hz);
  const den = Math.sqrt((1 - r * r) ** 2 + (r / q) ** 2);
  if (response === 'LOWPASS') return 1 / den;
  if (response === 'HIGHPASS') return (r * r) / den;
  return r / q / den;
}

export function fxWahWords(m) {
  const hz = hzText(m.hz);
  const how = m.follows
    ? ` (following the signal${m.sens < 0 ? ', inverted' : ''}, envelope ${pct(m.env)}%)`
    : ` (pedal ${pct(m.pedal)}%)`;
  return {
    label: `Wah ${m.model} ${m.response}: corner at ${hz}`,
    title: `${m.model} — ${m.response}, ${hz}, Q ${fixed(m.q, 1)}${how}`,
    caption: hz,
  };
}

export function drawFxWah(p) {
  const { g, w, h, dpr, palette, model: m, look, shape } = p;
  const words = fxWahWords(m);
  const pad = 3 * dpr;
  const treadleW = 13 * dpr;
  const x0 = pad + treadleW + 4 * dpr;
  const x1 = Math.max(x0 + 1, w - pad);
  const base = h - pad;
  const logSpan = Math.log(F_HI / F_LO);
  const xOfHz = (f) => x0 + (Math.log(fxClamp(f, F_LO, F_HI) / F_LO) / logSpan) * (x1 - x0);
  const fAt = (i) => F_LO * Math.exp((logSpan * i) / (POINTS - 1));
  const mags = new Array(POINTS);
  let peak = 0;
  for (let i = 0; i < POINTS; i += 1) {
    mags[i] = wahResponse(m.response, fAt(i), m.hz, m.q);
    if (mags[i] > peak) peak = mags[i];
  }
  const scale = peak > 0 ? 1 / peak : 0;

  fxAxis(g, x0, x1, base, palette, dpr);
  g.save();
  g.strokeStyle = shape;
  g.lineWidth = Math.max(1, 1.3 * dpr);
  g.beginPath();
  fxTrace(g, POINTS, (i) => xOfHz(fAt(i)), (i) => base - mags[i] * scale * 0.92 * (h - 2 * pad));
  g.stroke();
  g.restore();

  // The treadle: its frame, and in the overlay states its plate tilted by the pedal or envelope.
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr * 0.8);
  g.strokeRect(pad, pad, treadleW, h - 2 * pad);
  if (look.overlay) {
    const t = m.follows ? m.env : m.pedal;
    g.strokeStyle = m.follows ? palette.heat : palette.fx;
    g.lineWidth = Math.max(1, 1.5 * dpr);
    g.beginPath();
    g.moveTo(pad + 1.5 * dpr, base);
    g.lineTo(pad + treadleW - 1.5 * dpr, base - t * (h - 2 * pad));
    g.stroke();
    g.globalAlpha = 0.85;
    const x = xOfHz(m.hz);
    g.beginPath();
    g.moveTo(x, pad);
    g.lineTo(x, base);
    g.stroke();
  }
  g.restore();

  fxCaption(p, words.caption, palette.text);
  return { label: words.label, title: words.title };
}
