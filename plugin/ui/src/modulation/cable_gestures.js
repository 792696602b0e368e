// The gestures of the cables themselves, and the page-wide ends of a drag. A primary press
// on a cable's hit band is a yank: once the pointer has moved 8 screen pixels (not scaled by
// the console's zoom) the cable is pulled off and its route deleted; released before that
// it is a tap (the amount panel's). A double-click deletes the cable too. Alt-press starts
// a new drag from the cable's source, for a second route from it. Hovering a cable focuses
// it: it swells and the others dim.
//
// Pointer moves and releases anywhere reach here through the page's pointer hinges: they
// move the drag's band, end a drag released off every jack, and end a yank whose pointer
// capture was refused. Escape abandons a drag.

import { HINGE_STOP, callStep, registerStep } from '../util/hinge.js';
import { patchDrag } from '../registry/page_state.js';
import {
  applyCableFocus, cableLayer, cableSlotOf, registerCableLayerSteps, setCableFocus,
} from './cable_layer.js';
import {
  beginPatchDragFromCable, cancelPatchDrag, deleteCable, endPatchDragAt, movePatchDrag,
} from './cable_drag.js';
import { startPatchMode } from './patch_mode.js';

export const CABLE_YANK_PX = 8;

let yank = null; // {slot, x, y} of the press on a cable

function onLayerPointerDown(ev) {
  const slot = cableSlotOf(ev.target);
  if (slot < 0 || ev.button !== 0) return;
  ev.preventDefault();
  if (ev.altKey) {
    if (beginPatchDragFromCable(slot)) movePatchDrag(ev.clientX, ev.clientY);
    return;
  }
  yank = { slot, x: ev.clientX, y: ev.clientY };
  try {
    ev.target.setPointerCapture(ev.pointerId);
  } catch {
    // The document-wide release still ends the yank.
  }
}

function onPointerMove(ev) {
  if (yank) {
    if (Math.hypot(ev.clientX - yank.x, ev.clientY - yank.y) < CABLE_YANK_PX) return;
    const { slot } = yank;
    yank = null;
    setCableFocus(null);
    deleteCable(slot);
    return;
  }
  if (patchDrag) movePatchDrag(ev.clientX, ev.clientY);
}

function onPointerUp(ev) {
  if (yank) {
    const { slot } = yank;
    yank = null;
    callStep('patchMenus', 'openAttenuverter', slot);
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
    if (slot < 0) return;
    ev.preventDefault();
    deleteCable(slot);
  });
  layer.addEventListener('pointerover', (ev) => {
    const slot = cableSlotOf(ev.target);
    if (slot >= 0 && !patchDrag && !yank) setCableFocus(slot);
  });
  layer.addEventListener('pointerout', (ev) => {
    const slot = cableSlotOf(ev.target);
    if (slot >= 0 && cableSlotOf(ev.relatedTarget) !== slot && !yank) setCableFocus(null);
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
