// The gestures of a jack element (source jack, destination socket or plug). On a patched
// input a primary press starts the amount drag: the pointer is captured, the jack is marked
// as turning and its knob's value line shows the route's readout in the source's colour
// until the release; Up and Down nudge the depth; a double-click unplugs the route. None of
// these reaches the knob underneath.

import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { slotRoutes } from '../registry/page_state.js';
import { jackInfo } from './jack_info.js';
import {
  beginJackAtten, endJackAtten, jackAttenGesture, moveJackAtten, nudgeJackAtten, unpatchDestJack,
} from './jack_atten.js';
import { modDepthReadout } from './mod_readout.js';

const TURNING = 'jack--turning';

// The knob a socket or plug belongs to, when it is one.
function hostKnob(el) {
  const knob = el.parentElement && el.closest('.knob');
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

function endAmount(el) {
  const ended = endJackAtten();
  if (!ended) return;
  el.classList.remove(TURNING);
  const knob = hostKnob(el);
  if (knob && typeof knob.refresh === 'function') knob.refresh();
}

export function wireJack(el, key) {
  const info = jackInfo(key);
  if (!info) return;
  el.addEventListener('pointerdown', (ev) => {
    ev.stopPropagation();
    if (ev.button !== 0 || ev.altKey) return;
    if (info.kind !== 'dst' || !beginJackAtten(key, ev.clientY)) return;
    ev.preventDefault();
    try {
      el.setPointerCapture(ev.pointerId);
    } catch {
      // Without a capture the drag still follows while the pointer stays on the jack.
    }
    el.classList.add(TURNING);
  });
  el.addEventListener('pointermove', (ev) => {
    if (!el.classList.contains(TURNING)) return;
    showAmount(el, moveJackAtten(ev.clientY, ev.shiftKey));
  });
  el.addEventListener('pointerup', () => endAmount(el));
  el.addEventListener('pointercancel', () => endAmount(el));
  el.addEventListener('lostpointercapture', () => endAmount(el));
  el.addEventListener('dblclick', (ev) => {
    ev.stopPropagation();
    if (info.kind === 'dst') unpatchDestJack(info.idx, info.socket);
  });
  el.addEventListener('keydown', (ev) => {
    if (info.kind !== 'dst' || (ev.key !== 'ArrowUp' && ev.key !== 'ArrowDown')) return;
    const written = nudgeJackAtten(key, ev.key === 'ArrowUp' ? 1 : -1, ev.shiftKey);
    if (written === null) return;
    ev.preventDefault();
    ev.stopPropagation();
  });
}
