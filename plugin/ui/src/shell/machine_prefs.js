// Four preferences of the machine, kept in the web view's local storage and never in a
// patch or the registry: whether the wheel edits knobs, whether the voice's hardwired
// cables are drawn, the default author of new patches, and whether saving over one of the
// player's own patches asks first. This is their state and the rules that read and write
// the stored texts; the switches that show them are in pref_toggles.js.
//
// Stored texts are outside input: anything unexpected reads as the default. The two display
// preferences are on only for exactly "1"; the overwrite question is off only for exactly
// "0"; the author is cleaned as a typed one is.

import { readStored, removeStored, writeStored } from '../util/storage.js';

export const KNOB_WHEEL_EDITS_KEY = 'orvane.knobWheelEdits';
export const HARDWIRED_CABLES_KEY = 'orvane.hardwiredCables';
export const AUTHOR_KEY = 'orvane.author';
export const ASK_BEFORE_OVERWRITE_KEY = 'orvane.askBeforeOverwrite';

export const AUTHOR_MAX_CHARS = 80;

export function onlyOneMeansOn(text) {
  return text === '1';
}

export function allButZeroMeansOn(text) {
  return text !== '0';
}

// An author name as the page keeps it: control characters become spaces, runs of white
// space collapse to one, the ends are trimmed and the result is cut to 80 characters
// (never inside a surrogate pair). Anything but a string is no name.
export function cleanAuthor(name) {
  if (typeof name !== 'string') return '';
  const spaced = name.replace(/[\u0000-\u001f\u007f-\u009f]/g, ' ').replace(/\s+/g, ' ').trim();
  return Array.from(spaced).slice(0, AUTHOR_MAX_CHARS).join('').trim();
}

let prefs = null;

// Reads all four from storage (again), forgetting what was held.
export function loadMachinePreferences() {
  prefs = {
    knobWheelEdits: onlyOneMeansOn(readStored(KNOB_WHEEL_EDITS_KEY)),
    hardwiredCables: onlyOneMeansOn(readStored(HARDWIRED_CABLES_KEY)),
    author: cleanAuthor(readStored(AUTHOR_KEY, '')),
    askBeforeOverwrite: allButZeroMeansOn(readStored(ASK_BEFORE_OVERWRITE_KEY)),
  };
  return { ...prefs };
}

// The preferences in force; read from storage on first use.
function current() {
  if (prefs === null) loadMachinePreferences();
  return prefs;
}

export function knobWheelEditsState() {
  return current().knobWheelEdits;
}

export function hardwiredCablesState() {
  return current().hardwiredCables;
}

export function defaultAuthorName() {
  return current().author;
}

export function askBeforeOverwriteState() {
  return current().askBeforeOverwrite;
}

// The three switches by name, with their storage keys.
export const SWITCH_KEYS = Object.freeze({
  knobWheelEdits: KNOB_WHEEL_EDITS_KEY,
  hardwiredCables: HARDWIRED_CABLES_KEY,
  askBeforeOverwrite: ASK_BEFORE_OVERWRITE_KEY,
});

// The writers: each holds the new state, stores it when `persist` (a failed write is
// ignored and the state still holds until the page reloads) and returns it.
export function holdSwitch(name, on, persist) {
  const state = current();
  state[name] = Boolean(on);
  if (persist) writeStored(SWITCH_KEYS[name], state[name] ? '1' : '0');
  return state[name];
}

// An empty author is removed from storage rather than stored empty.
export function holdDefaultAuthor(name, persist) {
  const author = cleanAuthor(name);
  current().author = author;
  if (persist) {
    if (author === '') removeStored(AUTHOR_KEY);
    else writeStored(AUTHOR_KEY, author);
  }
  return author;
}
