// The mapping generator's draw surface: its 128 step values have no knobs; the player paints
// them with the pointer on one canvas beside the rail's three controls. A press starts a
// stroke (the pointer is captured so the stroke may leave the surface and still paint its edge
// steps, up to full scale); every position writes the step under it, and the steps a fast
// move jumped over on the straight line between; Shift paints zeros; a double-click writes 0
// under the pointer. A stroke is one undo step with the signature "map": the gesture is held
// open from the press to the release, however long the stroke pauses.
// Release, cancel, a lost capture, or the pointer leaving an uncaptured surface ends the
// stroke without a write.
//
// The surface is painted from the display frame, once per animation frame at most, whenever
// a step value, the step count or its size changed.

import { clientBox } from '../util/client_px.js';
import { make } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { fitCanvasToLayout, themeColour } from '../util/canvas.js';
import { defsById, railEls, state } from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import {
  holdUndoGesture, noteUndoPoint, releaseUndoGesture, undoQuiet,
} from '../registry/undo_history.js';
import {
  MAP_STEPS_ID, MAP_UNDO_SIG, mapBarRect, mapStepAt, mapStepCount, mapStepValue, mapStrokeWrites, mapValueAt, mapValueId,
} from './map_stroke.js';

export const MAP_EDITOR_LABEL = 'Mapping generator values — drag to draw';
const MAP_RAIL = 'mapgen';
const MAP_VALUE = /^map_v\d+$/;

let canvas = null; // the surface of the built page, or null
let dirty = false;
let draws = 0;
let drawn = { steps: 0, values: [] }; // what the last paint showed
// The stroke in progress: {pointerId, last ({step, value} or null), rect (the surface's box)}.
let stroke = null;
let strokes = 0; // strokes started, for read-back

// Writes one step's value as part of the stroke's undo step; a value the step already holds
// sends nothing.
function writeStep(step, value) {
  const d = defsById.get(mapValueId(step));
  if (!d) return false;
  const v = Math.min(1, Math.max(-1, value));
  if (state.values[d.id] === v) return false;
  noteUndoPoint(MAP_UNDO_SIG);
  undoQuiet(() => setParam(d, v));
  return true;
}

// The step and value under a client point of the stroke's surface (`rect`: the surface's
// box in the pointer's screen pixels, from clientBox, whatever the console's scale).
function pointAt(rect, clientX, clientY, erase) {
  const n = mapStepCount();
  const step = mapStepAt((clientX - rect.left) / rect.width, n);
  return { step, value: mapValueAt(clientY - rect.top, rect.height, erase) };
}

function paintAt(ev) {
  const at = pointAt(stroke.rect, ev.clientX, ev.clientY, ev.shiftKey);
  for (const [step, value] of mapStrokeWrites(stroke.last, at.step, at.value)) writeStep(step, value);
  stroke.last = at;
}

function endStroke() {
  if (stroke) releaseUndoGesture();
  stroke = null;
}

function onPointerDown(ev) {
  if (ev.button !== 0 || !canvas) return;
  ev.preventDefault();
  const rect = clientBox(canvas);
  if (!(rect.width > 0 && rect.height > 0)) return;
  // A refused capture does not stop the stroke: it then ends when the pointer leaves.
  try {
    canvas.setPointerCapture(ev.pointerId);
  } catch {
    // painting goes on without the capture
  }
  stroke = { pointerId: ev.pointerId, last: null, rect };
  strokes += 1;
  holdUndoGesture(MAP_UNDO_SIG);
  paintAt(ev);
}

function onPointerMove(ev) {
  if (!stroke || ev.pointerId !== stroke.pointerId) return;
  // The button came up somewhere this surface did not hear of: the stroke is over.
  if ((ev.buttons & 1) === 0) {
    endStroke();
    return;
  }
  paintAt(ev);
}

function onPointerEnd(ev) {
  if (stroke && ev.pointerId === stroke.pointerId) endStroke();
}

