// The two programming styles, one button and one machine preference: MENUS ("prog"), where
// no cable is drawn and the cables of the jack under the pointer appear as ghosts, and
// CABLES, where every cable hangs on the layer. The sound is the same in both. The button
// always reads "CABLES"; it is lit in CABLES mode. The choice is kept in the web view's
// storage under "orvane.patchMode"; anything stored but "cables" means MENUS.

import { $, setAttr, setClass } from '../util/dom.js';
import { callStep } from '../util/hinge.js';
import { readStored, writeStored } from '../util/storage.js';
import { renderCables, setShowAllCables } from './cable_layer.js';

export const PATCH_MODE_KEY = 'orvane.patchMode';
export const PATCH_MODE_BUTTON = 'patch-mode-toggle';
export const PATCH_MODE_TITLES = Object.freeze({
  cables: 'Hide cables (keep patch)',
  prog: 'Show all cables',
});

// The mode a stored or requested text means: "cables", or "prog" for anything else.
export function patchModeFrom(text) {
  return text === 'cables' ? 'cables' : 'prog';
}

let mode = 'prog';

export function patchModeState() {
  return mode;
}

function paintButton() {
  const button = $(PATCH_MODE_BUTTON);
  const on = mode === 'cables';
  setClass(button, 'active', on);
  setAttr(button, 'aria-pressed', on ? 'true' : 'false');
  setAttr(button, 'title', PATCH_MODE_TITLES[mode]);
}

// Switches the style: the body class "mode-cables", every cable shown in CABLES mode, the
// button, the stored choice (unless `persist` is false), then the columns re-packed and the
// layer redrawn. Returns the mode in force.
export function setPatchMode(next, persist = true) {
  mode = patchModeFrom(next);
  if (typeof document !== 'undefined') setClass(document.body, 'mode-cables', mode === 'cables');
  paintButton();
  if (persist) writeStored(PATCH_MODE_KEY, mode);
  setShowAllCables(mode === 'cables');
  callStep('buildSections', 'repack');
  renderCables();
  return mode;
}

let wired = false;

// At start: the stored mode applied, and the button's click toggles.
export function startPatchMode() {
  setPatchMode(readStored(PATCH_MODE_KEY), false);
  const button = $(PATCH_MODE_BUTTON);
  if (!button || wired) return;
  wired = true;
  button.addEventListener('click', () => setPatchMode(mode === 'cables' ? 'prog' : 'cables'));
}
