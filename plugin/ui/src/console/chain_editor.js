// The effects chain editor, the renderer of the "fxout" rail: a head line (the heading, the
// hint, the chain's master button and its output trim) over a row of chips, one per effect
// slot in the order the engine runs them. A chip is pressed and dragged to reorder the
// chain (one undo step writes every position on release) or clicked to switch its slot.
//
// A position written by anyone re-renders the row; a switch or a bus repaints the chips in
// place. While a chip is held the row is never re-rendered: the player's order under the
// pointer is what the release writes.

import { clientBox } from '../util/client_px.js';
import { make, setAttr, setClass, setText } from '../util/dom.js';
import { callStep, registerStep } from '../util/hinge.js';
import {
  CHAIN_BUS_IDS, CHAIN_MASTER, CHAIN_ON_IDS, CHAIN_POS_IDS, CHAIN_RETIRED_POS_ID, CHAIN_SLOTS, CHAIN_TRIM_ID,
} from '../data/chain_slots.js';
import { chainDragging, defsById, replaceChainDragging, state } from '../registry/page_state.js';
import { setParam } from '../registry/param_writer.js';
import { nextUndoSeq, noteUndoPoint, undoQuiet } from '../registry/undo_history.js';
import { buildControl } from './built_controls.js';
import {
  CHAIN_HEADING, CHAIN_HINT, CHAIN_MASTER_WORD, chainChipModel, chainMasterModel, chainPositionWrites,
} from './chain_chips.js';
import { chainMasterOn, chainOrder } from './chain_order.js';

// Movement below this many pixels on both axes keeps a press a click.
export const CHAIN_DRAG_PX = 4;

const SLOT_BY_ID = new Map(CHAIN_SLOTS.map((s) => [s.id, s]));
const POS_IDS = new Set(CHAIN_POS_IDS);
const REPAINT_IDS = new Set([...CHAIN_ON_IDS, ...CHAIN_BUS_IDS]);

// The built editor's parts; null when the page has no effects pane.
let rowEl = null;
let masterEl = null;
// The chip gesture in progress: {chip, x, y, moved, end (the window listeners' remover)}.
let gesture = null;

const slotOf = (chip) => SLOT_BY_ID.get(chip.dataset.chainId);

function switchSlot(slot) {
  const d = defsById.get(slot.on);
  if (d) setParam(d, state.values[slot.on] >= 0.5 ? 0 : 1);
}

function clickMaster() {
  const d = defsById.get(CHAIN_MASTER);
  if (d) setParam(d, chainMasterOn(state.values) ? d.min : d.max);
}

// Paints the chips of `row` in its current element order (during a drag, the order under the
// pointer): positions, pair marks, states, texts and words, each written only when changed.
export function paintChainRow(row = rowEl) {
  if (!row) return;
  const chips = [...row.children];
  const model = chainChipModel(state.values, chips.map(slotOf));
  chips.forEach((chip, i) => {
    const m = model[i];
    setAttr(chip, 'data-chain-pos', i);
    setClass(chip, 'chain-chip--pair', m.pair);
    setAttr(chip, 'data-state', m.state);
    setText(chip, m.text);
    setAttr(chip, 'title', m.title);
    setAttr(chip, 'aria-label', m.label);
  });
}

export function paintChainMaster() {
  if (!masterEl) return;
  const m = chainMasterModel(state.values);
  setClass(masterEl, 'active', m.on);
  setAttr(masterEl, 'aria-pressed', String(m.on));
  setAttr(masterEl, 'title', m.title);
  setAttr(masterEl, 'aria-label', m.title);
}

export function repaintChainState() {
  paintChainRow();
  paintChainMaster();
}

// The first other chip after the point in reading order (one lower down, or on the point's
// line with its centre to the right of it); null for the end of the row.
function insertionPoint(chip, x, y) {
  for (const other of rowEl.children) {
    if (other === chip) continue;
    const r = clientBox(other);
    if (r.top > y || (y <= r.bottom && r.left + r.width / 2 > x)) return other;
  }
  return null;
}

function dragTo(g, x, y) {
  const before = insertionPoint(g.chip, x, y);
  const next = g.chip.nextElementSibling;
  if (before === next || (before === null && next === null)) return;
  rowEl.insertBefore(g.chip, before);
  paintChainRow();
}

// The row's order as eleven position writes in one undo step.
function commitOrder() {
  const slots = [...rowEl.children].map(slotOf);
  const writes = chainPositionWrites(slots, CHAIN_RETIRED_POS_ID, (id) => defsById.has(id));
  noteUndoPoint(`chain:${nextUndoSeq()}`);
  undoQuiet(() => {
    for (const [id, v] of writes) setParam(defsById.get(id), v);
  });
}