// Leaving the surface ends a stroke only when the pointer is not captured (a captured stroke
// goes on painting the edge steps).
function onPointerLeave(ev) {
  if (!stroke || ev.pointerId !== stroke.pointerId) return;
  if (!canvas.hasPointerCapture || !canvas.hasPointerCapture(ev.pointerId)) endStroke();
}

function onDoubleClick(ev) {
  if (!canvas) return;
  const rect = clientBox(canvas);
  if (!(rect.width > 0)) return;
  writeStep(mapStepAt((ev.clientX - rect.left) / rect.width, mapStepCount()), 0);
}

// Paints the surface now. Returns true when painted (false while it has no laid-out size).
export function drawMapEditor() {
  const size = canvas ? fitCanvasToLayout(canvas) : null;
  const g = size ? canvas.getContext('2d') : null;
  if (!g) return false;
  const { width: w, height: h } = size;
  const root = document.documentElement;
  const n = mapStepCount();
  g.clearRect(0, 0, w, h);
  g.save();
  g.globalAlpha = 0.6;
  g.fillStyle = themeColour(root, '--line', '#24303a');
  g.fillRect(0, Math.round(h / 2) - Math.max(1, Math.round(size.scale)) / 2, w, Math.max(1, Math.round(size.scale)));
  g.restore();
  g.fillStyle = themeColour(root, '--accent', '#66f2dd');
  g.beginPath();
  const values = new Array(n);
  for (let i = 0; i < n; i += 1) {
    values[i] = mapStepValue(i);
    const r = mapBarRect(i, n, values[i], w, h);
    if (r.height > 0) g.rect(r.x, r.y, r.width, r.height);
  }
  g.fill();
  drawn = { steps: n, values };
  dirty = false;
  draws += 1;
  return true;
}

// Marks the surface for the next display frame.
function markDirty() {
  if (canvas) dirty = true;
}

// Builds the surface into the mapping generator's rail: the rail's controls and the surface
// side by side under its title row.
export function installMapEditor() {
  canvas = null;
  endStroke();
  const rail = railEls.get(MAP_RAIL);
  if (!rail) return null;
  const surface = make('canvas', {
    className: 'map-editor',
    attrs: { role: 'img', 'aria-label': MAP_EDITOR_LABEL, title: MAP_EDITOR_LABEL },
  });
  surface.addEventListener('pointerdown', onPointerDown);
  surface.addEventListener('pointermove', onPointerMove);
  surface.addEventListener('pointerup', onPointerEnd);
  surface.addEventListener('pointercancel', onPointerEnd);
  surface.addEventListener('lostpointercapture', onPointerEnd);
  surface.addEventListener('pointerleave', onPointerLeave);
  surface.addEventListener('dblclick', onDoubleClick);
  const controls = rail.querySelector(':scope > .module-knobs');
  const row = make('div', { className: 'map-editor-row' });
  if (controls) row.append(controls);
  row.append(surface);
  rail.append(row);
  rail.classList.add('control-module--map-editor');
  canvas = surface;
  dirty = true;
  return surface;
}

// What the surface painted last: {built, steps, values (as drawn), draws, stroking, strokes,
// label}.
export function mapEditorState() {
  return {
    built: Boolean(canvas && canvas.isConnected),
    steps: drawn.steps,
    values: drawn.values.slice(),
    draws,
    stroking: stroke !== null,
    strokes,
    label: canvas ? canvas.getAttribute('aria-label') : null,
  };
}

export function registerMapEditorSteps() {
  registerStep('buildSections', 'mapEditor', installMapEditor);
  registerStep('noteParamWritten', 'mapEditor', (id) => {
    if (id === MAP_STEPS_ID || MAP_VALUE.test(id)) markDirty();
  });
  registerStep('columnsPacked', 'mapEditor', markDirty);
  registerStep('displayFrame', 'mapEditor', (frame) => {
    if (dirty && canvas && drawMapEditor() && frame) frame.updated += 1;
  });
}

