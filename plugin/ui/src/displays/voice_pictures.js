// The voice rails' pictures: each envelope's curve with a dot at the stage the engine
// reports, one cycle of each oscillator's waveform with its live pulse width (or its
// wavetable's shape), and each LFO's shape with a dot at its live phase and value. The
// shapes follow the page's values; everything that moves comes from the mod frame, drawn by
// the display loop when a frame arrives. A parameter write redraws the pictures that read
// it at once.
//
// A picture repaints only when what it shows changed (its model, its size or the theme), so
// a frame that moves nothing costs a comparison per picture; a canvas that is not laid out
// (a page not on show) is not drawn at all.

import { make, setAttr } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { fitCanvasToLayout } from '../util/canvas.js';
import { lfoId } from '../data/param_ids.js';
import { ENVELOPE_COUNT, LFO_COUNT } from '../modulation/live_frames.js';
import {
  ENVELOPE_SUFFIXES, envelopeCurveModel, envelopeIds, envelopeLabel, envelopeLive, envelopeSettings,
} from './envelope_model.js';
import {
  VA_WAVE_NAMES, WAVE_MODEL_WAVETABLE, WAVE_SUFFIXES, waveCurveKey, waveCurvePoints, waveCurveShape, waveIds,
} from './wave_model.js';
import { WT_SHAPE_NAMES } from './wavetable_model.js';
import { LFO_PICTURE_SUFFIXES, LFO_SHAPE_NAMES, lfoCurveState, lfoPictureValue } from './lfo_model.js';

const WAVE_COUNT = 4;

// The backing size a picture's canvas starts with, before it is laid out.
const FALLBACK = Object.freeze({ envelope: [196, 42], wave: [74, 52], lfo: [74, 52] });
const GUIDE = 'rgba(148, 163, 178, 0.20)';
const ENVELOPE_CURVE = 'rgba(235, 190, 74, 0.92)';
const ENVELOPE_DOT = 'rgba(255, 244, 174, 1)';
const WAVE_CURVE = 'rgba(245, 178, 74, 0.9)';
const LFO_FALLBACK_COLOUR = '#5aa9f2';
const CURVE_POINTS = 96; // segments across one cycle
const ENVELOPE_HEADROOM = 1.3; // the peak sits below the top
const WAVE_MARGIN = 0.12; // of the half height, above and below the waveform
const LFO_SPAN = 0.38; // of the height, each side of the zero line

// kind -> Map(n -> picture); a rebuilt console replaces each picture it builds again.
const pictures = { envelope: new Map(), wave: new Map(), lfo: new Map() };

function makePicture(kind, n, className, dataKey) {
  const [w, h] = FALLBACK[kind];
  const canvas = make('canvas', { attrs: { role: 'img', width: w, height: h } });
  const host = make('div', { className, attrs: { [dataKey]: n } }, [canvas]);
  const pic = { kind, n, host, canvas, draws: 0, sig: '', geometry: null };
  pictures[kind].set(n, pic);
  return pic;
}

const theme = () => (typeof document !== 'undefined' ? document.documentElement.getAttribute('data-theme') || '' : '');

// The canvas ready to paint for `sig`: null when it is not laid out, or when it already shows
// `sig` and nothing forces a repaint.
function canvasFor(pic, sig, force) {
  const size = fitCanvasToLayout(pic.canvas);
  if (!size) return null;
  const full = `${size.width}x${size.height}|${theme()}|${sig}`;
  if (!force && full === pic.sig) return null;
  const g = pic.canvas.getContext('2d');
  if (!g) return null;
  pic.sig = full;
  pic.draws += 1;
  g.clearRect(0, 0, size.width, size.height);
  return { g, w: size.width, h: size.height, dpr: size.scale };
}

function line(g, x0, y0, x1, y1) {
  g.beginPath();
  g.moveTo(x0, y0);
  g.lineTo(x1, y1);
  g.stroke();
}

// Strokes the polyline of [x, y] canvas points.
function polyline(g, points) {
  g.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? g.moveTo(x, y) : g.lineTo(x, y)));
  g.stroke();
}

const finiteOr0 = (v) => (Number.isFinite(v) ? v : 0);

// ---- Envelopes ----------------------------------------------------------------------------

export function makeEnvelopeCurve(n) {
  const pic = makePicture('envelope', n, 'env-curve', 'data-env');
  drawEnvelope(pic, true);
  return pic.host;
}

