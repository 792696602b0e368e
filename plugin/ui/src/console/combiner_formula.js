// The Combiner rail's formula line: the operation the module runs, printed from "comb_mode"
// rather than left for the player to infer from the mode's short name. A mode the table has no
// formula for (a newer engine's) prints a dash and says so, dimmed.

import { make, setAttr, setClass, setText } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { railEls, state } from '../registry/page_state.js';
import { isFiniteNumber } from '../util/plain.js';
import { COMBINER_FORMULA } from '../data/combiner_formula.js';

export const COMBINER_MODE_ID = 'comb_mode';
export const COMBINER_UNKNOWN_TEXT = '—';
export const COMBINER_UNKNOWN_TITLE = 'This build\'s combiner has a mode the panel has no formula for.';
const COMBINER_RAIL = 'combiner';

// What the line shows for a mode value: {text, title, known}.
export function combinerFormulaView(mode) {
  const i = isFiniteNumber(mode) ? Math.round(mode) : -1;
  const formula = i >= 0 && i < COMBINER_FORMULA.length ? COMBINER_FORMULA[i] : null;
  if (formula === null) return { text: COMBINER_UNKNOWN_TEXT, title: COMBINER_UNKNOWN_TITLE, known: false };
  return {
    text: formula,
    title: `Out = ${formula}. The operation this module is running, printed rather than inferred.`,
    known: true,
  };
}

let line = null; // the built page's formula line

export function refreshCombinerFormula() {
  if (!line) return;
  const view = combinerFormulaView(state.values[COMBINER_MODE_ID]);
  setText(line, view.text);
  setAttr(line, 'title', view.title);
  setClass(line, 'module-formula--unknown', !view.known);
}

// Appends the line at the foot of the Combiner rail, when the page has the rail.
export function installCombinerFormula() {
  line = null;
  const rail = railEls.get(COMBINER_RAIL);
  if (!rail) return null;
  line = make('div', { className: 'module-formula', attrs: { 'aria-live': 'polite' } });
  rail.append(line);
  refreshCombinerFormula();
  return line;
}

export function registerCombinerFormulaSteps() {
  registerStep('buildSections', 'combinerFormula', installCombinerFormula);
  registerStep('noteParamWritten', 'combinerFormula', (id) => {
    if (id === COMBINER_MODE_ID) refreshCombinerFormula();
  });
}
