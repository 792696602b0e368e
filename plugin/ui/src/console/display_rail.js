// The Circuit page's Display rail: a rail that owns no parameter and carries the everyday
// switches of the page instead, each a button with an LED, lit (class "active",
// `aria-pressed`) while on: the signal-flow overlay, the wheel edits, the hardwired cables,
// the overwrite question, and the Settings dialog's opener. Under them it borrows the
// console preferences (#console-prefs: the console-scale picker and the theme button),
// which return to their park before each build.
//
// The rail is drawn with its title row only (`buildDisplayModule`); the switches are added
// after the page is built (`installOverlayToggles`), when the three preferences are
// re-applied from storage without being stored again. The preferences' switches carry the
// tooltip of their state (their setters write it); "Flow" and "Settings ⚙" have one each.

import { railEls } from '../registry/page_state.js';
import { $, make } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { readStored } from '../util/storage.js';
import {
  allButZeroMeansOn, ASK_BEFORE_OVERWRITE_KEY, askBeforeOverwriteState, HARDWIRED_CABLES_KEY, hardwiredCablesState,
  KNOB_WHEEL_EDITS_KEY, knobWheelEditsState, onlyOneMeansOn,
} from '../shell/machine_prefs.js';
import {
  PREF_SWITCHES, setAskBeforeOverwrite, setHardwiredCables, setKnobWheelEdits,
} from '../shell/pref_toggles.js';
import { openSettingsModal } from '../shell/settings_dialog.js';
import { FLOW_TOGGLE_ID, setSignalFlow, signalFlowState } from '../shell/signal_flow.js';

export const DISPLAY_RAIL = 'display';
export const CONSOLE_PREFS_ID = 'console-prefs';

// The five switches in order: element, label, the fixed tooltip of the two without a state
// text of their own, and the preference's storage key, reading rule, state and setter.
export const DISPLAY_SWITCHES = Object.freeze([
  Object.freeze({
    id: FLOW_TOGGLE_ID,
    label: 'Flow',
    title: 'Dim every rail the audio does not pass through, derived live from the routing and the FX switches',
  }),
  Object.freeze({
    id: PREF_SWITCHES.knobWheelEdits.button,
    label: 'Wheel Edits',
    pref: { key: KNOB_WHEEL_EDITS_KEY, read: onlyOneMeansOn, state: knobWheelEditsState, set: setKnobWheelEdits },
  }),
  Object.freeze({
    id: PREF_SWITCHES.hardwiredCables.button,
    label: 'Hardwired',
    pref: { key: HARDWIRED_CABLES_KEY, read: onlyOneMeansOn, state: hardwiredCablesState, set: setHardwiredCables },
  }),
  Object.freeze({
    id: PREF_SWITCHES.askBeforeOverwrite.button,
    label: 'Ask Before Overwrite',
    pref: {
      key: ASK_BEFORE_OVERWRITE_KEY, read: allButZeroMeansOn, state: askBeforeOverwriteState, set: setAskBeforeOverwrite,
    },
  }),
  Object.freeze({
    id: 'display-settings-toggle',
    label: 'Settings ⚙',
    title: 'Open the Orvane settings dialog for display scaling, window resize, and layout preferences',
  }),
]);

// The rail with its title row; the switches come with `installOverlayToggles`.
export function buildDisplayModule(group) {
  const el = make('div', { className: `control-module control-module--${group.key}` });
  if (group.family) el.dataset.family = group.family;
  el.append(make('div', { className: 'module-head' }, [make('span', { className: 'module-title', text: group.title })]));
  return el;
}

function pressed(spec) {
  if (spec.id === FLOW_TOGGLE_ID) setSignalFlow(!signalFlowState());
  else if (spec.pref) spec.pref.set(!spec.pref.state());
  else openSettingsModal();
}

function switchButton(spec) {
  const attrs = { type: 'button', 'aria-pressed': 'false' };
  if (spec.title) attrs.title = spec.title;
  const button = make('button', { id: spec.id, className: 'btn small display-switch', attrs }, [
    make('span', { className: 'led', attrs: { 'aria-hidden': 'true' } }),
    make('span', { className: 'display-switch-label', text: spec.label }),
  ]);
  button.addEventListener('click', () => pressed(spec));
  return button;
}

// The stored state where storage answers, else the state in force (a change made while
// storage cannot be written lasts until the page reloads).
function storedState(pref) {
  const text = readStored(pref.key, null);
  return text === null ? pref.state() : pref.read(text);
}

// Adds the switches to the Display rail of the page just built, paints each one, and moves
// the console preferences in under them. Nothing happens on a page without the rail.
export function installOverlayToggles() {
  const rail = railEls.get(DISPLAY_RAIL);
  if (!rail) return false;
  rail.append(make('div', { className: 'display-switches' }, DISPLAY_SWITCHES.map(switchButton)));
  for (const spec of DISPLAY_SWITCHES) {
    if (spec.pref) spec.pref.set(storedState(spec.pref), false);
  }
  setSignalFlow(signalFlowState());
  const prefs = $(CONSOLE_PREFS_ID);
  if (prefs) rail.append(prefs);
  return true;
}

export function registerDisplayRailSteps() {
  registerStep('railBuilders', 'displaySettings', (group) => buildDisplayModule(group));
  registerStep('buildSections', 'displayToggles', installOverlayToggles);
}
