// The decay timeline: what went into the reverb against what came out, one column per meter
// frame over the last VELM_TIMELINE_COLS frames, the newest at the right edge. The input is a
// row of muted bars, the output a filled area under a line, both on the meter's -60..+24 dB
// scale, so the tail shows as the area running on after the bars stop.

import { meterNorm } from './meter_model.js';
import {
  VELM_CEIL_DB, VELM_FLOOR_DB, velmLevels, velmTimeline, velmTimelineColumns,
} from './velm_levels.js';
import { velmLevelText } from './velm_words.js';
import { VELM_TIMELINE_COLS } from '../data/velm_viz_params.js';

export const VELM_DECAY_WAITING = 'Decay Timeline · Waiting for audio';
export const VELM_DECAY_BYPASSED = 'Reverb bypassed (Enable Reverb to activate)';
export const VELM_DECAY_READY = 'Signal vs. Reverb Decay · Ready';
// A column at or below this level counts as silence.
const SILENT_DB = -59.5;
const GUIDES = Object.freeze([[-48, 0.35], [-24, 0.35], [-12, 0.35], [0, 0.6]]);

// {known, inDb, outDb, bypassed, idle, floorDb, ceilDb, count, input, output (oldest first),
// message (the centred text, or '' while columns are drawn)}.
export function velmDecayModel() {
  const known = velmTimeline.count > 0;
  const { input, output } = velmTimelineColumns();
  const quiet = input.every((v) => v <= SILENT_DB) && output.every((v) => v <= SILENT_DB);
  let message = '';
  if (!known) message = VELM_DECAY_WAITING;
  else if (quiet) message = velmLevels.bypassed ? VELM_DECAY_BYPASSED : VELM_DECAY_READY;
  return {
    known,
    inDb: velmLevels.inDb,
    outDb: velmLevels.outDb,
    bypassed: velmLevels.bypassed,
    idle: velmLevels.idle,
    floorDb: VELM_FLOOR_DB,
    ceilDb: VELM_CEIL_DB,
    count: velmTimeline.count,
    input,
    output,
    message,
  };
}

const TITLE_HEAD = 'Level into the reverb against level out of it';

// {state, label, title}.
export function velmDecayWords(m) {
  if (!m.known) {
    return {
      state: 'idle',
      label: 'Velm decay: waiting for audio',
      title: `${TITLE_HEAD}\nwaiting for audio`,
    };
  }
  const inText = velmLevelText(m.inDb);
  const outText = velmLevelText(m.outDb);
  let tail = '';
  if (m.bypassed) tail = '\nreverb bypassed';
  else if (m.idle) tail = '\nchain idle';
  return {
    state: m.bypassed ? 'idle' : 'live',
    label: `Velm decay: in ${inText}, out ${outText}`,
    title: `${TITLE_HEAD}\nin   ${inText}\nout  ${outText}${tail}`,
  };
}

function centredText(g, text, w, h, dpr, colour) {
  g.save();
  g.fillStyle = colour;
  g.font = `${Math.max(7, Math.round(8 * dpr))}px sans-serif`;
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, w / 2, h / 2);
  g.restore();
}

export function drawVelmDecay(p) {
  const { g, w, h, dpr, palette, model: m } = p;
  const pad = 2 * dpr;
  const yOf = (dB) => h - pad - meterNorm(dB) * (h - 2 * pad);
  g.save();
  g.strokeStyle = palette.line;
  g.lineWidth = Math.max(1, dpr * 0.8);
  for (const [dB, alpha] of GUIDES) {
    g.globalAlpha = alpha;
    g.beginPath();
    g.moveTo(0, yOf(dB));
    g.lineTo(w, yOf(dB));
    g.stroke();
  }
  g.restore();

  if (m.message) {
    centredText(g, m.message, w, h, dpr, palette.muted);
    return velmDecayWords(m);
  }

  const col = w / VELM_TIMELINE_COLS;
  const x0 = w - m.count * col;
  // The input as one path of bars from the bottom, one fill.
  g.save();
  g.globalAlpha = 0.45;
  g.fillStyle = palette.muted;
  g.beginPath();
  const barW = Math.max(1, col - 0.5);
  const bottom = h - pad;
  for (let k = 0; k < m.count; k += 1) {
    const top = yOf(m.input[k]);
    if (bottom - top >= 1) g.rect(x0 + k * col, top, barW, bottom - top);
  }
  g.fill();
  g.restore();

  // The output as a filled area under its line.
  const xAt = (k) => x0 + (k + 0.5) * col;
  g.save();
  g.beginPath();
  g.moveTo(xAt(0), bottom);
  for (let k = 0; k < m.count; k += 1) g.lineTo(xAt(k), yOf(m.output[k]));
  g.lineTo(xAt(m.count - 1), bottom);
  g.closePath();
  g.globalAlpha = 0.3;
  g.fillStyle = palette.wet;
  g.fill();
  g.beginPath();
  for (let k = 0; k < m.count; k += 1) {
    if (k === 0) g.moveTo(xAt(k), yOf(m.output[k]));
    else g.lineTo(xAt(k), yOf(m.output[k]));
  }
  g.globalAlpha = 0.95;
  g.strokeStyle = palette.wet;
  g.lineWidth = Math.max(1, 1.4 * dpr);
  g.lineJoin = 'round';
  g.stroke();
  g.restore();
  return velmDecayWords(m);
}
