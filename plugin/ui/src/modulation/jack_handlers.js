// The gestures of the jacks (source jacks, destination sockets and plugs). On a patched
// input a primary press starts the amount drag: the pointer is captured, the jack is marked
// as turning and its knob's value line shows the route's readout in the source's colour
// until the release; Up and Down nudge the depth; a double-click unplugs the route. None of
// these reaches the knob underneath: a press on a jack is not a press on the knob's dial,
// and the double-click and the arrows a jack takes stop at the jack.
//
// The handlers are delegated: one set of listeners on the document serves every jack,
// found from the event's target by its "data-jack" key, so a console of some 600 sockets
// wires nothing per jack.

import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { slotRoutes } from '../registry/page_state.js';
import { jackInfo } from './jack_info.js';
import {
  beginJackAtten, endJackAtten, jackAttenGesture, moveJackAtten, nudgeJackAtten, unpatchDestJack,
} from './jack_atten.js';
import { modDepthReadout } from './mod_readout.js';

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

function endAmount() {
  const el = turning;
  turning = null;
  if (!el || !endJackAtten()) return;
  el.classList.remove(TURNING);
  const knob = hostKnob(el);
  if (knob && typeof knob.refresh === 'function') knob.refresh();
}

function onPointerDown(ev) {
  const jack = jackOf(ev);
  if (!jack || ev.button !== 0 || ev.altKey) return;
  if (jack.info.kind !== 'dst' || !beginJackAtten(jack.info.key, ev.clientY)) return;
  ev.preventDefault();
  try {
    jack.el.setPointerCapture(ev.pointerId);
  } catch {
    // Without a capture the drag still follows while the pointer stays on the jack.
  }
  jack.el.classList.add(TURNING);
  turning = jack.el;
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

function onKeyDown(ev) {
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
  document.addEventListener('pointerup', endAmount, true);
  document.addEventListener('pointercancel', endAmount, true);
  document.addEventListener('lostpointercapture', endAmount, true);
  document.addEventListener('dblclick', onDoubleClick, true);
  document.addEventListener('keydown', onKeyDown, true);
}
