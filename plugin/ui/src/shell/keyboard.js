// The on-screen keyboard docked under the console: keys built for the width the dock has
// (keyboard_model.js), played with the mouse or touch ("noteOn" and "noteOff" events), lit
// for the notes held on screen, by the host and by the arpeggiator, and opened by the
// player or by entering the arpeggiator page.

import { clientBox } from '../util/client_px.js';
import { registerStep } from '../util/hinge.js';
import { $, make, setAttr, setClass, setHidden, setText } from '../util/dom.js';
import { postToEngine } from '../bridge/transport.js';
import { readStored, writeStored } from '../util/storage.js';
import { arpStateModel } from '../modulation/live_frames.js';
import { PAGE_KEY, pageFor } from '../console/page_model.js';
import {
  KBD_BLACK_H, KBD_NOMINAL_INNER_W, blackKeyLayout, heldNotesFrom, isWhiteKey, kbdRangeFor, kbdRangeLabel,
  keyboardLighting, noteName,
} from './keyboard_model.js';

const OPEN_KEY = 'orvane-keyboard-open';
const ARP_PAGE = 'arp';
const GLIDE_VELOCITY = 0.8;

const kbd = {
  open: false,
  autoOpened: false,
  start: null, // the octave a reduced range starts on, once decided
  built: null, // {lo, hi, keyW} of the keys on the bed
  range: null,
  pointerNotes: new Map(), // pointer id -> note
  hostNotes: new Set(),
  keyEls: new Map(), // note -> element
  refitQueued: false,
};

function innerWidth() {
  const bed = $('keyboard-keys');
  if (bed && bed.clientWidth > 0) return bed.clientWidth;
  const parent = $('keyboard-dock')?.parentElement;
  if (parent && parent.clientWidth > 0) {
    const cs = getComputedStyle(parent);
    return parent.clientWidth - parseFloat(cs.paddingLeft || '0') - parseFloat(cs.paddingRight || '0');
  }
  return KBD_NOMINAL_INNER_W;
}

function noteOn(pointerId, note, vel) {
  const previous = kbd.pointerNotes.get(pointerId);
  if (previous === note) return;
  if (previous !== undefined) noteOff(pointerId);
  kbd.pointerNotes.set(pointerId, note);
  addWindowRelease();
  postToEngine({ type: 'noteOn', note, vel });
  updateKeyboardIllumination([note]);
}

function noteOff(pointerId) {
  const note = kbd.pointerNotes.get(pointerId);
  if (note === undefined) return;
  kbd.pointerNotes.delete(pointerId);
  postToEngine({ type: 'noteOff', note });
  updateKeyboardIllumination([note]);
  if (kbd.pointerNotes.size === 0) removeWindowRelease();
}

function releaseAll() {
  for (const id of [...kbd.pointerNotes.keys()]) noteOff(id);
}

const onWindowRelease = (ev) => noteOff(ev.pointerId);
let windowReleaseOn = false;
function addWindowRelease() {
  if (windowReleaseOn) return;
  windowReleaseOn = true;
  window.addEventListener('pointerup', onWindowRelease);
  window.addEventListener('pointercancel', onWindowRelease);
}
function removeWindowRelease() {
  if (!windowReleaseOn) return;
  windowReleaseOn = false;
  window.removeEventListener('pointerup', onWindowRelease);
  window.removeEventListener('pointercancel', onWindowRelease);
}

function keyAt(ev) {
  const el = ev.target instanceof Element ? ev.target.closest('.key') : null;
  return el && el.dataset.note !== undefined ? el : null;
}

function strikeVelocity(el, clientY) {
  const box = clientBox(el);
  if (!(box.height > 0)) return GLIDE_VELOCITY;
  const v = 0.25 + 0.75 * ((clientY - box.top) / box.height);
  return Math.min(1, Math.max(0.1, v));
}

