// The console scale: the whole console (the element "app") is drawn at the factor in force
// and pinned to the window, so it is laid out again at the window's size divided by the
// factor (a smaller scale fits more rails per column, a larger one gives larger targets)
// rather than magnified. Two pickers offer the stops: the console's own (#ui-scale, in the
// console preferences a rail borrows) and the Settings dialog's (#settings-ui-scale).
//
// The factor drawn is the player's scale times the window's fit: 1 in any window the editor
// allows, less in a window a host or window manager forced below the editor's minimum, so
// the console is laid out as in the minimum window and shrunk into the smaller one rather
// than cut at its right and bottom edges. At 1 and above the console is drawn with CSS zoom;
// below 1 with a transform, because WebKit (the web view the editor ships with) keeps any
// text of 9 px or more at 9 screen pixels at least under a zoom below 1, so zoomed texts
// would outgrow the boxes laid out for them while a transform shrinks texts with their boxes.
//
// A change can resize the plug-in window to match (auto-resize, on unless the player turned
// it off), so the console keeps its layout at the new size. Opening the editor applies the
// stored scale without resizing anything: the host decides the window a project opens with.
//
// Preferences: "orvane-ui-scale" (the scale as decimal text) and
// "orvane-auto-resize-window" ("0" turns it off).

import { postToEngine } from '../bridge/transport.js';
import { $, make, setClass, setStyle } from '../util/dom.js';
import { registerStep, runHinge } from '../util/hinge.js';
import { readStored, writeStored } from '../util/storage.js';
import { CONSOLE_ELEMENT_ID, replaceUiScale, uiScale } from '../util/client_px.js';
import {
  clampUiScale, consoleFit, consoleLayoutWidth, consoleWidthClasses, UI_SCALE_DEFAULT, UI_SCALE_MAX, UI_SCALE_MIN,
  UI_SCALE_STOPS, uiScaleOptions, uiScalePercent, uiScaleWindowSize,
} from './ui_scale_model.js';
import { fitHeader, watchHeaderRoom } from './header_room.js';

export { fromClientPx } from '../util/client_px.js';

export const UI_SCALE_KEY = 'orvane-ui-scale';
export const AUTO_RESIZE_KEY = 'orvane-auto-resize-window';
export const UI_SCALE_PICKER_IDS = Object.freeze(['ui-scale', 'settings-ui-scale']);
export const AUTO_RESIZE_CHECKBOX_ID = 'settings-auto-resize';

let autoResize = null;
// The player's scale, and the window's fit (below 1 only in a window under the minimum).
let chosen = UI_SCALE_DEFAULT;
let fit = 1;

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

// The player's scale and the pickers' range; `fit` and `drawn` (the scale times the fit)
// say what the console is drawn at.
export function uiScaleState() {
  return { scale: chosen, min: UI_SCALE_MIN, max: UI_SCALE_MAX, stops: UI_SCALE_STOPS.slice(), fit, drawn: uiScale };
}

// Draws the console at the player's scale times the fit (see the head of this file for the
// two ways), and gives it the layout rules of the width it has at that factor; returns
// whether the factor drawn or a rule moved.
function drawConsoleScale() {
  const drawn = chosen * fit;
  let moved = drawn !== uiScale;
  if (moved) replaceUiScale(drawn);
  setStyle(document.documentElement, '--console-scale', String(drawn));
  const app = $(CONSOLE_ELEMENT_ID);
  setClass(app, 'app--shrunk', drawn < 1);
  for (const { className, on } of consoleWidthClasses(consoleLayoutWidth(window.innerWidth, drawn))) {
    if (app && app.classList.contains(className) !== on) moved = true;
    setClass(app, className, on);
  }
  return moved;
}

// Shows the scale in force in a picker: its options are rewritten only when the set of
// options changes (a scale between two stops adds an option of its own).
function paintPicker(select) {
  if (!select) return;
  const options = uiScaleOptions(chosen);
  const have = [...select.options].map((o) => o.value);
  if (have.length !== options.length || have.some((v, i) => v !== options[i].value)) {
    select.replaceChildren(...options.map((o) => make('option', { text: o.text, attrs: { value: o.value } })));
  }
  const value = String(uiScalePercent(chosen));
  if (select.value !== value) select.value = value;
}

// Applies a scale and returns the scale now in force. A value outside the range is limited
// to it, one that is no scale gives 1. When the scale moved: the window follows (when
// `shouldResizeWindow` and auto-resize are on; the native side keeps the size within what a
// window may be, and a size the host refuses leaves the console scaled all the same), and
// the layout's followers (cables, floating panels, the keyboard's range) measure again.
export function setUiScale(value, shouldResizeWindow = true) {
  const next = clampUiScale(value);
  const moved = next !== chosen;
  chosen = next;
  setStyle(document.documentElement, '--ui-scale', String(next));
  drawConsoleScale();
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

// The window's fit and the console's width, measured again: a change redraws the console and
// its followers measure again, as after a change of the scale.
function followWindow() {
  fit = consoleFit(window.innerWidth, window.innerHeight);
  if (!drawConsoleScale()) return;
  runHinge('layoutChanged');
  runHinge('uiScaleChanged', chosen);
}

// Start-up: both pickers filled and wired, the window's fit followed, the header's room
// kept (header_room.js), then the stored scale applied without resizing the window (1 when none is stored or
// storage cannot be read).
export function initUiScale() {
  for (const id of UI_SCALE_PICKER_IDS) wireUiScalePicker($(id));
  fit = consoleFit(window.innerWidth, window.innerHeight);
  window.addEventListener('resize', followWindow);
  watchHeaderRoom();
  return setUiScale(readStored(UI_SCALE_KEY, '1'), false);
}

export function registerUiScaleSteps() {
  registerStep('startUp', 'consoleScale', initUiScale);
  registerStep('buildSections', 'headerRoom', fitHeader);
}
