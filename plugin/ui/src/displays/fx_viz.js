// The effect pictures' machinery: the picture hosts the rails ask for, the queue of pictures
// waiting to be drawn, and the drawing every picture shares (canvas sizing, the output
// waveform behind it, its state, the signal strip along its foot). What a kind draws in
// between is the kind's own, through two dispatch tables named by kind:
//   "fxVizFields" (base model): adds the kind's fields to its base model in place and may set
//     `hot` (fx_viz_model.js);
//   "fxVizPictures" (picture): draws the kind's shape and moving parts and returns {label,
//     title}. `picture` is {g (the 2D context), w, h (the inner height, above the strip), dpr,
//     palette, model, look (FX_VIZ_LOOK of its state), shape (the state's shape colour)}.
//     A kind nobody registered shows its backdrop, state and strip alone.
// Pictures are queued by the meter frames, the knobs they are drawn from and packing, and
// drawn from the display loop's frame, so several frames between two paints draw once.

import { $, make, setAttr } from '../util/dom.js';
import { briefModel } from '../util/plain.js';
import { callStep } from '../util/hinge.js';
import { fitCanvasToLayout, themePalette } from '../util/canvas.js';
import { FX_NO_STRIP, FX_OWN_SCOPE, FX_VIZ_KINDS } from '../data/fx_viz_params.js';
import { meterNorm } from './meter_model.js';
import { drawFxScopeBand, fxScopeAt, fxScopePeak } from './fx_draw.js';
import { FX_STRIP_H, FX_VIZ_LOOK, fxVizModel } from './fx_viz_model.js';

const built = new Map(); // kind -> {host, canvas}
const pending = new Set();
const draws = new Map(); // kind -> pictures drawn

// Theme roles and the colour each falls back to.
const PALETTE_ROLES = Object.freeze({
  fx: ['--fam-fx', '#5a80f2'],
  util: ['--fam-util', '#57d18b'],
  line: ['--line', '#24303a'],
  muted: ['--muted', '#85939d'],
  heat: ['--fx-heat', '#ff9436'],
  hot: ['--fx-heat', '#ff9436'],
  signal: ['--fx-signal', '#3ddc97'],
  text: ['--text', '#e6edf3'],
  inset: ['--inset', '#131a20'],
});

export function fxVizPalette() {
  return themePalette(PALETTE_ROLES);
}

// A picture host for `kind` (null for a kind that is not a picture), queued for its first draw.
export function makeFxViz(kind) {
  if (!FX_VIZ_KINDS.includes(kind)) return null;
  const canvas = make('canvas', { attrs: { role: 'img', 'aria-label': `${kind} display` } });
  const host = make('div', { className: 'fx-viz', attrs: { 'data-kind': kind, 'data-state': 'idle' } }, [canvas]);
  built.set(kind, { host, canvas });
  pending.add(kind);
  return host;
}

// Queues one kind, or every built kind when none is given.
export function noteFxVizDirty(kind) {
  if (kind === undefined) {
    for (const k of built.keys()) pending.add(k);
  } else if (built.has(kind)) {
    pending.add(kind);
  }
}

// Whether the canvas lies within one pane height of the scrolling pane's visible part (a
// pane not laid out counts as showing everything).
function nearView(canvas) {
  const pane = $('controls-pane');
  if (!pane || !(pane.clientHeight > 0)) return true;
  const p = pane.getBoundingClientRect();
  const r = canvas.getBoundingClientRect();
  return r.bottom >= p.top - p.height && r.top <= p.bottom + p.height;
}

function drawBackdrop(g, model, look, palette, w, h, dpr) {
  if (FX_OWN_SCOPE.has(model.kind) || !look.overlay) return;
  const slice = fxScopeAt(model.outBoundary);
  if (!slice) return;
  const colour = model.state === 'hot' ? palette.hot : palette.fx;
  const inset = 4 * dpr;
  drawFxScopeBand(g, slice, fxScopePeak(slice), colour, 0.22, inset, w - inset, h / 2, (h / 2) * 0.9);
}

function drawStrip(g, model, look, palette, w, h, dpr) {
  if (FX_NO_STRIP.has(model.kind) || look.strip === 'none') return;
  const inset = 4 * dpr;
  const stripH = FX_STRIP_H * dpr;
  const y = h - stripH;
  g.save();
  g.globalAlpha = 0.55;
  g.fillStyle = palette.line;
  g.fillRect(inset, y, w - 2 * inset, stripH);
  const level = meterNorm(model.outDb);
  if (look.strip === 'fill' && !model.idle && level > 0.001) {
    g.globalAlpha = 1;
    g.fillStyle = model.outOver ? palette.hot : palette.signal;
    g.fillRect(inset, y, (w - 2 * inset) * level, stripH);
  }
  g.restore();
}

// Draws one kind now. Returns true when drawn; a picture not laid out or far outside the
// pane is left queued, and one no longer on the page is forgotten.
export function drawFxViz(kind, palette = fxVizPalette()) {
  const el = built.get(kind);
  if (!el || !el.host.isConnected) {
    pending.delete(kind);
    return false;
  }
  const { canvas, host } = el;
  if (!(canvas.clientWidth > 0 && canvas.clientHeight > 0) || !nearView(canvas)) return false;
  const size = fitCanvasToLayout(canvas);
  const g = size ? canvas.getContext('2d') : null;
  if (!g) return false;
  const w = size.width;
  const dpr = size.scale;
  g.clearRect(0, 0, w, size.height);
  const h = Math.max(1, size.height - (FX_STRIP_H + 1) * dpr);
  const model = fxVizModel(kind);
  const look = FX_VIZ_LOOK[model.state];
  drawBackdrop(g, model, look, palette, w, h, dpr);
  const shape = palette[look.shape];
  g.save();
  const said = callStep('fxVizPictures', kind, { g, w, h, dpr, palette, model, look, shape });
  g.restore();
  drawStrip(g, model, look, palette, w, size.height, dpr);
  setAttr(host, 'data-state', model.state);
  if (said && typeof said === 'object') {
    if (typeof said.label === 'string' && said.label) setAttr(canvas, 'aria-label', said.label);
    if (typeof said.title === 'string') setAttr(host, 'title', said.title || null);
  }
  pending.delete(kind);
  draws.set(kind, (draws.get(kind) || 0) + 1);
  return true;
}

// Draws every queued kind with one palette; an empty queue costs one size test. Adds the
// pictures drawn to frame.updated.
export function drawFxVizPending(frame) {
  if (pending.size === 0) return;
  const palette = fxVizPalette();
  for (const kind of [...pending]) {
    if (drawFxViz(kind, palette) && frame) frame.updated += 1;
  }
}

// Draws the queue now; returns how many kinds were queued.
export function fxVizDrain() {
  const queued = pending.size;
  drawFxVizPending(null);
  return queued;
}

// The built kinds, the queue, each kind's model and state as painted, and the draw counts.
export function fxVizState() {
  const kinds = [...built.keys()];
  const models = {};
  const states = {};
  for (const kind of kinds) {
    models[kind] = briefModel(fxVizModel(kind));
    states[kind] = built.get(kind).host.getAttribute('data-state');
  }
  return {
    kinds, pending: [...pending], models, states, draws: Object.fromEntries(draws),
  };
}

// Whether a picture of this kind is on the page, and queueing one (for the level notes).
export const fxVizBuilt = (kind) => built.has(kind);
export const queueFxViz = (kind) => {
  pending.add(kind);
};

// Forgets the pictures of a torn-down page.
export function forgetFxViz() {
  built.clear();
  pending.clear();
}
