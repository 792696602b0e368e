// The gestures of the jacks (source jacks, destination sockets and plugs). On a patched
// input a primary press starts the amount drag: the pointer is captured, the jack is marked
// as turning and its knob's value line shows the route's readout in the source's colour
// until the release; Up and Down nudge the depth; a double-click unplugs the route. Any
// other primary press (or one with Alt) starts a cable drag, without capturing the pointer,
// so the jacks and knobs it crosses see it arrive: each asks the route verdict, and the one
// it is released on takes the cable. Enter or Space starts a drag from a jack, or completes
// one on a jack or knob. None of these reaches the knob underneath: a press on a jack is
// not a press on the knob's dial, and the double-click and the keys a jack takes stop at
// the jack.
//
// The element under the pointer that carries a jack key (a jack, or a destination's knob
// used as one) is the hover: with no drag in progress it focuses the jack's cables, and in
// MENUS mode it ghosts them.
//
// The handlers are delegated: one set of listeners on the document serves every jack,
// found from the event's target by its "data-jack" key, so a console of some 600 sockets
// wires nothing per jack.

import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { patchDrag, slotRoutes } from '../registry/page_state.js';
import { jackInfo } from './jack_info.js';
import {
  beginJackAtten, endJackAtten, jackAttenGesture, moveJackAtten, nudgeJackAtten, unpatchDestJack,
} from './jack_atten.js';
import { modDepthReadout } from './mod_readout.js';
import {
  audioBandOver, beginPatchDrag, cancelPatchDrag, endPatchDrag, modInBandOver, movePatchDrag, patchDragOver,
} from './cable_drag.js';
import { setGhostHover, setJackFocus } from './cable_layer.js';
import { callStep } from '../util/hinge.js';

const TURNING = 'jack--turning';

let turning = null; // the jack element of the amount drag in progress

// The jack element an event happened on, with its resolved jack, or null.
function jackOf(ev) {
  const el = ev.target instanceof Element ? ev.target.closest('.jack[data-jack]') : null;
  const info = el ? jackInfo(el.dataset.jack) : null;
  return info ? { el, info } : null;
}

// The knob a socket or plug belongs to, when it is one.
function hostKnob(el) {
  const knob = el.closest('.knob');
  return knob && typeof knob.showTransient === 'function' ? knob : null;
}

// The route's readout on the knob's value line, in the source's colour.
function showAmount(el, written) {
  const g = jackAttenGesture();
  const knob = hostKnob(el);
  const route = g && slotRoutes[g.slot];
  if (!knob || !route || written === null) return;
  knob.showTransient(modDepthReadout(route.destIdx, written).text, MOD_SOURCE_JACKS[route.sourceIdx]?.family);
}

// Ends the amount drag; released (`released`) without having moved, the press was a click
// and opens the route's amount panel.
function endAmount(released = false) {
  const el = turning;
  turning = null;
  const ended = el ? endJackAtten() : null;
  if (!ended) return;
  el.classList.remove(TURNING);
  const knob = hostKnob(el);
  if (knob && typeof knob.refresh === 'function') knob.refresh();
  if (released === true && !ended.moved) callStep('patchMenus', 'openAttenuverter', ended.slot);
}

// The innermost element at `target` carrying a jack key: {key, el}, or a modulation-input
// socket's cell {modIn}, or null.
function hoverOf(target) {
  const el = target instanceof Element ? target.closest('[data-jack], [data-mod-in], [data-audio-in], [data-audio-out]') : null;
  if (!el) return null;
  if (el.dataset.jack) return { key: el.dataset.jack, el };
  if (el.dataset.audioIn) return { audioIn: el.dataset.audioIn };
  if (el.dataset.audioOut) return { audioOut: el.dataset.audioOut };
  return { modIn: el.dataset.modIn };
}

let hover = null; // what hoverOf last found under the pointer

function sameHover(a, b) {
  if (!a || !b) return a === b;
  return a.key === b.key && a.modIn === b.modIn && a.audioIn === b.audioIn && a.audioOut === b.audioOut;
}

// The pointer arrived over something else (null: nothing carrying a jack).
function hoverChanged(next) {
  hover = next;
  const key = next && next.key ? next.key : null;
  if (patchDrag) {
    if (next && next.modIn) modInBandOver(next.modIn);
    else if (next && next.audioIn) audioBandOver(next.audioIn);
    else patchDragOver(key);
  } else {
    setJackFocus(key && jackInfo(key) ? key : null);
  }
  // Audio sockets ghost their audio cables in MENUS mode.
  let ghost = key;
  if (next && next.audioIn) ghost = `audioin:${next.audioIn}`;
  else if (next && next.audioOut) ghost = `audioout:${next.audioOut}`;
  setGhostHover(ghost);
}

