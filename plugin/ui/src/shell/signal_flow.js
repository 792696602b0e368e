// The signal-flow overlay: while it is on, every module on the sound's current path is lit,
// every other module and every page tab without a lit stage is dimmed, the cable layer
// fades, and a caption above the console spells the path, ending "Master". The path is
// derived from the live values and routes at every apply (signal_flow_model.js); the
// console calls `applySignalFlow` after each build, so a rebuilt page always shows the
// current path. Off at every page load and never stored.
//
// While the overlay is on, every built module and page tab carries "flow-lit" or
// "flow-dim"; switched off, the classes go, so a console built without the overlay carries
// nothing of it. The style sheet acts on them under the body's "flow-mode".

import { FLOW_BASE, FLOW_SHAPE2_MIX, FLOW_SHAPE2_POS } from '../data/flow_stages.js';
import { MOD_MATRIX_IDS } from '../data/param_ids.js';
import { GROUPS } from '../data/rails.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { defsById, MOD_SOURCES, railEls, slotRoutes, state } from '../registry/page_state.js';
import { $, make, setAttr, setClass, setHidden } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { flowCaption, flowModelFrom } from './signal_flow_model.js';

export const FLOW_TOGGLE_ID = 'flow-toggle';
export const FLOW_CHECKBOX_ID = 'settings-flow';
export const FLOW_BAR_ID = 'signal-flow-bar';

let signalFlowOn = false;
let captionShown = null; // the caption's words last built, joined

// The parameter's value where the registry has it, else NaN (a missing stage, never a throw).
function val(id) {
  if (!defsById.has(id)) return NaN;
  const v = Number(state.values[id]);
  return Number.isNaN(v) ? NaN : v;
}

// The overlay's model for the page's values and routes now (see signal_flow_model.js).
export function signalFlowModel() {
  return flowModelFrom({
    val, routes: slotRoutes, sourceJacks: MOD_SOURCE_JACKS, sourceNames: MOD_SOURCES, groups: GROUPS,
  });
}

export function signalFlowState() {
  return signalFlowOn;
}

function paintCaption(bar, words) {
  const key = words.join('\u0000');
  if (key === captionShown && bar.childElementCount > 0) return;
  captionShown = key;
  const parts = [];
  words.forEach((word, i) => {
    if (i > 0) parts.push(make('span', { className: 'flow-arrow', text: '›', attrs: { 'aria-hidden': 'true' } }));
    parts.push(make('span', { className: i === words.length - 1 ? 'flow-chip flow-chip--master' : 'flow-chip', text: word }));
  });
  bar.replaceChildren(...parts);
  setAttr(bar, 'aria-label', `Signal flow: ${words.join(', ')}`);
}

// Paints the model onto the page: the body's mode, every built module, every page tab and
// the caption. Returns the model painted (computed whether or not the overlay is on).
export function applySignalFlow() {
  const model = signalFlowModel();
  if (typeof document === 'undefined') return model;
  const on = signalFlowOn;
  setClass(document.body, 'flow-mode', on);
  const lit = new Set(model.path);
  for (const [rail, el] of railEls) {
    setClass(el, 'flow-lit', on && lit.has(rail));
    setClass(el, 'flow-dim', on && !lit.has(rail));
  }
  const litPages = new Set(model.stages.filter((s) => s.on && s.page).map((s) => s.page));
  for (const tab of document.querySelectorAll('#page-tabs [data-page]')) {
    setClass(tab, 'flow-lit', on && litPages.has(tab.dataset.page));
    setClass(tab, 'flow-dim', on && !litPages.has(tab.dataset.page));
  }
  const bar = $(FLOW_BAR_ID);
  if (bar) {
    setHidden(bar, !signalFlowOn);
    if (signalFlowOn) paintCaption(bar, flowCaption(model));
  }
  return model;
}

// Switches the overlay; returns the new state. The Display rail's switch and the Settings
// box follow it.
export function setSignalFlow(on) {
  signalFlowOn = Boolean(on);
  const button = $(FLOW_TOGGLE_ID);
  setClass(button, 'active', signalFlowOn);
  setAttr(button, 'aria-pressed', signalFlowOn ? 'true' : 'false');
  const box = $(FLOW_CHECKBOX_ID);
  if (box && box.checked !== signalFlowOn) box.checked = signalFlowOn;
  applySignalFlow();
  return signalFlowOn;
}

// The parameters a verdict reads: a write to one of them while the overlay is on repaints it.
const FLOW_PARAM_IDS = new Set([
  ...FLOW_BASE.flatMap((s) => [s.id, s.level, ...(s.normalled || [])].filter(Boolean)),
  FLOW_SHAPE2_MIX, FLOW_SHAPE2_POS, ...MOD_MATRIX_IDS,
]);

// While the overlay is on, a write or a route change repaints it once per animation frame
// (a burst of host automation costs one verdict per frame).
let repaintQueued = false;
function queueRepaint() {
  if (!signalFlowOn || repaintQueued || typeof requestAnimationFrame === 'undefined') return;
  repaintQueued = true;
  requestAnimationFrame(() => {
    repaintQueued = false;
    if (signalFlowOn) applySignalFlow();
  });
}

export function registerSignalFlowSteps() {
  registerStep('buildSections', 'signalFlow', () => {
    applySignalFlow();
  });
  registerStep('noteParamWritten', 'signalFlow', (id) => {
    if (FLOW_PARAM_IDS.has(id)) queueRepaint();
  });
  registerStep('patchChanged', 'signalFlow', queueRepaint);
}
