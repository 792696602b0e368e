// The one path by which the console builds a parameter's control (rails, header, VCA
// stacks and the special modules alike): the control factory's element, recorded in
// builtCtlById, with the envelope knobs' size classes, then announced on the hinge
// "controlBuilt" (the destination anchors and the model gates register it there).

import { registerStep, runHinge } from '../util/hinge.js';
import { builtCtlById, defsById, DISCRETE_LABELS, knobElsById, railEls } from '../registry/page_state.js';
import { SOURCE_UNDER_LABEL_SRC } from '../data/source_under_label.js';
import { tuneAmountIdFor } from '../registry/tune_amounts.js';
import { makeParamToggle } from './enum_controls.js';
import { controlKind } from './enum_model.js';
import { makeControl } from './make_control.js';

const ENV_STAGE = /^env\d*_[adsr]$/;
const ENV_SHAPE = /^(env\d*_(punch|hold)|vel_env\d+_(level|rate))$/;

function registered(d, el) {
  builtCtlById.set(d.id, el);
  if (ENV_STAGE.test(d.id)) el.classList.add('knob--env-stage');
  else if (ENV_SHAPE.test(d.id)) el.classList.add('knob--env-shape');
  runHinge('controlBuilt', d.id, el);
  return el;
}

// The control for registry entry d, registered.
export function buildControl(d, ariaLabel) {
  return registered(d, makeControl(d, ariaLabel));
}

// The lamp switch for registry entry d, registered.
export function buildLamp(d) {
  return registered(d, makeParamToggle(d));
}

// The knob whose label shows selector `id`, when that knob is drawn from `members` (a set of
// ids): a source selector on its depth knob's label, a tune mode on its amount's. Such a
// selector is not drawn as a control of its own. Null for any other id.
export function foldingKnob(id, members) {
  const depth = SOURCE_UNDER_LABEL_SRC[id];
  if (depth && members.has(depth) && defsById.has(depth) && (DISCRETE_LABELS[id] || []).length >= 2
    && controlKind(defsById.get(depth)) === 'sourced') return depth;
  const amount = tuneAmountIdFor(id);
  if (amount && members.has(amount) && defsById.has(amount) && controlKind(defsById.get(amount)) === 'tuning') return amount;
  return null;
}

// The registries of the built page empty with each rebuild.
export function registerBuiltControlSteps() {
  registerStep('pageTeardown', 'knobs', () => {
    knobElsById.clear();
    builtCtlById.clear();
  });
  registerStep('pageTeardown', 'railEls', () => railEls.clear());
}
