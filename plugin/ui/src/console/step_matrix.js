// The arpeggiator's step sequencer drawn as one grid instead of 112 labelled knobs: a row
// per step parameter, a column per step, the row's name once at the left. Every cell holds
// the control the console would build for that parameter anywhere else (same gestures,
// tooltip, registration as a built control), its own label hidden by the style sheet.
//
// The grid's shape never depends on the registry: a corner, 16 column heads and 7 rows of
// a label and 16 cells are always drawn; a step parameter the registry lacks leaves its
// cell empty. Steps 1, 5, 9 and 13 carry the beat class, so the bar reads in beats.

import { make } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { defsById } from '../registry/page_state.js';
import { buildControl } from './built_controls.js';
import { titleRow } from './rail_builder.js';

export const SEQ_MATRIX_STEPS = 16;
export const SEQ_MATRIX_ROWS = Object.freeze([
  Object.freeze({ key: 'action', label: 'Action' }),
  Object.freeze({ key: 'semi', label: 'Transpose' }),
  Object.freeze({ key: 'vel', label: 'Velocity' }),
  Object.freeze({ key: 'gate', label: 'Gate' }),
  Object.freeze({ key: 'ratchet', label: 'Ratchet' }),
  Object.freeze({ key: 'prob', label: 'Chance' }),
  Object.freeze({ key: 'mod', label: 'Mod CV' }),
]);
export const SEQ_MATRIX_LABEL = 'Step sequencer matrix';
export const SEQ_CORNER_TEXT = 'Step';
const DEFAULT_SPAN = 3;
// A beat is four steps: steps 1, 5, 9 and 13 (indices 0, 4, 8, 12) are shaded.
const STEPS_PER_BEAT = 4;

// The parameter of row `rowKey` at step `step` (0..15).
export function seqStepId(rowKey, step) {
  return `arp_step_${rowKey}_${step}`;
}

export function isSeqBeat(step) {
  return step % STEPS_PER_BEAT === 0;
}

// Every parameter the grid draws, as a set.
export function seqMatrixIds() {
  const ids = new Set();
  for (const row of SEQ_MATRIX_ROWS) {
    for (let s = 0; s < SEQ_MATRIX_STEPS; s += 1) ids.add(seqStepId(row.key, s));
  }
  return ids;
}

const beatClass = (step) => (isSeqBeat(step) ? ' seq-beat' : '');

// The grid: role grid, one role-row element per line (laid out as the grid's own cells).
function matrixEl() {
  const heads = [make('div', { className: 'seq-corner', text: SEQ_CORNER_TEXT, attrs: { role: 'columnheader' } })];
  for (let s = 0; s < SEQ_MATRIX_STEPS; s += 1) {
    heads.push(make('div', {
      className: `seq-head${beatClass(s)}`,
      text: s + 1,
      attrs: { role: 'columnheader', 'data-step': s },
    }));
  }
  const lines = [make('div', { className: 'seq-line seq-line--head', attrs: { role: 'row' } }, heads)];
  for (const row of SEQ_MATRIX_ROWS) {
    const cells = [make('div', {
      className: 'seq-label',
      text: row.label,
      attrs: { role: 'rowheader', 'data-row': row.key },
    })];
    for (let s = 0; s < SEQ_MATRIX_STEPS; s += 1) {
      const d = defsById.get(seqStepId(row.key, s));
      cells.push(make('div', {
        className: `seq-cell${beatClass(s)}`,
        attrs: { role: 'gridcell', 'data-step': s, 'data-row': row.key },
      }, d ? [buildControl(d)] : []));
    }
    lines.push(make('div', { className: 'seq-line', attrs: { role: 'row', 'data-row': row.key } }, cells));
  }
  return make('div', { className: 'seq-matrix', attrs: { role: 'grid', 'aria-label': SEQ_MATRIX_LABEL } }, lines);
}

// The "seq" rail: title row (heading, the mode on it, lamps, the rail's source jacks), one
// ordinary row of the rail's other members (the length; a member no matrix row names lands
// here too, so nothing the rail claims is lost), then the matrix. `members` is the rail's
// resolution {ids, head, toggles}.
export function buildSeqMatrixModule(group, members = {}) {
  const ids = members.ids || [];
  const head = (members.head || []).filter((id) => defsById.has(id));
  const cells = seqMatrixIds();
  const headSet = new Set(head);
  const el = make('div', { className: `control-module control-module--${group.key} panel` });
  if (group.family) el.dataset.family = group.family;
  el.dataset.rail = group.key;
  el.dataset.colSpan = String(group.colSpan || DEFAULT_SPAN);
  el.append(titleRow(group, head, (members.toggles || []).filter((id) => defsById.has(id))));

  const rest = ids.filter((id) => !headSet.has(id) && !cells.has(id) && defsById.has(id));
  if (rest.length > 0) {
    el.append(make('div', { className: 'module-knobs' }, rest.map((id) => buildControl(defsById.get(id)))));
  }
  el.append(matrixEl());
  return el;
}

export function registerStepMatrixSteps() {
  registerStep('railBuilders', 'stepMatrix', buildSeqMatrixModule);
}