function wireBed(bed) {
  bed.addEventListener('pointerdown', (ev) => {
    const el = keyAt(ev);
    if (!el) return;
    ev.preventDefault();
    if (bed.hasPointerCapture?.(ev.pointerId)) bed.releasePointerCapture(ev.pointerId);
    noteOn(ev.pointerId, Number(el.dataset.note), strikeVelocity(el, ev.clientY));
  });
  bed.addEventListener('pointermove', (ev) => {
    if (!kbd.pointerNotes.has(ev.pointerId)) return;
    if (ev.pointerType !== 'touch' && !(ev.buttons & 1)) return;
    const under = document.elementFromPoint(ev.clientX, ev.clientY);
    const el = under && under.closest ? under.closest('#keyboard-keys .key') : null;
    if (!el) {
      noteOff(ev.pointerId);
      return;
    }
    noteOn(ev.pointerId, Number(el.dataset.note), GLIDE_VELOCITY);
  });
  bed.addEventListener('pointerleave', (ev) => noteOff(ev.pointerId));
}

function renderKeyboardKeys() {
  const bed = $('keyboard-keys');
  if (!bed) return;
  releaseAll();
  kbd.keyEls.clear();
  const range = kbdRangeFor(innerWidth(), kbd.start);
  if (range.octaves) kbd.start = range.start;
  kbd.range = range;
  kbd.built = { lo: range.lo, hi: range.hi, keyW: range.keyW };
  const strip = make('div', { className: 'kbd-strip' });
  strip.style.width = `${range.whites * range.keyW}px`;
  for (let note = range.lo; note <= range.hi; note += 1) {
    if (!isWhiteKey(note)) continue;
    const key = make('div', { className: 'key key--white', attrs: { 'data-note': note, title: noteName(note) } });
    key.style.width = `${range.keyW}px`;
    if (note % 12 === 0) key.append(make('span', { className: 'key-label', text: noteName(note) }));
    strip.append(key);
    kbd.keyEls.set(note, key);
  }
  for (const black of blackKeyLayout(range.lo, range.hi, range.keyW)) {
    const key = make('div', { className: 'key key--black', attrs: { 'data-note': black.note, title: noteName(black.note) } });
    key.style.left = `${black.left}px`;
    key.style.width = `${black.width}px`;
    key.style.height = `${KBD_BLACK_H * 100}%`;
    strip.append(key);
    kbd.keyEls.set(black.note, key);
  }
  bed.replaceChildren(strip);
  paintBar();
  updateKeyboardIllumination();
}

function paintBar() {
  const range = kbd.range;
  if (!range) return;
  setText($('kbd-range-label'), kbdRangeLabel(range));
  const downOff = !range.octaves || range.start <= 1;
  const upOff = !range.octaves || range.start >= 8 - range.octaves;
  for (const [id, off] of [['kbd-oct-down', downOff], ['kbd-oct-up', upOff]]) {
    const btn = $(id);
    setClass(btn, 'kbd-oct--off', off);
    setAttr(btn, 'aria-disabled', off ? 'true' : 'false');
  }
}

// Lays the keys out again only when the range or the key width changed (a rebuild
// releases every held note).
function layoutKeyboardKeys() {
  const range = kbdRangeFor(innerWidth(), kbd.start);
  const b = kbd.built;
  if (!b || b.lo !== range.lo || b.hi !== range.hi || b.keyW !== range.keyW) renderKeyboardKeys();
  else paintBar();
}

function moveOctave(dir) {
  const range = kbd.range;
  if (!range || !range.octaves) return;
  const next = Math.min(8 - range.octaves, Math.max(1, range.start + dir));
  if (next === range.start) return;
  kbd.start = next;
  renderKeyboardKeys();
}

// Relights the given notes, or every key without a list.
export function updateKeyboardIllumination(changedNotes) {
  if (!kbd.open || kbd.keyEls.size === 0) return;
  const arp = arpStateModel().frame;
  const lit = keyboardLighting(new Set(kbd.pointerNotes.values()), kbd.hostNotes, arp);
  const notes = Array.isArray(changedNotes) ? changedNotes : [...kbd.keyEls.keys()];
  for (const note of notes) {
    const el = kbd.keyEls.get(note);
    const active = lit.active.has(note);
    setClass(el, 'key--active', active);
    setClass(el, 'key--held', !active && lit.held.has(note));
  }
  setHidden($('kbd-arp-indicator'), !lit.arpRunning);
}

