// Making a connection by dragging a cable, and the visible refusal of an illegal one. A
// drag starts on any jack (a source's output or a destination's input; from an input the
// route is made the other way round), shows a rubber band from the start jack to the
// pointer, asks the route verdict over every jack and knob it crosses, and on release
// either makes the route through the route writer or refuses on screen, sending nothing.
//
// A refusal flashes the start jack red with "REFUSED: " and the reason as its tooltip for
// 700 ms (a repaint during the flash parks its text, which returns when the flash ends) and
// says "Patch refused: " and the reason in the live region for 1400 ms.

import { $, setText } from '../util/dom.js';
import { callStep } from '../util/hinge.js';
import { jackEls, patchDrag, replacePatchDrag, slotRoutes } from '../registry/page_state.js';
import { MOD_IN_IDS, modInDragOver } from './mod_in.js';
import { audioDropVerdict } from './audio_patch.js';
import { jackInfo } from './jack_info.js';
import { srcJackKey } from './jack_keys.js';
import { addModRoute, removeModRoute, isRouteSlot } from './route_mirror.js';
import {
  MATRIX_FULL, ONLY_A_SOURCE, REFUSED_PREFIX, RELEASED_ON_NOTHING, patchValidity, resolveJackKey,
} from './patch_validity.js';
import { paintCableLayer, setBandPointer, updateBand } from './cable_layer.js';
import { holdTooltips, releaseTooltips } from '../shell/drag_tooltips.js';

export const REFUSAL_FLASH_MS = 700;
export const REFUSAL_SPOKEN_MS = 1400;
export const REFUSAL_SPOKEN_PREFIX = 'Patch refused: ';
const REFUSED_CLASS = 'jack--refused';

let lastRefusal = null;
let refusalToken = 0;
let spokenToken = 0;

export function lastRefusalState() {
  return lastRefusal ? { ...lastRefusal } : null;
}

// The flash on the jack a refused drag started from.
function flashJack(el, reason) {
  if (!el.classList.contains(REFUSED_CLASS)) {
    el.realTitle = el.getAttribute('title') || '';
    el.parkedTitle = undefined;
  }
  refusalToken += 1;
  const token = refusalToken;
  el.refusalToken = token;
  el.classList.add(REFUSED_CLASS);
  el.setAttribute('title', REFUSED_PREFIX + reason);
  setTimeout(() => {
    if (el.refusalToken !== token) return;
    el.classList.remove(REFUSED_CLASS);
    if ((el.getAttribute('title') || '').startsWith(REFUSED_PREFIX)) {
      el.setAttribute('title', el.parkedTitle !== undefined ? el.parkedTitle : el.realTitle);
    }
    el.parkedTitle = undefined;
  }, REFUSAL_FLASH_MS);
}

function speak(reason) {
  const region = $('patch-refusal');
  if (!region) return;
  spokenToken += 1;
  const token = spokenToken;
  setText(region, REFUSAL_SPOKEN_PREFIX + reason);
  setTimeout(() => {
    if (token === spokenToken && region.textContent.startsWith('Patch refused')) setText(region, '');
  }, REFUSAL_SPOKEN_MS);
}

// Says why a gesture from `fromKey` was refused; nothing reaches the engine.
export function refusePatch(fromKey, reason) {
  lastRefusal = { from: fromKey, reason };
  const el = jackEls.get(fromKey);
  if (el) flashJack(el, reason);
  speak(reason);
}

// Starts a drag from jack `key` (opts.alt: the Alt key was held). A key naming no jack does
// nothing. Returns whether a drag started.
export function beginPatchDrag(key, opts = {}) {
  const from = resolveJackKey(key);
  const info = jackInfo(from);
  if (!info) return false;
  callStep('patchMenus', 'close');
  replacePatchDrag({
    from,
    alt: Boolean(opts.alt),
    over: null,
    valid: false,
    bandValid: true,
    reason: '',
    origin: null,
    pointer: null,
    family: info.family,
    audioSrc: info.kind === 'src' ? info.audioSrc : null,
  });
  holdTooltips();
  paintCableLayer();
  return true;
}

// Alt-press on a drawn cable: a new drag from that cable's source.
export function beginPatchDragFromCable(slot, opts = {}) {
  const route = isRouteSlot(slot) ? slotRoutes[slot] : null;
  if (!route) return false;
  return beginPatchDrag(srcJackKey(route.sourceIdx), { alt: true, ...opts });
}

