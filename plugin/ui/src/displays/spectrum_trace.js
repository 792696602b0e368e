// The output spectrum on the instrument panel's #spectrum canvas: the pushed bands reduced
// to one value per pixel column on a 20 Hz - 20 kHz log axis, smoothed across columns and
// over time (a rise at once, a slow fall), with the last note's harmonics marked. It redraws
// once per new analysis frame while the spectrum view shows and the page is visible; its cost
// follows the canvas width, not the band count.

import { $ } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { fitCanvasToLayout, themeColour } from '../util/canvas.js';
import {
  analysisPaintSuspended, lastF0, spectrumFeed, takeAnalysisFrame,
} from './analysis_feed.js';
import {
  SPEC_FLOOR_DB, harmonicMarkers, reduceSpectrum, settleSpectrum, smoothSpectrumColumns, spectrumY,
} from './spectrum_model.js';
import { scopeView } from './scope_settings.js';

// The smoothed curve per pixel column (filled with the floor when the width changes), and a
// scratch row for the new frame's reduction.
let held = new Float32Array(0);
let fresh = new Float32Array(0);
const drawn = { draws: 0, columns: 0, markers: [], sampleRate: 0 };

function line(g, x0, y0, x1, y1) {
  g.beginPath();
  g.moveTo(x0, y0);
  g.lineTo(x1, y1);
  g.stroke();
}

// One drawing of the spectrum, when it is due. Returns true when it drew.
export function drawSpectrum() {
  if (scopeView() !== 'spectrum' || analysisPaintSuspended() || !takeAnalysisFrame('spectrum')) return false;
  const canvas = $('spectrum');
  const size = fitCanvasToLayout(canvas);
  const g = size ? canvas.getContext('2d') : null;
  if (!g) return false;
  const { width: w, height: h, scale: dpr } = size;
  g.clearRect(0, 0, w, h);
  const lineColour = themeColour(canvas, '--line', '#24303a');
  g.save();
  g.globalAlpha = 0.5;
  g.strokeStyle = lineColour;
  g.lineWidth = Math.max(1, dpr);
  for (let k = 1; k <= 3; k += 1) line(g, 0, (h * k) / 4, w, (h * k) / 4);
  g.restore();
  drawn.draws += 1;
  const feed = spectrumFeed();
  if (!feed) {
    drawn.columns = 0;
    drawn.markers = [];
    return true;
  }
  const px = Math.max(1, Math.round(w));
  if (held.length !== px) {
    held = new Float32Array(px).fill(SPEC_FLOOR_DB);
    fresh = new Float32Array(px);
  }
  reduceSpectrum(feed.data, feed.sampleRate, px, fresh);
  smoothSpectrumColumns(fresh, px);
  settleSpectrum(held, fresh, px);

  const accent = themeColour(canvas, '--accent', '#66f2dd');
  g.save();
  g.strokeStyle = accent;
  g.shadowColor = accent;
  g.shadowBlur = 5 * dpr;
  g.lineWidth = 1.3 * dpr;
  g.beginPath();
  const xOf = (p) => (p / px) * w;
  g.moveTo(xOf(0), spectrumY(held[0], h));
  for (let p = 1; p < px; p += 1) {
    const mx = (xOf(p - 1) + xOf(p)) / 2;
    const my = (spectrumY(held[p - 1], h) + spectrumY(held[p], h)) / 2;
    g.quadraticCurveTo(xOf(p - 1), spectrumY(held[p - 1], h), mx, my);
  }
  g.lineTo(xOf(px - 1), spectrumY(held[px - 1], h));
  g.stroke();
  g.restore();

  const markers = harmonicMarkers(lastF0(), feed.sampleRate, w, dpr);
  if (markers.length > 0) {
    g.save();
    g.globalAlpha = 0.55;
    g.strokeStyle = themeColour(canvas, '--line-strong', '#34434f');
    g.lineWidth = Math.max(1, dpr);
    for (const x of markers) line(g, Math.round(x) + 0.5, 0, Math.round(x) + 0.5, h);
    g.restore();
  }
  drawn.columns = px;
  drawn.markers = markers;
  drawn.sampleRate = feed.sampleRate;
  return true;
}

// What the spectrum last drew: {draws, columns, markers (x positions, device pixels),
// sampleRate, curve (the held dB per column)}.
export function spectrumDrawState() {
  return { ...drawn, markers: drawn.markers.slice(), curve: Array.from(held.subarray(0, drawn.columns)) };
}

export function registerSpectrumTraceSteps() {
  registerStep('animationFrame', 'spectrum', drawSpectrum);
}
