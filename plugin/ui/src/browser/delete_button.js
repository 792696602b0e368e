// A row's "Delete" button, which asks once more before it deletes: the first press turns it
// into "Delete?", the second deletes the patch and its file.
//
// The question stands while the pointer stays on the button, and lapses once the pointer
// has left it, but never sooner than DELETE_CONFIRM_MIN_MS after the first press, so a
// second press on a busy machine still deletes. Anything else the player does (a press or
// a key anywhere but on that button) takes the question down at once, so a later press
// asks again. The question belongs to the patch, not to the element: a list refilled or
// rebuilt under it (a listing arriving, a scroll building other rows) shows it still.

import { setAttr, setText, make } from '../util/dom.js';
import { presetDelete } from '../library/preset_delete.js';

export const DELETE_CONFIRM_MIN_MS = 4000;
export const DELETE_LABEL = 'Delete';
export const DELETE_ASK_LABEL = 'Delete?';

// The question in force: the patch it asks about, whether the pointer is on its button,
// and the timer that ends the minimum (null once it has passed).
const asking = { id: null, over: false, timer: null };

function deleteTitle(name) {
  return `Delete ${name}`;
}

function paint(b) {
  const ask = asking.id !== null && b.presetId === asking.id;
  setText(b, ask ? DELETE_ASK_LABEL : DELETE_LABEL);
  setAttr(b, 'data-confirm', ask ? '1' : null);
  setAttr(b, 'title', ask ? `Press again to delete ${b.presetName} and its file` : deleteTitle(b.presetName));
}

function repaint() {
  for (const b of document.querySelectorAll('.preset-row-delete')) paint(b);
}

function stopTimer() {
  if (asking.timer !== null) clearTimeout(asking.timer);
  asking.timer = null;
}

// Takes the question down; true when one was up.
export function dropDeleteQuestion() {
  if (asking.id === null) return false;
  stopTimer();
  asking.id = null;
  asking.over = false;
  repaint();
  return true;
}

// The minimum has passed: the question lapses unless the pointer is on the button, and
// then lapses when it leaves.
function minimumPassed() {
  asking.timer = null;
  if (!asking.over) dropDeleteQuestion();
}

function ask(b) {
  stopTimer();
  asking.id = b.presetId;
  asking.over = b.matches(':hover');
  asking.timer = setTimeout(minimumPassed, DELETE_CONFIRM_MIN_MS);
  repaint();
}

// The patch the question asks about, or null.
export function deleteQuestionState() {
  return asking.id === null ? null : { id: asking.id, pointerOn: asking.over, minimumPassed: asking.timer === null };
}

// A press or a key anywhere but on the asking button is another action.
function onElsewhere(ev) {
  if (asking.id === null) return;
  const target = ev.target instanceof Element ? ev.target.closest('.preset-row-delete') : null;
  if (target && target.presetId === asking.id) return;
  dropDeleteQuestion();
}

let listening = false;
function listen() {
  if (listening) return;
  listening = true;
  document.addEventListener('pointerdown', onElsewhere, true);
  document.addEventListener('keydown', onElsewhere, true);
}

export function deleteButton(id, name) {
  const b = make('button', { className: 'btn small preset-row-delete', attrs: { type: 'button' } });
  b.presetId = id;
  b.presetName = name;
  paint(b);
  listen();
  b.addEventListener('click', (ev) => {
    ev.stopPropagation();
    if (asking.id !== id) {
      ask(b);
      return;
    }
    dropDeleteQuestion();
    presetDelete(id);
  });
  b.addEventListener('pointerenter', () => {
    if (asking.id === id) asking.over = true;
  });
  b.addEventListener('pointerleave', () => {
    if (asking.id !== id) return;
    asking.over = false;
    if (asking.timer === null) dropDeleteQuestion();
  });
  b.addEventListener('keydown', (ev) => {
    if (ev.key === 'Enter' || ev.key === ' ') ev.stopPropagation();
  });
  return b;
}
