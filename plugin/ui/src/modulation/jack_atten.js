// The amount of a route, played on the socket or plug that shows it (the attenuverter): the
// model every socket, plug, popup and tooltip is drawn from, and the gestures that move the
// route's depth. A vertical drag sweeps the whole -15..+15 over 150 px (1500 px with
// Shift); a press that moves less than 3 px is a click and writes nothing; the arrows
// nudge by 1/50 of the travel (1/200 with Shift). Every write is the depth parameter's own
// through the page's writer, so the socket repaints from the parameter-write path, the
// same one automation takes; a drag (press to release) and a nudge are each one edit
// gesture for the host.

import { isFiniteNumber } from '../util/plain.js';
import { defsById, slotRoutes, state } from '../registry/page_state.js';
import { asGesture, beginGesture, endGesture } from '../registry/param_gesture.js';
import { leavesValue, setParam } from '../registry/param_writer.js';
import { noteUndoPoint, undoQuiet } from '../registry/undo_history.js';
import { modDepthId } from '../data/param_ids.js';
import { angleAt, clampT, knobT, knobValueAtT } from '../console/knob_model.js';
import { jackInfo } from './jack_info.js';
import { modDepthReadout } from './mod_readout.js';
import { destJackSlot, destRoutes, socketSlot } from './route_binding.js';
import { removeModRoute } from './route_mirror.js';

export const JACK_ATTEN_TRAVEL = 150;
export const JACK_ATTEN_FINE = 1500;
export const JACK_ATTEN_CLICK_PX = 3;
export const JACK_ATTEN_R = 15;
export const JACK_ATTEN_DOT_R = 2.4;
export const JACK_NUDGE = 1 / 50;
export const JACK_NUDGE_FINE = 1 / 200;

// The slot a destination input edits: socket n's route, or for the bare jack (socket -1 or
// absent) the one `destJackSlot` picks.
function inputSlot(destIdx, socket) {
  return Number.isInteger(socket) && socket >= 0 ? socketSlot(destIdx, socket) : destJackSlot(destIdx);
}

// The amount of the route that socket `socket` of destIdx shows (the bare jack's without a
// socket): {slot, depthId, depthIdx, value, t, tZero, angle, zeroAngle, source, readout,
// routes}, angles on the knob's arc (-135..+135 degrees, 0 at twelve o'clock). Null without
// a route there, or when the registry lacks the slot's depth.
export function jackAttenModel(destIdx, socket) {
  const slot = inputSlot(destIdx, socket);
  if (slot < 0) return null;
  const depthId = modDepthId(slot);
  const d = defsById.get(depthId);
  if (!d) return null;
  const value = isFiniteNumber(state.values[depthId]) ? state.values[depthId] : d.def;
  const t = knobT(d, value);
  const tZero = knobT(d, 0);
  return {
    slot,
    depthId,
    depthIdx: d.idx,
    value,
    t,
    tZero,
    angle: angleAt(t),
    zeroAngle: angleAt(tZero),
    source: slotRoutes[slot].sourceIdx,
    readout: modDepthReadout(destIdx, value),
    routes: destRoutes(destIdx),
  };
}

// The destination input a key names ({destIdx, socket}), or null for a source, an unknown
// key, or anything that is not a destination.
function destInput(key) {
  const info = jackInfo(key);
  return info && info.kind === 'dst' ? { destIdx: info.idx, socket: info.socket } : null;
}

let gesture = null; // the amount drag in progress

// A press on the input `key` at height y: starts an amount drag and returns true when the
// input shows a route; false otherwise (the press is then a cable drag's).
export function beginJackAtten(key, y) {
  gesture = null;
  const input = destInput(key);
  const model = input && jackAttenModel(input.destIdx, input.socket);
  if (!model || !isFiniteNumber(y)) return false;
  gesture = {
    destIdx: input.destIdx,
    slot: model.slot,
    depth: defsById.get(model.depthId),
    y0: y,
    pressY: y,
    lastY: y,
    t0: model.t,
    fine: false,
    moved: false,
    opened: false, // the undo step opened, at the first write that changed the depth
  };
  beginGesture();
  return true;
}

// The pointer at height y (Shift held: fine). Nothing is written until the pointer has
// moved 3 px from the press; then the depth follows the height gained, and the gesture's
// first write opens its undo step, so a pause mid-drag does not split it; a move that leaves
// the depth as it is (on against an end) writes nothing. Changing Shift re-anchors at the
// current position, so the depth never jumps. Returns the depth it holds then, or null
// before the pointer has moved.
export function moveJackAtten(y, fine = false) {
  const g = gesture;
  if (!g || !isFiniteNumber(y)) return null;
  if (!g.moved && Math.abs(y - g.pressY) < JACK_ATTEN_CLICK_PX) return null;
  const scale = (f) => (f ? JACK_ATTEN_FINE : JACK_ATTEN_TRAVEL);
  if (Boolean(fine) !== g.fine) {
    g.t0 = clampT(g.t0 + (g.y0 - g.lastY) / scale(g.fine));
    g.y0 = g.lastY;
    g.fine = Boolean(fine);
  }
  g.lastY = y;
  const v = knobValueAtT(g.depth, g.t0 + (g.y0 - y) / scale(g.fine));
  g.moved = true;
  if (leavesValue(g.depth, v)) return state.values[g.depth.id];
  if (!g.opened) {
    noteUndoPoint(`param:${g.depth.id}`);
    g.opened = true;
  }
  return undoQuiet(() => setParam(g.depth, v));
}

// Ends the amount drag: {slot, moved} of the gesture (moved false: it was a click), or null
// when none was in progress.
export function endJackAtten() {
  const g = gesture;
  gesture = null;
  if (g) endGesture();
  return g ? { slot: g.slot, moved: g.moved } : null;
}

export function jackAttenGesture() {
  return gesture ? { destIdx: gesture.destIdx, slot: gesture.slot, moved: gesture.moved } : null;
}

// The arrows on input `key`: moves its route's depth by 1/50 of the travel (1/200 when
// fine) up (dir > 0) or down, held to the range; at an end, on against it, nothing is
// written. Returns the depth it holds then, or null when the input shows no route.
export function nudgeJackAtten(key, dir, fine = false) {
  const input = destInput(key);
  const model = input && jackAttenModel(input.destIdx, input.socket);
  if (!model || !isFiniteNumber(dir) || dir === 0) return null;
  const step = (fine ? JACK_NUDGE_FINE : JACK_NUDGE) * Math.sign(dir);
  const d = defsById.get(model.depthId);
  const v = knobValueAtT(d, model.t + step);
  // On against an end: nothing written, no gesture.
  return leavesValue(d, v) ? state.values[d.id] : asGesture(() => setParam(d, v));
}

// Double-click on an input: deletes the route it shows. Returns whether a route went.
export function unpatchDestJack(destIdx, socket) {
  const slot = inputSlot(destIdx, socket);
  return slot >= 0 ? removeModRoute(slot) : false;
}
