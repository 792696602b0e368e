// The gestures of the cables themselves, and the page-wide ends of a drag. A primary press
// on a cable's hit band is a yank: once the pointer has moved 8 screen pixels (not scaled by
// the console's zoom) the cable is pulled off and its route deleted; released before that
// it is a tap (the amount panel's). A double-click deletes the cable too. Alt-press starts
// a new drag from the cable's source, for a second route from it. Hovering a cable focuses
// it: it swells and the others dim.
//
// Pointer moves and releases anywhere reach here through the page's pointer hinges: they
// move the drag's band, end a drag released off every jack, and end a yank whose pointer
// capture was refused. Escape abandons a drag. A patched audio cable is pulled off the same
// way (its input back at its normal); a tap on it does nothing.

import { HINGE_STOP, callStep, registerStep } from '../util/hinge.js';
import { patchDrag } from '../registry/page_state.js';
import {
  applyCableFocus, cableLayer, cableSlotOf, registerCableLayerSteps, setAudioCableFocus, setCableFocus,
} from './cable_layer.js';
import {
  beginPatchDragFromCable, cancelPatchDrag, deleteCable, endPatchDragAt, movePatchDrag,
} from './cable_drag.js';
import { startPatchMode } from './patch_mode.js';
import { audioCableInputOf, audioCableJackOf } from './audio_cables.js';

export const CABLE_YANK_PX = 8;

let yank = null; // {pull, tap, x, y} of the press on a cable

// A patched audio cable is pulled off by writing its input's normal.
function unpatchAudio(id) {
  callStep('patchDrops', 'audioWrite', id, 0);
}

function onLayerPointerDown(ev) {
  if (ev.button !== 0) return;
  const slot = cableSlotOf(ev.target);
  const audio = slot < 0 ? audioCableJackOf(ev.target) : null;
  if (slot < 0 && !audio) return;
  ev.preventDefault();
  if (audio) {
    yank = { pull: () => unpatchAudio(audio), tap: () => {}, x: ev.clientX, y: ev.clientY };
  } else if (ev.altKey) {
    if (beginPatchDragFromCable(slot)) movePatchDrag(ev.clientX, ev.clientY);
    return;
  } else {
    yank = {
      pull: () => deleteCable(slot), tap: () => callStep('patchMenus', 'openAttenuverter', slot), x: ev.clientX, y: ev.clientY,
    };
  }
  try {
    ev.target.setPointerCapture(ev.pointerId);
  } catch {
    // The document-wide release still ends the yank.
  }
}

function onPointerMove(ev) {
  if (yank) {
    if (Math.hypot(ev.clientX - yank.x, ev.clientY - yank.y) < CABLE_YANK_PX) return;
    const { pull } = yank;
    yank = null;
    setCableFocus(null);
    pull();
    return;
  }
  if (patchDrag) movePatchDrag(ev.clientX, ev.clientY);
}

function onPointerUp(ev) {
  if (yank) {
    const { tap } = yank;
    yank = null;
    tap();
    return;
  }
  if (patchDrag) endPatchDragAt(ev.clientX, ev.clientY);
}

function onEscape() {
  if (!cancelPatchDrag()) return undefined;
  return HINGE_STOP;
}

let layerWired = null;

function wireLayer() {
  const layer = cableLayer();
  if (!layer || layerWired === layer) return;
  layerWired = layer;
  layer.addEventListener('pointerdown', onLayerPointerDown);
  layer.addEventListener('pointercancel', () => {
    yank = null;
  });
  layer.addEventListener('dblclick', (ev) => {
    const slot = cableSlotOf(ev.target);
    const audio = slot < 0 ? audioCableJackOf(ev.target) : null;
    if (slot < 0 && !audio) return;
    ev.preventDefault();
    if (audio) unpatchAudio(audio);
    else deleteCable(slot);
  });
  layer.addEventListener('pointerover', (ev) => {
    if (patchDrag || yank) return;
    const slot = cableSlotOf(ev.target);
    const audio = slot < 0 ? audioCableInputOf(ev.target) : null;
    if (slot >= 0) setCableFocus(slot);
    else if (audio) setAudioCableFocus(audio);
  });
  layer.addEventListener('pointerout', (ev) => {
    if (yank) return;
    const slot = cableSlotOf(ev.target);
    const audio = slot < 0 ? audioCableInputOf(ev.target) : null;
    if (slot >= 0 && cableSlotOf(ev.relatedTarget) !== slot) setCableFocus(null);
    else if (audio && audioCableInputOf(ev.relatedTarget) !== audio) setAudioCableFocus(null);
  });
}

export function registerCableSteps() {
  registerCableLayerSteps();
  registerStep('startUp', 'patchMode', () => {
    wireLayer();
    startPatchMode();
    applyCableFocus();
  });
  registerStep('pointerMove', 'cableDrag', onPointerMove);
  registerStep('pointerUp', 'cableDrag', onPointerUp);
  registerStep('escapeKey', 'cableGestures', onEscape);
}