function drawEnvelope(pic, force) {
  const settings = envelopeSettings(pic.n);
  const live = envelopeLive(pic.n);
  const model = envelopeCurveModel(settings, live);
  setAttr(pic.host, 'data-stage', model.dot.stage);
  setAttr(pic.canvas, 'aria-label', envelopeLabel(pic.n, model));
  const sig = JSON.stringify([settings, model.dot]);
  const c = canvasFor(pic, sig, force);
  if (!c) return false;
  const { g, w, h, dpr } = c;
  const padX = 5 * dpr;
  const padY = 4 * dpr;
  const X = (x) => padX + x * (w - 2 * padX);
  const Y = (y) => h - padY - (y / ENVELOPE_HEADROOM) * (h - 2 * padY);
  g.strokeStyle = GUIDE;
  g.lineWidth = 1;
  for (const seg of ['decay', 'sustain', 'release']) {
    const x = Math.round(X(model.segments[seg][0])) + 0.5;
    line(g, x, padY, x, h - padY);
  }
  const points = model.points.map(([x, y]) => [X(x), Y(y)]);
  g.strokeStyle = ENVELOPE_CURVE;
  g.lineWidth = Math.max(1, 1.5 * dpr);
  g.lineJoin = 'round';
  polyline(g, points);
  let dot = null;
  if (model.dot.visible) {
    dot = { x: X(model.dot.x), y: Y(model.dot.y), r: 2.7 * dpr };
    g.fillStyle = ENVELOPE_DOT;
    g.beginPath();
    g.arc(dot.x, dot.y, dot.r, 0, 2 * Math.PI);
    g.fill();
  }
  pic.geometry = { width: w, height: h, model, points, dot };
  return true;
}

// ---- Oscillator waveforms -----------------------------------------------------------------

export function makeWaveCurve(n) {
  const pic = makePicture('wave', n, 'wave-curve', 'data-osc');
  drawWave(pic, true);
  return pic.host;
}

function waveName(shape) {
  if (shape.model === WAVE_MODEL_WAVETABLE) return `wavetable ${WT_SHAPE_NAMES[shape.wtWave] || WT_SHAPE_NAMES[0]}`;
  return VA_WAVE_NAMES[shape.wave] || 'SAW';
}

function drawWave(pic, force) {
  const shape = waveCurveShape(pic.n);
  setAttr(pic.canvas, 'aria-label', `Osc ${pic.n} waveform: ${waveName(shape)}`);
  const c = canvasFor(pic, waveCurveKey(shape), force);
  if (!c) return false;
  const { g, w, h, dpr } = c;
  const mid = h / 2;
  g.strokeStyle = GUIDE;
  g.lineWidth = 1;
  line(g, 0, Math.round(mid) + 0.5, w, Math.round(mid) + 0.5);
  const values = Array.from(waveCurvePoints(shape, CURVE_POINTS), finiteOr0);
  const points = values.map((v, i) => [(i / CURVE_POINTS) * w, mid - v * mid * (1 - WAVE_MARGIN)]);
  g.strokeStyle = WAVE_CURVE;
  g.lineWidth = Math.max(1, 1.4 * dpr);
  g.lineJoin = 'miter';
  polyline(g, points);
  pic.geometry = { width: w, height: h, shape, values };
  return true;
}

// ---- LFOs ---------------------------------------------------------------------------------

export function makeLfoCurve(n) {
  const pic = makePicture('lfo', n, 'lfo-curve', 'data-lfo');
  drawLfo(pic, true);
  return pic.host;
}

function familyColour(el, name, fallback) {
  const v = getComputedStyle(el).getPropertyValue(name).trim();
  return v || fallback;
}

function drawLfo(pic, force) {
  const s = lfoCurveState(pic.n);
  const name = LFO_SHAPE_NAMES[s.shape] || LFO_SHAPE_NAMES[LFO_SHAPE_NAMES.length - 1];
  setAttr(pic.canvas, 'aria-label', `LFO ${pic.n} shape: ${name}${s.active ? ', live' : ''}`);
  const c = canvasFor(pic, JSON.stringify(s), force);
  if (!c) return false;
  const { g, w, h, dpr } = c;
  const mid = h / 2;
  const colour = familyColour(pic.host, '--fam-lfo', LFO_FALLBACK_COLOUR);
  g.strokeStyle = GUIDE;
  g.lineWidth = 1;
  line(g, 0, Math.round(mid) + 0.5, w, Math.round(mid) + 0.5);
  const values = [];
  for (let i = 0; i <= CURVE_POINTS; i += 1) values.push(finiteOr0(lfoPictureValue(i / CURVE_POINTS, s)));
  g.strokeStyle = colour;
  g.lineWidth = Math.max(1, 1.4 * dpr);
  g.lineJoin = 'round';
  polyline(g, values.map((v, i) => [(i / CURVE_POINTS) * w, mid - v * LFO_SPAN * h]));
  let dot = null;
  if (s.active) {
    dot = { x: s.phase * w, y: mid - Math.min(1, Math.max(-1, s.output)) * LFO_SPAN * h, r: Math.max(2.2, 2.2 * dpr) };
    g.fillStyle = colour;
    g.beginPath();
    g.arc(dot.x, dot.y, dot.r, 0, 2 * Math.PI);
    g.fill();
  }
  pic.geometry = { width: w, height: h, state: s, colour, values, dot };
  return true;
}

