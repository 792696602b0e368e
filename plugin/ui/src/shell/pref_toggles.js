// The machine preferences' setters and the switches that show them. Each setter holds the
// new state (stored unless `persist` is false), then paints whatever shows it where that
// exists: the switch button (class `active`, `aria-pressed` and its tooltip) and the
// settings dialog's checkbox or text box. The switches themselves are built with the
// settings dialog and the console's Display rail, which re-apply the stored states with
// `persist` false.
//
// A change that others must follow runs the hinge "preferenceChanged" with the
// preference's storage key: the cable layer redraws when the hardwired switch actually
// changed, and a header SAVE waiting for its confirming press disarms when the overwrite
// question is switched.

import { $, setAttr, setClass } from '../util/dom.js';
import { registerStep, runHinge } from '../util/hinge.js';
import { readStored } from '../util/storage.js';
import {
  ASK_BEFORE_OVERWRITE_KEY,
  cleanAuthor,
  HARDWIRED_CABLES_KEY,
  hardwiredCablesState,
  holdDefaultAuthor,
  holdSwitch,
  KNOB_WHEEL_EDITS_KEY,
  knobWheelEditsState,
  onlyOneMeansOn,
} from './machine_prefs.js';
import { installWheelRouter } from './wheel_router.js';

export const SETTINGS_AUTHOR_ID = 'settings-author';

// Per switch: its button, its settings checkbox and the button's tooltips.
export const PREF_SWITCHES = Object.freeze({
  knobWheelEdits: {
    button: 'knob-wheel-toggle',
    checkbox: 'settings-knob-wheel',
    on: 'Wheel edits are on. Scrolling over a knob adjusts it; scrolling elsewhere moves the console.',
    off: 'Wheel edits are off. Scrolling anywhere moves the console; click-drag adjusts knobs.',
  },
  hardwiredCables: {
    button: 'hardwired-toggle',
    checkbox: 'settings-hardwired',
    on: "The voice's hardwired cables are drawn. The dashed ones are connections nothing can change.",
    off: "The voice's hardwired cables are hidden. Only the connections you can move, and the effects chain, are drawn.",
  },
  askBeforeOverwrite: {
    button: 'overwrite-ask-toggle',
    checkbox: 'settings-confirm-overwrite',
    on: 'SAVE asks first when it would replace one of your own patches: the button reads OVERWRITE? and a second press confirms. The preset browser asks the same way about a name you type over an existing patch.',
    off: 'SAVE replaces your own patch on one press, and the preset browser saves over a name you type without asking first.',
  },
});

function paintSwitch(name, on) {
  const spec = PREF_SWITCHES[name];
  const button = $(spec.button);
  setClass(button, 'active', on);
  setAttr(button, 'aria-pressed', on ? 'true' : 'false');
  setAttr(button, 'title', on ? spec.on : spec.off);
  const box = $(spec.checkbox);
  if (box && box.checked !== on) box.checked = on;
}

function setSwitch(name, on, persist) {
  const state = holdSwitch(name, on, persist);
  paintSwitch(name, state);
  return state;
}

export function setKnobWheelEdits(enabled, persist = true) {
  return setSwitch('knobWheelEdits', enabled, persist);
}

export function setHardwiredCables(on, persist = true) {
  const was = hardwiredCablesState();
  const state = setSwitch('hardwiredCables', on, persist);
  if (state !== was) runHinge('preferenceChanged', HARDWIRED_CABLES_KEY);
  return state;
}

export function setAskBeforeOverwrite(on, persist = true) {
  const state = setSwitch('askBeforeOverwrite', on, persist);
  runHinge('preferenceChanged', ASK_BEFORE_OVERWRITE_KEY);
  return state;
}

// Returns the author as kept. The settings box is rewritten only when what it holds cleans
// to something else, so typing into it (a space between two words, say) is never undone
// under the caret.
export function setDefaultAuthor(name, persist = true) {
  const author = holdDefaultAuthor(name, persist);
  const box = $(SETTINGS_AUTHOR_ID);
  if (box && cleanAuthor(box.value) !== author) box.value = author;
  return author;
}

const wiredButtons = new WeakSet();

// Reads the stored wheel preference again, paints its switch and wires the switch's click
// (once per element), and installs the document's wheel router.
export function initKnobWheelEdits() {
  setKnobWheelEdits(onlyOneMeansOn(readStored(KNOB_WHEEL_EDITS_KEY)), false);
  const button = $(PREF_SWITCHES.knobWheelEdits.button);
  if (button && !wiredButtons.has(button)) {
    wiredButtons.add(button);
    button.addEventListener('click', () => setKnobWheelEdits(!knobWheelEditsState()));
  }
  installWheelRouter();
}

export function registerPreferenceSteps() {
  registerStep('startUp', 'knobWheelEdits', initKnobWheelEdits);
}
