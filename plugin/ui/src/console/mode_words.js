// Words that follow another parameter's value: the delay's mode renames its nine knobs, the
// Wow/Flutter bracket and the readouts, the note selector's help tells the division's time,
// and the wah's resonance help follows its circuit model. The words are written into
// UI_LABELS and UI_GLOSS in place, so every reader (printed label, tooltip, model-gate line,
// the layout's width measurement) sees them without a second lookup; built controls are
// then refreshed in place.

import { TAPE_MODE_KNOBS, TAPE_READOUT_DEPS } from '../data/tape_mode_labels.js';
import { WAH_RESO_GLOSS } from '../data/wah_reso_gloss.js';
import { registerStep } from '../util/hinge.js';
import { isFiniteNumber } from '../util/plain.js';
import { knobElsById, state, UI_GLOSS, UI_LABELS } from '../registry/page_state.js';
import {
  TAPE_CLUSTER_MEMBER,
  TAPE_MODE_ID,
  TAPE_MODE_LABELS,
  tapeModeIndex,
  tapeNoteGloss,
} from '../registry/tape_modes.js';
import { setClusterLabel } from './cluster_labels.js';

export const WAH_MODEL_ID = 'wah_model';
export const WAH_RESO_ID = 'wah_reso';

// Writes one word into a table; a missing word removes the entry, so the control falls
// back to its registry name or goes without a sentence.
function writeWord(table, id, word) {
  if (word === undefined) delete table[id];
  else table[id] = word;
}

function refreshBuiltLabel(id) {
  const el = knobElsById.get(id);
  if (el && typeof el.refreshLabel === 'function') el.refreshLabel();
}

function refreshBuiltValue(id) {
  const el = knobElsById.get(id);
  if (el && typeof el.refresh === 'function') el.refresh();
}

// The note's help text with its current time; the note selector shows it.
function refreshNoteGloss() {
  UI_GLOSS.tape_note = tapeNoteGloss();
  refreshBuiltLabel('tape_note');
  refreshBuiltValue('tape_note');
}

// After a write of the time, sync, note or tempo: the note's help text, and the Smear knob,
// whose readout follows the running window.
export function refreshTapeReadouts() {
  refreshNoteGloss();
  refreshBuiltValue('tape_flutter');
}

// The current mode's words on the nine knobs and the bracket, then the readouts (the nine
// knobs, Smear included, are repainted here once).
export function refreshTapeModeUi() {
  const row = TAPE_MODE_LABELS[tapeModeIndex()];
  for (const id of TAPE_MODE_KNOBS) {
    writeWord(UI_LABELS, id, row.knobs[id].label);
    writeWord(UI_GLOSS, id, row.knobs[id].gloss);
  }
  for (const id of TAPE_MODE_KNOBS) {
    refreshBuiltLabel(id);
    refreshBuiltValue(id);
  }
  setClusterLabel(TAPE_CLUSTER_MEMBER, row.cluster);
  refreshNoteGloss();
}

// The resonance help of the current circuit model (model 0 when the value is not a number).
export function wahResoGloss() {
  const v = state.values[WAH_MODEL_ID];
  const model = isFiniteNumber(v) ? Math.round(v) : 0;
  return WAH_RESO_GLOSS[model === 0 ? 0 : 1];
}

export function refreshWahResoUi() {
  UI_GLOSS[WAH_RESO_ID] = wahResoGloss();
  refreshBuiltLabel(WAH_RESO_ID);
}

// The words follow the adopted registry's values, and every later write of a value they
// depend on.
export function registerModeWordSteps() {
  registerStep('registryAdopted', 'tapeModeWords', refreshTapeModeUi);
  registerStep('registryAdopted', 'wahResoWords', refreshWahResoUi);
  registerStep('noteParamWritten', 'delayWords', (id) => {
    if (id === TAPE_MODE_ID) refreshTapeModeUi();
    else if (TAPE_READOUT_DEPS.has(id)) refreshTapeReadouts();
  });
  registerStep('noteParamWritten', 'wahResoWords', (id) => {
    if (id === WAH_MODEL_ID) refreshWahResoUi();
  });
}