// ---- Redrawing ----------------------------------------------------------------------------

const DRAW = { envelope: drawEnvelope, wave: drawWave, lfo: drawLfo };

// Redraws every built picture of a kind; a picture of a torn-down page is forgotten.
function drawKind(kind, frame) {
  const force = Boolean(frame && frame.force);
  for (const [n, pic] of pictures[kind]) {
    if (!pic.host.isConnected) pictures[kind].delete(n);
    else if (DRAW[kind](pic, force) && frame) frame.updated += 1;
  }
}

export const drawEnvelopeCurves = (frame) => drawKind('envelope', frame);
export const drawWaveCurves = (frame) => drawKind('wave', frame);
export const drawLfoCurves = (frame) => drawKind('lfo', frame);

// Parameter id -> [kind, n] of the picture that reads it.
let pictureByParam = null;

function pictureFor(id) {
  if (!pictureByParam) {
    pictureByParam = new Map();
    for (let n = 1; n <= ENVELOPE_COUNT; n += 1) {
      const ids = envelopeIds(n);
      for (const suffix of ENVELOPE_SUFFIXES) pictureByParam.set(ids[suffix], ['envelope', n]);
    }
    for (let n = 1; n <= WAVE_COUNT; n += 1) {
      const ids = waveIds(n);
      for (const suffix of WAVE_SUFFIXES) pictureByParam.set(ids[suffix], ['wave', n]);
    }
    for (let n = 1; n <= LFO_COUNT; n += 1) {
      for (const suffix of LFO_PICTURE_SUFFIXES) pictureByParam.set(lfoId(n, suffix), ['lfo', n]);
    }
  }
  return pictureByParam.get(id) || null;
}

// A written value redraws the one picture that reads it.
export function noteVoicePictureParam(id) {
  const hit = pictureFor(id);
  if (!hit) return;
  const pic = pictures[hit[0]].get(hit[1]);
  if (pic && pic.host.isConnected) DRAW[hit[0]](pic, false);
}

// ---- Read-back ----------------------------------------------------------------------------

const connected = (kind) => [...pictures[kind].values()].filter((p) => p.host.isConnected);

// What each envelope picture shows, read back from what was painted: {n, stage, label,
// draws, width, height (backing pixels, 0 before the first paint), points ([x, y] canvas
// pixels), dot ({x, y, r} or null), model (the numbers painted)}.
export function envelopeGeometry() {
  return connected('envelope').map((p) => ({
    n: p.n,
    stage: p.host.getAttribute('data-stage'),
    label: p.canvas.getAttribute('aria-label'),
    draws: p.draws,
    width: p.geometry ? p.geometry.width : 0,
    height: p.geometry ? p.geometry.height : 0,
    points: p.geometry ? p.geometry.points : [],
    dot: p.geometry ? p.geometry.dot : null,
    model: p.geometry ? p.geometry.model : null,
  }));
}

// Every voice picture on the page: {envelope, wave, lfo}, each a list of {n, label, draws,
// width, height, box ({width, height} CSS pixels of the picture's box), and the painted
// values (wave and LFO: the 97 values; LFO: the dot and the colour)}.
export function voicePictureState() {
  const row = (p) => {
    const box = p.host.getBoundingClientRect();
    const geo = p.geometry || {};
    return {
      n: p.n,
      label: p.canvas.getAttribute('aria-label'),
      draws: p.draws,
      width: geo.width || 0,
      height: geo.height || 0,
      box: { width: box.width, height: box.height },
      values: geo.values || null,
      dot: geo.dot || null,
      colour: geo.colour || null,
    };
  };
  return { envelope: connected('envelope').map(row), wave: connected('wave').map(row), lfo: connected('lfo').map(row) };
}

export function registerVoicePictureSteps() {
  registerStep('consoleParts', 'envelopeCurve', (n) => makeEnvelopeCurve(n));
  registerStep('consoleParts', 'waveCurve', (n) => makeWaveCurve(n));
  registerStep('consoleParts', 'lfoCurve', (n) => makeLfoCurve(n));
  registerStep('displayFrame', 'wavePictures', drawWaveCurves);
  registerStep('displayFrame', 'lfoPictures', drawLfoCurves);
  registerStep('displayFrame', 'envelopePictures', drawEnvelopeCurves);
  registerStep('noteParamWritten', 'voicePictures', noteVoicePictureParam);
}
