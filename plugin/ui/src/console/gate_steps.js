// Where the model gates and the response slots join the page's hinges: the slot is built as
// a part of its filter rail, every gated control is recorded as it is built, both are
// applied on each console build and re-applied when one of their selectors is written, the
// gates also on every route change.

import { MODEL_GATE_SELECTORS } from '../data/model_gates.js';
import { RESPONSE_SLOT_SELECTORS } from '../data/filter_response.js';
import { registerStep } from '../util/hinge.js';
import { applyModelGates, modelGatedEls, noteGatedControl } from './model_gate_view.js';
import { applyResponseSlots, buildResponseSlot, responseSlots } from './response_slot.js';

export function registerGateSteps() {
  registerStep('consoleParts', 'responseSlot', buildResponseSlot);
  registerStep('controlBuilt', 'modelGates', noteGatedControl);
  registerStep('pageTeardown', 'modelGates', () => modelGatedEls.clear());
  registerStep('pageTeardown', 'responseSlots', () => {
    responseSlots.length = 0;
  });
  registerStep('buildSections', 'modelGates', () => {
    applyResponseSlots();
    applyModelGates();
  });
  registerStep('patchChanged', 'modelGates', applyModelGates);
  registerStep('noteParamWritten', 'modelGates', (id) => {
    if (RESPONSE_SLOT_SELECTORS.has(id)) applyResponseSlots();
    if (MODEL_GATE_SELECTORS.has(id)) applyModelGates();
  });
}
