// The one control factory: every registry entry the console draws becomes the control its
// kind calls for (controlKind): the rotary knob, the tuning knob, the source-under-label
// knob, the modulation-input socket, the segmented switch or the drop-down. Lamps are
// chosen by the rails that list them, not here.

import { SOURCE_UNDER_LABEL } from '../data/source_under_label.js';
import { defsById, DISCRETE_LABELS } from '../registry/page_state.js';
import { tuneModeIdFor } from '../registry/tune_amounts.js';
import { registerChoiceMenuSteps } from './choice_menu.js';
import { makeSegmented, makeSelect, registerEnumControlSteps } from './enum_controls.js';
import { controlKind } from './enum_model.js';
import { makeKnob } from './knob.js';
import { makeSourcedKnob, makeTuningKnob, registerLabelledKnobSteps } from './labelled_knobs.js';
import { makeModInSocket } from './modin_socket.js';

export function makeControl(d, ariaLabel) {
  const labels = DISCRETE_LABELS[d.id];
  switch (controlKind(d)) {
    case 'tuning':
      return makeTuningKnob(d, defsById.get(tuneModeIdFor(d.id)), ariaLabel);
    case 'sourced': {
      const row = SOURCE_UNDER_LABEL[d.id];
      return makeSourcedKnob(d, defsById.get(row.src), row, ariaLabel);
    }
    case 'modin':
      return makeModInSocket(d, labels, ariaLabel);
    case 'segmented':
      return makeSegmented(d, labels, ariaLabel);
    case 'select':
      return makeSelect(d, labels, ariaLabel);
    default:
      return makeKnob(d, ariaLabel);
  }
}

export function registerControlSteps() {
  registerChoiceMenuSteps();
  registerEnumControlSteps();
  registerLabelledKnobSteps();
}
