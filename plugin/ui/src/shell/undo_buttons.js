// The undo and redo buttons in the header row, a pair before the master output that a
// wrapped row never parts, and the undo keys' actions. A button is disabled while its history is empty.

import { $, make, setAttr } from '../util/dom.js';
import { registerStep } from '../util/hinge.js';
import { redo, undo } from '../registry/undo.js';
import { undoModel } from '../registry/undo_history.js';

const SVG_NS = 'http://www.w3.org/2000/svg';

// An open arc: up from the lower right, over the top, and back down into an arrowhead on
// the left. Redo is the same arc mirrored.
const ARC_PATH = 'M17 13.5 C17 6 14 2.5 10.5 2.5 C7 2.5 5 5.5 5 11';
const HEAD_PATH = 'M2 8.5 L5 12 L8 8.5';

function arcIcon(mirrored) {
  const svg = document.createElementNS(SVG_NS, 'svg');
  for (const [name, value] of [
    ['width', '22'], ['height', '15'], ['viewBox', '0 0 22 15'], ['aria-hidden', 'true'],
    ['fill', 'none'], ['stroke', 'currentColor'], ['stroke-width', '1.6'],
    ['stroke-linecap', 'round'], ['stroke-linejoin', 'round'],
  ]) {
    svg.setAttribute(name, value);
  }
  const group = document.createElementNS(SVG_NS, 'g');
  if (mirrored) group.setAttribute('transform', 'matrix(-1 0 0 1 22 0)');
  for (const d of [ARC_PATH, HEAD_PATH]) {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    group.append(path);
  }
  svg.append(group);
  return svg;
}

const BUTTONS = [
  { id: 'undo-btn', label: 'Undo', title: 'Undo the last change (Cmd/Ctrl+Z)', act: undo, mirrored: false },
  { id: 'redo-btn', label: 'Redo', title: 'Redo the change just undone (Shift+Cmd/Ctrl+Z)', act: redo, mirrored: true },
];

let undoButton = null;
let redoButton = null;

export function refreshUndoButtons() {
  const model = undoModel();
  setAttr(undoButton, 'disabled', model.undoDepth === 0 ? '' : null);
  setAttr(redoButton, 'disabled', model.redoDepth === 0 ? '' : null);
}

// Builds the two buttons in their pair ("#undo-pair") unless they exist already.
export function initUndoButtons() {
  const pair = $('undo-pair');
  const [undoEl, redoEl] = BUTTONS.map((spec) => {
    const existing = $(spec.id);
    if (existing || !pair) return existing;
    const button = make('button', {
      id: spec.id,
      className: 'btn small',
      attrs: { type: 'button', 'aria-label': spec.label, title: spec.title },
    }, [arcIcon(spec.mirrored)]);
    button.addEventListener('click', () => spec.act());
    pair.append(button);
    return button;
  });
  undoButton = undoEl;
  redoButton = redoEl;
  refreshUndoButtons();
}

export function registerUndoSteps() {
  registerStep('startUp', 'undoButtons', initUndoButtons);
  registerStep('undoChanged', 'undoButtons', refreshUndoButtons);
  registerStep('undoKeys', 'undo', undo);
  registerStep('undoKeys', 'redo', redo);
}
