// The ducking picture: the level entering the reverb (the key its ducker listens to) on the
// meter's scale against the ducking threshold, and the ducking depth as a strip beneath. The
// engine publishes only the slot's boundary levels, so this is the measured input against the
// set threshold, never a gain reduction: "over" is a comparison of the two, without the
// ducker's own attack and release.

import { fxRange, fxValue } from './fx_params.js';
import { fixed } from './fx_text.js';
import { meterNorm } from './meter_model.js';
import { VELM_FLOOR_DB, velmLevels } from './velm_levels.js';
import { velmLevelText } from './velm_words.js';

export const VELM_DUCK_ID = 'plate_velm_duck';
export const VELM_DUCK_THRESH_ID = 'plate_velm_duck_thresh';
const MARKS_DB = Object.freeze([-40, -20, 0]);

// {known, key (dB), threshold (dB), depth (dB), depthMax, over, bypassed, idle, reading}.
export function velmDuckModel() {
  const known = velmLevels.known;
  const key = known ? velmLevels.inDb : VELM_FLOOR_DB;
  const threshold = fxValue(VELM_DUCK_THRESH_ID);
  const m = {
    known,
    key,
    threshold,
    depth: fxValue(VELM_DUCK_ID),
    depthMax: fxRange(VELM_DUCK_ID).max,
    over: known && key >= threshold,
    bypassed: velmLevels.bypassed,
    idle: velmLevels.idle,
  };
  if (!known) m.reading = 'no reading';
  else if (m.bypassed) m.reading = 'reverb bypassed';
  else m.reading = velmLevelText(key);
  return m;
}

// {state, label, title}.
export function velmDuckWords(m) {
  let state = 'live';
  if (!m.known || m.bypassed) state = 'idle';
  else if (m.over) state = 'over';
  const thr = fixed(m.threshold, 1);
  const depth = fixed(m.depth, 1);
  return {
    state,
    label: `Velm ducking: level into the reverb ${m.reading}, threshold ${thr} dB, depth ${depth} dB`,
    title: 'Level into the reverb, against the ducking threshold\n'
      + `measured  ${m.reading}\nthreshold ${thr} dB   depth ${depth} dB${m.idle ? '\nchain idle' : ''}`,
  };
}

export function drawVelmDuck(p) {
  const { g, w, h, dpr, palette, model: m } = p;
  const pad = 3 * dpr;
  const stripH = Math.max(3 * dpr, Math.round(0.14 * h));
  const barH = Math.max(6 * dpr, h - 2 * pad - stripH - 4 * dpr);
  const x0 = pad;
  const span = Math.max(1, w - 2 * pad);
  const xOf = (dB) => x0 + meterNorm(dB) * span;
  const barY = pad;
  const stripY = h - pad - stripH;

  g.save();
  g.globalAlpha = 0.5;
  g.fillStyle = palette.line;
  g.fillRect(x0, barY, span, barH);
  const tx = xOf(m.threshold);
  g.globalAlpha = 0.18;
  g.fillStyle = palette.wet;
  g.fillRect(tx, barY, x0 + span - tx, barH);
  g.globalAlpha = 0.7;
  g.fillStyle = palette.muted;
  for (const dB of MARKS_DB) g.fillRect(Math.round(xOf(dB)), barY + barH - 2 * dpr, Math.max(1, dpr * 0.8), 2 * dpr);
  if (m.known && !m.bypassed) {
    g.globalAlpha = m.over ? 0.9 : 0.62;
    g.fillStyle = m.over ? palette.wet : palette.muted;
    g.fillRect(x0, barY, meterNorm(m.key) * span, barH);
  }
  g.globalAlpha = 1;
  g.strokeStyle = palette.wet;
  g.lineWidth = Math.max(1, 1.4 * dpr);
  g.beginPath();
  g.moveTo(tx, barY - dpr);
  g.lineTo(tx, barY + barH + dpr);
  g.stroke();

  g.globalAlpha = 0.5;
  g.fillStyle = palette.line;
  g.fillRect(x0, stripY, span, stripH);
  const share = m.depthMax > 0 ? Math.min(1, Math.max(0, m.depth / m.depthMax)) : 0;
  g.globalAlpha = m.depth > 0 ? 0.75 : 0.25;
  g.fillStyle = palette.shim;
  g.fillRect(x0, stripY, share * span, stripH);
  g.restore();
  return velmDuckWords(m);
}