// The pointer moved (screen coordinates): only the band's end follows.
export function movePatchDrag(clientX, clientY) {
  if (!patchDrag) return;
  setBandPointer(patchDrag, clientX, clientY);
  updateBand();
}

// The pointer entered jack or knob `key` during a drag: the verdict is recorded and shown
// on the band. A null key (the pointer left every jack) shows the band as refused.
export function patchDragOver(key) {
  const drag = patchDrag;
  if (!drag) return null;
  drag.over = key || null;
  if (!key) {
    drag.valid = false;
    drag.reason = RELEASED_ON_NOTHING;
    drag.bandValid = false;
  } else {
    const v = patchValidity(drag.from, key);
    drag.valid = v.ok;
    drag.reason = v.reason;
    drag.bandValid = v.ok;
  }
  updateBand();
  return { ok: drag.valid, reason: drag.reason };
}

// The band's verdict over a modulation-input socket (valid exactly when the drag started on
// a source).
export function modInBandOver(id) {
  const drag = patchDrag;
  if (!drag) return;
  modInDragOver(id, drag);
  drag.over = null;
  drag.bandValid = drag.valid;
  updateBand();
}

// The band's verdict over an audio input: valid when the drag carries an audio output the
// input may take.
export function audioBandOver(id) {
  const drag = patchDrag;
  if (!drag) return;
  const carries = drag.audioSrc !== null && drag.audioSrc !== undefined;
  const v = carries ? audioDropVerdict(id, drag.audioSrc) : { ok: false, reason: RELEASED_ON_NOTHING };
  drag.over = null;
  drag.valid = v.ok;
  drag.reason = v.reason;
  drag.bandValid = v.ok;
  updateBand();
}

function finish() {
  const drag = patchDrag;
  replacePatchDrag(null);
  if (drag) releaseTooltips();
  return drag;
}

// Released on jack or knob `key`: the route is made, or the refusal says why. Returns the
// slot made, or -1.
export function endPatchDrag(key) {
  const drag = finish();
  if (!drag) return -1;
  if (!key) {
    refusePatch(drag.from, RELEASED_ON_NOTHING);
    paintCableLayer();
    return -1;
  }
  const v = patchValidity(drag.from, key);
  if (!v.ok) {
    refusePatch(drag.from, v.reason);
    paintCableLayer();
    return -1;
  }
  const slot = addModRoute(v.source, v.destination);
  if (slot < 0) {
    refusePatch(drag.from, MATRIX_FULL);
    paintCableLayer();
    return -1;
  }
  callStep('patchMenus', 'openAttenuverter', slot);
  return slot;
}

// The modulation-input socket at a screen point, from the elements under it (the cable
// layer's own drawing is looked through).
function modInAt(clientX, clientY) {
  for (const el of document.elementsFromPoint(clientX, clientY)) {
    if (el.closest('#patch-layer')) continue;
    const cell = el.closest('[data-mod-in]');
    return cell && MOD_IN_IDS.has(cell.dataset.modIn) ? cell.dataset.modIn : null;
  }
  return null;
}

// Released anywhere but on a jack or knob: a modulation-input socket takes a source; the
// audio inputs answer for themselves; anything else is "released on nothing".
export function endPatchDragAt(clientX, clientY) {
  const drag = finish();
  if (!drag) return false;
  const info = jackInfo(drag.from);
  const modIn = modInAt(clientX, clientY);
  let done = false;
  if (modIn) {
    if (info && info.kind === 'src') done = callStep('patchDrops', 'modIn', modIn, info.idx) !== null;
    else refusePatch(drag.from, ONLY_A_SOURCE);
  } else {
    // The audio inputs' own drop: null or nothing when no audio input is under the point,
    // true when patched, else the refusal's reason.
    const answer = callStep('patchDrops', 'audioIn', drag, clientX, clientY);
    if (answer === undefined || answer === null) refusePatch(drag.from, RELEASED_ON_NOTHING);
    else if (answer === true) done = true;
    else refusePatch(drag.from, String(answer));
  }
  paintCableLayer();
  return done;
}

// Escape: the gesture is dropped and nothing is sent.
export function cancelPatchDrag() {
  if (!finish()) return false;
  paintCableLayer();
  return true;
}

// Deletes a modulation cable's route (a double-click, or a cable pulled off).
export function deleteCable(slot) {
  return removeModRoute(slot);
}

export function patchDragState() {
  return patchDrag ? { ...patchDrag } : null;
}