export function adoptHostHeldNotes(notes) {
  const next = heldNotesFrom(notes);
  if (!next) return;
  const changed = [];
  for (const n of next) if (!kbd.hostNotes.has(n)) changed.push(n);
  for (const n of kbd.hostNotes) if (!next.has(n)) changed.push(n);
  if (changed.length === 0) return;
  kbd.hostNotes = next;
  updateKeyboardIllumination(changed);
}

export function isKeyboardOpen() {
  return kbd.open;
}

export function setKeyboardOpen(open, opts = {}) {
  const want = Boolean(open);
  if (!want) releaseAll();
  kbd.open = want;
  setHidden($('keyboard-dock'), !want);
  const btn = $('keyboard-toggle');
  setAttr(btn, 'aria-pressed', want ? 'true' : 'false');
  setClass(btn, 'active', want);
  if (opts.auto) kbd.autoOpened = want;
  else {
    kbd.autoOpened = false;
    writeStored(OPEN_KEY, want ? '1' : '0');
  }
  if (want) {
    layoutKeyboardKeys();
    updateKeyboardIllumination();
  }
}

export function toggleKeyboard() {
  setKeyboardOpen(!kbd.open);
}

export function keyboardDockModel() {
  const r = kbd.range;
  return {
    open: kbd.open, autoOpened: kbd.autoOpened, lo: r?.lo, hi: r?.hi, octaves: r?.octaves, start: r?.start,
    keyW: r?.keyW, whites: r?.whites, innerW: innerWidth(), label: r ? kbdRangeLabel(r) : '', built: kbd.built,
    held: [...kbd.pointerNotes.values()],
  };
}

function keyboardAuto(page) {
  if (page === ARP_PAGE && !kbd.open) setKeyboardOpen(true, { auto: true });
  else if (page !== ARP_PAGE && kbd.open && kbd.autoOpened) setKeyboardOpen(false, { auto: true });
}

export function initOnScreenKeyboard() {
  const bed = $('keyboard-keys');
  if (!bed) return;
  $('keyboard-toggle')?.addEventListener('click', () => toggleKeyboard());
  $('kbd-close-btn')?.addEventListener('click', () => setKeyboardOpen(false));
  $('kbd-oct-down')?.addEventListener('click', () => moveOctave(-1));
  $('kbd-oct-up')?.addEventListener('click', () => moveOctave(1));
  wireBed(bed);
  window.addEventListener('resize', () => {
    if (!kbd.open || kbd.refitQueued) return;
    kbd.refitQueued = true;
    requestAnimationFrame(() => {
      kbd.refitQueued = false;
      if (kbd.open) layoutKeyboardKeys();
    });
  });
  // A key held when the view loses focus or hides may never see its pointer-up.
  window.addEventListener('blur', releaseAll);
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) releaseAll();
  });
  // The page the console opens on was stored when it was last shown.
  if (readStored(OPEN_KEY) === '1') setKeyboardOpen(true);
  else setKeyboardOpen(pageFor(readStored(PAGE_KEY)) === ARP_PAGE, { auto: true });
}

export function registerKeyboardSteps() {
  registerStep('startUp', 'onScreenKeyboard', initOnScreenKeyboard);
  registerStep('renderPage', 'keyboardAuto', keyboardAuto);
  // The console's width in layout pixels changed with its scale: the keys are fitted again
  // (only a changed range or key width rebuilds them).
  registerStep('uiScaleChanged', 'keyboardFit', () => {
    if (kbd.open) layoutKeyboardKeys();
  });
  registerStep('hostMessages', 'heldNotes', adoptHostHeldNotes);
  registerStep('analysisArrived', 'heldNotes', (fields) => {
    if (fields && 'heldNotes' in fields) adoptHostHeldNotes(fields.heldNotes);
  });
  registerStep('displayFrame', 'keyboardIllumination', (frame) => {
    updateKeyboardIllumination();
    frame.updated += 1;
  });
}
