// The reverb pictures' machinery: the picture hosts the reverb console (and any rail naming a
// reverb picture) asks for, the queue of pictures waiting to be drawn, and the drawing they
// share (canvas sizing at the device's pixels, the palette, the state, label and title). What
// each kind draws is its own module's.
//
// A picture is drawn when one of its parameters is written (at once, or queued when it cannot
// be seen), when a meter frame queued it (the decay and ducking pictures), on every display
// frame while the reverb's modulation moves the motion picture, and after packing. A picture
// with no laid-out size, or lying wholly outside the scrolling pane's visible part, stays
// queued and costs nothing until it can be seen.

import { $, make, setAttr } from '../util/dom.js';
import { briefModel } from '../util/plain.js';
import { fitCanvasToLayout, themePalette } from '../util/canvas.js';
import { VELM_VIZ_KINDS } from '../data/velm_viz_params.js';
import { drawVelmDecay, velmDecayModel } from './velm_decay.js';
import { drawVelmDuck, velmDuckModel } from './velm_duck.js';
import { drawVelmMotion, velmMotionModel } from './velm_motion.js';
import { drawVelmRoom, velmRoomModel } from './velm_room.js';
import { drawVelmShimmer, velmShimmerModel } from './velm_shimmer.js';
import { drawVelmTone, velmToneModel } from './velm_tone.js';

// Kind -> [its model, its drawing].
const VELM_PICTURES = Object.freeze({
  decay: [velmDecayModel, drawVelmDecay],
  tone: [velmToneModel, drawVelmTone],
  shimmer: [velmShimmerModel, drawVelmShimmer],
  motion: [velmMotionModel, drawVelmMotion],
  duck: [velmDuckModel, drawVelmDuck],
  room: [velmRoomModel, drawVelmRoom],
});

const built = new Map(); // kind -> {host, canvas}
const pending = new Set();
const draws = new Map(); // kind -> pictures drawn
const shown = new Map(); // kind -> what its last drawing said ({state, label, title, dot ...})

const PALETTE_ROLES = Object.freeze({
  wet: ['--fam-fx', '#5a80f2'],
  shim: ['--fam-vcf', '#b98cff'],
  line: ['--line', '#24303a'],
  muted: ['--muted', '#85939d'],
});

export function velmVizPalette() {
  return themePalette(PALETTE_ROLES);
}

// The numbers a picture is drawn from (null for a kind that is not a reverb picture).
export function velmVizModel(kind) {
  const entry = Object.prototype.hasOwnProperty.call(VELM_PICTURES, kind) ? VELM_PICTURES[kind] : null;
  return entry ? entry[0]() : null;
}

// A picture host for `kind` (null for a kind that is not a reverb picture), queued for its
// first draw.
export function makeVelmViz(kind) {
  if (!VELM_VIZ_KINDS.includes(kind)) return null;
  const canvas = make('canvas', { attrs: { role: 'img', 'aria-label': `Velm ${kind} display` } });
  const host = make('div', { className: 'velm-viz', attrs: { 'data-kind': kind, 'data-state': 'idle' } }, [canvas]);
  built.set(kind, { host, canvas });
  pending.add(kind);
  return host;
}

// Whether the canvas can be seen: laid out, and not wholly above or below the scrolling
// pane's visible part (a pane not laid out counts as showing everything).
function visible(canvas) {
  if (!(canvas.clientWidth > 0 && canvas.clientHeight > 0)) return false;
  const pane = $('controls-pane');
  if (!pane || !(pane.clientHeight > 0)) return true;
  const p = pane.getBoundingClientRect();
  const r = canvas.getBoundingClientRect();
  return r.bottom > p.top && r.top < p.bottom;
}

// Draws one kind now. Returns true when drawn; a picture that cannot be seen is left queued,
// and one no longer on the page is forgotten.
export function drawVelmViz(kind, palette = velmVizPalette()) {
  const el = built.get(kind);
  if (!el || !el.host.isConnected) {
    pending.delete(kind);
    return false;
  }
  const { canvas, host } = el;
  if (!visible(canvas)) {
    pending.add(kind);
    return false;
  }
  const size = fitCanvasToLayout(canvas);
  const g = size ? canvas.getContext('2d') : null;
  if (!g) return false;
  g.clearRect(0, 0, size.width, size.height);
  const [model, draw] = VELM_PICTURES[kind];
  g.save();
  const said = draw({ g, w: size.width, h: size.height, dpr: size.scale, palette, model: model() });
  g.restore();
  setAttr(host, 'data-state', said.state);
  setAttr(canvas, 'aria-label', said.label);
  setAttr(host, 'title', said.title);
  shown.set(kind, said);
  pending.delete(kind);
  draws.set(kind, (draws.get(kind) || 0) + 1);
  return true;
}

// Draws one kind now, or queues it when it cannot be drawn; with no kind, queues every built
// kind. A kind that is not built is ignored.
export function noteVelmVizDirty(kind) {
  if (kind === undefined) {
    for (const k of built.keys()) pending.add(k);
  } else if (built.has(kind)) {
    drawVelmViz(kind);
  }
}

// Queues one built kind (the meter frames and the display loop).
export function queueVelmViz(kind) {
  if (built.has(kind)) pending.add(kind);
}

// Draws every queued kind with one palette; an empty queue costs one size test. Adds the
// pictures drawn to frame.updated.
export function drawVelmVizPending(frame) {
  if (pending.size === 0) return;
  const palette = velmVizPalette();
  for (const kind of [...pending]) {
    if (drawVelmViz(kind, palette) && frame) frame.updated += 1;
  }
}

// The built kinds, the queue, each kind's model (long arrays as their length), each kind's
// last drawing ({state, label, title}, the motion dot), and the draw counts.
export function velmVizState() {
  const kinds = [...built.keys()];
  const models = {};
  for (const kind of kinds) models[kind] = briefModel(velmVizModel(kind));
  return {
    kinds,
    pending: [...pending],
    models,
    shown: Object.fromEntries(shown),
    draws: Object.fromEntries(draws),
  };
}

// Forgets the pictures of a torn-down page.
export function forgetVelmViz() {
  built.clear();
  pending.clear();
  shown.clear();
}