function onPointerOver(ev) {
  const next = hoverOf(ev.target);
  if (!sameHover(next, hover)) hoverChanged(next);
}

function onPointerOut(ev) {
  if (ev.relatedTarget) return; // the pointerover of the element entered follows
  if (hover) hoverChanged(null);
}

function startCableDrag(ev, key) {
  ev.preventDefault();
  if (beginPatchDrag(key, { alt: ev.altKey })) movePatchDrag(ev.clientX, ev.clientY);
}

function onPointerDown(ev) {
  const jack = jackOf(ev);
  if (!jack || ev.button !== 0) return;
  if (ev.altKey || jack.info.kind !== 'dst' || !beginJackAtten(jack.info.key, ev.clientY)) {
    startCableDrag(ev, jack.info.key);
    return;
  }
  ev.preventDefault();
  try {
    jack.el.setPointerCapture(ev.pointerId);
  } catch {
    // Without a capture the drag still follows while the pointer stays on the jack.
  }
  jack.el.classList.add(TURNING);
  turning = jack.el;
}

// A release on a jack or knob completes the drag there; released on the jack it started
// from, the drag is abandoned (a press that went nowhere). A release elsewhere is left to
// the page-wide end of the drag.
function onPointerUp(ev) {
  if (turning) {
    endAmount(true);
    return;
  }
  if (!patchDrag) return;
  const at = hoverOf(ev.target);
  if (!at || !at.key) return;
  if (at.key === patchDrag.from) cancelPatchDrag();
  else endPatchDrag(at.key);
}

function onPointerMove(ev) {
  if (turning) showAmount(turning, moveJackAtten(ev.clientY, ev.shiftKey));
}

function onDoubleClick(ev) {
  const jack = jackOf(ev);
  if (!jack) return;
  ev.stopPropagation();
  if (jack.info.kind === 'dst') unpatchDestJack(jack.info.idx, jack.info.socket);
}

// Enter or Space: completes the drag on this jack or knob, or starts one from this jack.
function onEnterKey(ev) {
  const at = hoverOf(ev.target);
  if (!at || !at.key) return false;
  if (patchDrag) {
    if (at.key === patchDrag.from) cancelPatchDrag();
    else endPatchDrag(at.key);
  } else if (!jackInfo(at.key) || !beginPatchDrag(at.key)) {
    return false;
  }
  ev.preventDefault();
  ev.stopPropagation();
  return true;
}

// Right-click: a source jack offers every destination, a destination socket every source
// (a socket holding a route offers to swap it).
function onContextMenu(ev) {
  const jack = jackOf(ev);
  if (!jack) return;
  ev.preventDefault();
  ev.stopPropagation();
  if (jack.info.kind === 'src') callStep('patchMenus', 'openDestMenu', jack.info.idx, jack.el);
  else callStep('patchMenus', 'openSourceMenu', jack.info.idx, jack.el, jack.info.socket);
}

function onKeyDown(ev) {
  if ((ev.key === 'Enter' || ev.key === ' ') && onEnterKey(ev)) return;
  const jack = jackOf(ev);
  if (!jack || jack.info.kind !== 'dst' || (ev.key !== 'ArrowUp' && ev.key !== 'ArrowDown')) return;
  const written = nudgeJackAtten(jack.info.key, ev.key === 'ArrowUp' ? 1 : -1, ev.shiftKey);
  if (written === null) return;
  ev.preventDefault();
  ev.stopPropagation();
}

let installed = false;

// Makes `el` (carrying its key in "data-jack") answer the jack gestures: the document's
// delegated listeners are installed with the first jack.
export function wireJack(el, key) {
  if (installed || !el || !jackInfo(key)) return;
  installed = true;
  // Capturing, so the jack's gestures are decided before the knob it sits in sees them
  // (a double-click on a socket must not reset the knob).
  document.addEventListener('pointerdown', onPointerDown, true);
  document.addEventListener('pointermove', onPointerMove, true);
  document.addEventListener('pointerup', onPointerUp, true);
  document.addEventListener('pointerover', onPointerOver, true);
  document.addEventListener('pointerout', onPointerOut, true);
  document.addEventListener('pointercancel', endAmount, true);
  document.addEventListener('lostpointercapture', endAmount, true);
  document.addEventListener('dblclick', onDoubleClick, true);
  document.addEventListener('keydown', onKeyDown, true);
  document.addEventListener('contextmenu', onContextMenu, true);
}