// Ends the gesture, once: a release that never moved is a click; any end after the chip
// moved commits the order it reached.
function endGesture(g, kind) {
  if (gesture !== g) return;
  gesture = null;
  g.end();
  g.chip.classList.remove('chain-chip--drag');
  if (g.moved) commitOrder();
  else if (kind === 'release') switchSlot(slotOf(g.chip));
  replaceChainDragging(false);
  renderChainEditor();
  if (g.moved) callStep('patchChanged', 'renderCables');
}

function moveGesture(g, ev) {
  // No buttons held: the release happened outside the page.
  if (ev.buttons === 0) {
    endGesture(g, g.moved ? 'release' : 'cancel');
    return;
  }
  if (!g.moved) {
    if (Math.abs(ev.clientX - g.x) < CHAIN_DRAG_PX && Math.abs(ev.clientY - g.y) < CHAIN_DRAG_PX) return;
    g.moved = true;
  }
  dragTo(g, ev.clientX, ev.clientY);
}

// A press on a chip (primary button only). The listeners sit on the window with no pointer
// capture: the chip moves in the row under the pointer, which would drop a capture.
function pressChip(ev, chip) {
  if (ev.button !== 0 || gesture) return;
  ev.preventDefault();
  const g = { chip, x: ev.clientX, y: ev.clientY, moved: false };
  const onMove = (e) => moveGesture(g, e);
  const onUp = () => endGesture(g, 'release');
  const onCancel = () => endGesture(g, 'cancel');
  window.addEventListener('pointermove', onMove);
  window.addEventListener('pointerup', onUp);
  window.addEventListener('pointercancel', onCancel);
  window.addEventListener('blur', onCancel);
  g.end = () => {
    window.removeEventListener('pointermove', onMove);
    window.removeEventListener('pointerup', onUp);
    window.removeEventListener('pointercancel', onCancel);
    window.removeEventListener('blur', onCancel);
  };
  gesture = g;
  replaceChainDragging(true);
  chip.classList.add('chain-chip--drag');
}

function makeChip(slot) {
  const chip = make('button', { className: 'chain-chip', attrs: { type: 'button', 'data-chain-id': slot.id } });
  chip.addEventListener('pointerdown', (ev) => pressChip(ev, chip));
  // Enter or Space on a focused chip (a click with no pointer) switches its slot.
  chip.addEventListener('click', (ev) => {
    if (ev.detail === 0 && !gesture) switchSlot(slot);
  });
  return chip;
}

// Rebuilds the row in the engine's order; skipped while a chip is held.
export function renderChainEditor() {
  if (!rowEl || chainDragging) return;
  rowEl.replaceChildren(...chainOrder(state.values).map(makeChip));
  paintChainRow();
}

function masterButton() {
  const el = make('button', { id: 'chain-fx-master', className: 'feature-toggle chain-master', attrs: { type: 'button' } }, [
    make('span', { className: 'lamp', attrs: { 'aria-hidden': 'true' } }),
    make('span', { className: 'lamp-label', text: CHAIN_MASTER_WORD }),
  ]);
  el.addEventListener('click', clickMaster);
  return el;
}

// The editor element for the rail `group`; a master or trim the registry lacks is left out.
export function buildChainEditor(group = {}) {
  const el = make('div', {
    className: `control-module control-module--fxout chain-editor${group.fxStrip ? ' chain-editor--strip' : ''}`,
  });
  el.dataset.family = 'chain';
  const head = make('div', { className: 'chain-head' }, [
    make('span', { className: 'chain-title', text: CHAIN_HEADING }),
    make('span', { className: 'chain-hint', text: CHAIN_HINT }),
  ]);
  masterEl = defsById.has(CHAIN_MASTER) ? masterButton() : null;
  if (masterEl) head.append(masterEl);
  const trim = defsById.get(CHAIN_TRIM_ID);
  if (trim) {
    const knob = buildControl(trim);
    knob.classList.add('chain-trim');
    head.append(knob);
  }
  rowEl = make('div', { className: 'chain-row' });
  el.append(head, rowEl);
  renderChainEditor();
  paintChainMaster();
  return el;
}

// The row as drawn, for the tests and the real-editor check.
export function chainEditorState() {
  return {
    order: rowEl ? [...rowEl.children].map((chip) => chip.dataset.chainId) : [],
    dragging: chainDragging,
  };
}

// A page build drops the old editor; a chip held across it is let go with nothing written.
function clearChainEditor() {
  if (gesture) {
    gesture.end();
    gesture = null;
    replaceChainDragging(false);
  }
  rowEl = null;
  masterEl = null;
}

function chainParamWritten(id) {
  if (POS_IDS.has(id)) renderChainEditor();
  else if (REPAINT_IDS.has(id)) repaintChainState();
}

export function registerChainEditorSteps() {
  registerStep('railBuilders', 'chainEditor', (group) => buildChainEditor(group));
  registerStep('noteParamWritten', 'chainEditor', chainParamWritten);
  registerStep('pageTeardown', 'chainEditor', clearChainEditor);
}
