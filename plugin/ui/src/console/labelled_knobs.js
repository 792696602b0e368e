// The two knobs whose label is a selector of its own: the source-under-label knob (a depth
// whose source is chosen on its label, "Env 2>Cut") and the tuning knob (an oscillator's or
// LFO's tune amount whose label chooses the tuning law, "PITCH", "HERTZ" ...). The label is
// a button that opens the selector's choice list; its own presses, clicks and
// double-clicks stay off the knob (which acts on keys only when it has the focus itself).

import { make, setAttr, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { DISCRETE_LABELS, state } from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import { openEnumChoiceMenu } from './choice_menu.js';
import { choiceIndex, sourceLabelWords, sourceMenuLabels, tuneModeText } from './enum_model.js';
import { makeKnob } from './knob.js';

export const SOURCE_LABEL_HINT = '. Click to choose the source. ';
export const ADDS_TO_ROUTE_TEXT = 'A cable patched to this destination ADDS to this route rather than replacing it.';
export const MODE_LABEL_HINT = '. Click to change mode.';

// Selector id -> the function that reprints the knob label showing it.
export const sourceLabelRefreshers = Object.create(null);
export const tuningModeLabelRefreshers = Object.create(null);

function labelButton(className, role) {
  const attrs = { type: 'button', 'aria-haspopup': 'listbox', 'aria-expanded': 'false' };
  if (role) attrs.role = role;
  const button = make('button', { className: `k-label k-label--menu ${className}`, attrs });
  for (const type of ['pointerdown', 'mousedown', 'click', 'dblclick']) {
    button.addEventListener(type, (ev) => ev.stopPropagation());
  }
  return button;
}

// The depth knob `d` whose label chooses its source `srcDef`; `row` is its entry of the
// source-under-label table ({src, tail, off}). With fewer than two source choices the knob
// keeps a plain label.
export function makeSourcedKnob(d, srcDef, row, ariaLabel) {
  const labels = DISCRETE_LABELS[srcDef.id];
  if (!labels || labels.length < 2) return makeKnob(d, ariaLabel);
  const button = labelButton('k-label--source');
  const el = makeKnob(d, ariaLabel, button);
  const index = () => choiceIndex(state.values[srcDef.id], labels.length, srcDef.def);

  function paint() {
    const words = sourceLabelWords(row, labels, index());
    el.labelText = words.text;
    setText(button, words.text);
    setAttr(button, 'aria-label', `${d.name} source: ${words.full}`);
    setAttr(button, 'title', `${words.full} → ${row.tail}${SOURCE_LABEL_HINT}${ADDS_TO_ROUTE_TEXT}`);
  }
  button.addEventListener('click', () => {
    openEnumChoiceMenu(button, sourceMenuLabels(row, labels), index(), (i) => setParam(srcDef, i), paint,
      `${d.name} source`);
  });
  sourceLabelRefreshers[srcDef.id] = paint;
  paint();
  return el;
}

// The tune amount `d` whose label chooses its tuning law `modeDef`. A new law is written
// through setParam, which re-expresses the amount so the pitch or rate stays put.
export function makeTuningKnob(d, modeDef, ariaLabel) {
  const labels = DISCRETE_LABELS[modeDef.id] || [];
  const button = labelButton('k-label--mode', 'combobox');
  const el = makeKnob(d, ariaLabel, button);
  el.classList.add('knob--tuning');
  const index = () => choiceIndex(state.values[modeDef.id], labels.length, modeDef.def);

  function paint() {
    const i = index();
    const text = tuneModeText(i, labels);
    const named = `${modeDef.name}: ${labels[i] ?? text}`;
    el.labelText = text;
    setText(button, text);
    setAttr(button, 'aria-label', named);
    setAttr(button, 'title', `${named}${MODE_LABEL_HINT}`);
  }
  button.addEventListener('click', () => {
    openEnumChoiceMenu(button, labels, index(), (i) => setParam(modeDef, i), paint, modeDef.name);
  });
  // The amount's readout follows the law, so the knob repaints with its label.
  tuningModeLabelRefreshers[modeDef.id] = () => {
    paint();
    el.refresh();
  };
  paint();
  return el;
}

// A write of a selector shown on a knob's label reprints that label.
export function registerLabelledKnobSteps() {
  registerStep('noteParamWritten', 'sourceLabels', (id) => {
    const source = sourceLabelRefreshers[id];
    if (source) source();
    const mode = tuningModeLabelRefreshers[id];
    if (mode) mode();
  });
}
