// The console scale: the whole console (the element "app") is drawn with CSS zoom at the
// factor in force, and its height is the window's divided by the factor, so the console is
// laid out again at the scaled size (a smaller scale fits more rails per column, a larger
// one gives larger targets) rather than magnified. Two pickers offer the stops: the
// console's own (#ui-scale, in the console preferences a rail borrows) and the Settings
// dialog's (#settings-ui-scale).
//
// A change can resize the plug-in window to match (auto-resize, on unless the player turned
// it off), so the console keeps its layout at the new size. Opening the editor applies the
// stored scale without resizing anything: the host decides the window a project opens with.
//
// Preferences: "orvane-ui-scale" (the scale as decimal text) and
// "orvane-auto-resize-window" ("0" turns it off).

import { postToEngine } from '../bridge/transport.js';
import { $, make, setStyle } from '../util/dom.js';
import { registerStep, runHinge } from '../util/hinge.js';
import { readStored, writeStored } from '../util/storage.js';
import { replaceUiScale, uiScale } from '../util/client_px.js';
import {
  clampUiScale, UI_SCALE_MAX, UI_SCALE_MIN, UI_SCALE_STOPS, uiScaleOptions, uiScalePercent, uiScaleWindowSize,
} from './ui_scale_model.js';

export { fromClientPx } from '../util/client_px.js';

export const UI_SCALE_KEY = 'orvane-ui-scale';
export const AUTO_RESIZE_KEY = 'orvane-auto-resize-window';
export const UI_SCALE_PICKER_IDS = Object.freeze(['ui-scale', 'settings-ui-scale']);
export const AUTO_RESIZE_CHECKBOX_ID = 'settings-auto-resize';

let autoResize = null;

// Reads the stored switch on first use: off only for exactly "0".
export function autoResizeWindowState() {
  if (autoResize === null) autoResize = readStored(AUTO_RESIZE_KEY) !== '0';
  return autoResize;
}

// Stores the switch and ticks the Settings box to match; returns the new state.
export function setAutoResizeWindow(on) {
  autoResize = Boolean(on);
  writeStored(AUTO_RESIZE_KEY, autoResize ? '1' : '0');
  const box = typeof document === 'undefined' ? null : $(AUTO_RESIZE_CHECKBOX_ID);
  if (box && box.checked !== autoResize) box.checked = autoResize;
  return autoResize;
}

export function uiScaleState() {
  return { scale: uiScale, min: UI_SCALE_MIN, max: UI_SCALE_MAX, stops: UI_SCALE_STOPS.slice() };
}

// Shows the scale in force in a picker: its options are rewritten only when the set of
// options changes (a scale between two stops adds an option of its own).
function paintPicker(select) {
  if (!select) return;
  const options = uiScaleOptions(uiScale);
  const have = [...select.options].map((o) => o.value);
  if (have.length !== options.length || have.some((v, i) => v !== options[i].value)) {
    select.replaceChildren(...options.map((o) => make('option', { text: o.text, attrs: { value: o.value } })));
  }
  const value = String(uiScalePercent(uiScale));
  if (select.value !== value) select.value = value;
}

// Applies a scale and returns the scale now in force. A value outside the range is limited
// to it, one that is no scale gives 1. When the scale moved: the window follows (when
// `shouldResizeWindow` and auto-resize are on; the native side keeps the size within what a
// window may be, and a size the host refuses leaves the console scaled all the same), and
// the layout's followers (cables, floating panels, the keyboard's range) measure again.
export function setUiScale(value, shouldResizeWindow = true) {
  const next = clampUiScale(value);
  const moved = next !== uiScale;
  replaceUiScale(next);
  setStyle(document.documentElement, '--ui-scale', String(next));
  writeStored(UI_SCALE_KEY, String(next));
  for (const id of UI_SCALE_PICKER_IDS) paintPicker($(id));
  if (moved && shouldResizeWindow && autoResizeWindowState()) {
    postToEngine({ type: 'setWindowSize', ...uiScaleWindowSize(next) });
  }
  if (moved) {
    runHinge('layoutChanged');
    runHinge('uiScaleChanged', next);
  }
  return next;
}

const wiredPickers = new WeakSet();

// Fills a picker and wires its choice (once per element).
export function wireUiScalePicker(select) {
  if (!select) return;
  paintPicker(select);
  if (wiredPickers.has(select)) return;
  wiredPickers.add(select);
  select.addEventListener('change', () => setUiScale(Number(select.value) / 100));
}

// Start-up: both pickers filled and wired, then the stored scale applied without resizing
// the window (1 when none is stored or storage cannot be read).
export function initUiScale() {
  for (const id of UI_SCALE_PICKER_IDS) wireUiScalePicker($(id));
  return setUiScale(readStored(UI_SCALE_KEY, '1'), false);
}

export function registerUiScaleSteps() {
  registerStep('startUp', 'consoleScale', initUiScale);
}
