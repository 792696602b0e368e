// The four machine preferences against a stand-in local storage: what stored texts mean,
// how the author is cleaned, and what the writers store.

import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import {
  AUTHOR_KEY,
  cleanAuthor,
  defaultAuthorName,
  hardwiredCablesState,
  holdDefaultAuthor,
  holdSwitch,
  loadMachinePreferences,
} from '../../src/shell/machine_prefs.js';

// A Map-backed storage; `broken` makes every call throw, as disabled storage does.
function installStorage(entries = {}, { broken = false } = {}) {
  const map = new Map(Object.entries(entries));
  const fail = () => {
    throw new Error('storage disabled');
  };
  globalThis.localStorage = {
    getItem: (k) => (broken ? fail() : map.has(k) ? map.get(k) : null),
    setItem: (k, v) => (broken ? fail() : map.set(k, String(v))),
    removeItem: (k) => (broken ? fail() : map.delete(k)),
  };
  return map;
}

afterEach(() => {
  delete globalThis.localStorage;
});

const KEYS = {
  knobWheelEdits: 'orvane.knobWheelEdits',
  hardwiredCables: 'orvane.hardwiredCables',
  author: AUTHOR_KEY,
  askBeforeOverwrite: 'orvane.askBeforeOverwrite',
};

test('stored texts: the display switches are on only for "1", the question is off only for "0"', () => {
  // [stored text (undefined: nothing stored), wheel/hardwired state, overwrite question]
  const rows = [
    [undefined, false, true],
    ['1', true, true],
    ['0', false, false],
    ['true', false, true],
    ['', false, true],
    [' 1', false, true],
    ['0 ', false, true],
    ['false', false, true],
  ];
  for (const [text, display, ask] of rows) {
    const stored = {};
    if (text !== undefined) {
      for (const name of ['knobWheelEdits', 'hardwiredCables', 'askBeforeOverwrite']) stored[KEYS[name]] = text;
    }
    installStorage(stored);
    const prefs = loadMachinePreferences();
    assert.deepEqual(
      [prefs.knobWheelEdits, prefs.hardwiredCables, prefs.askBeforeOverwrite],
      [display, display, ask],
      `stored ${JSON.stringify(text)}`,
    );
  }
  installStorage({}, { broken: true });
  assert.deepEqual(loadMachinePreferences(), {
    knobWheelEdits: false, hardwiredCables: false, author: '', askBeforeOverwrite: true,
  });
  delete globalThis.localStorage;
  assert.deepEqual(loadMachinePreferences(), {
    knobWheelEdits: false, hardwiredCables: false, author: '', askBeforeOverwrite: true,
  }, 'no storage at all');
});

test('an author is cleaned like a typed one: control characters, runs of space, ends, 80 characters', () => {
  const long = 'x'.repeat(79);
  const rows = [
    ['  Ann  Lee ', 'Ann Lee'],
    ['A\u0000B\tC\nD\u007fE\u0085F', 'A B C D E F'],
    ['\u0007\u001b', ''],
    ['y'.repeat(100), 'y'.repeat(80)],
    [`${long} tail`, long], // cut after the space, and trimmed again
    [`${long}😀😀`, `${long}😀`], // a character outside the basic plane counts once and is never split
    [42, ''],
    [null, ''],
    [undefined, ''],
  ];
  for (const [raw, want] of rows) assert.equal(cleanAuthor(raw), want, JSON.stringify(raw));

  installStorage({ [AUTHOR_KEY]: ' \u0001Mara\u0002  Voss ' });
  assert.equal(loadMachinePreferences().author, 'Mara Voss', 'a stored author is cleaned when read');
});

test('writers store "1" and "0", remove an empty author, skip storing without persist, and survive failed writes', () => {
  const map = installStorage();
  loadMachinePreferences();
  assert.equal(holdSwitch('knobWheelEdits', 1, true), true);
  assert.equal(holdSwitch('hardwiredCables', 'yes', true), true);
  assert.equal(holdSwitch('askBeforeOverwrite', 0, true), false);
  assert.equal(holdDefaultAuthor('  Ida\tMoss ', true), 'Ida Moss');
  assert.deepEqual(Object.fromEntries(map), {
    [KEYS.knobWheelEdits]: '1',
    [KEYS.hardwiredCables]: '1',
    [KEYS.askBeforeOverwrite]: '0',
    [KEYS.author]: 'Ida Moss',
  });

  assert.equal(holdDefaultAuthor(' \n ', true), '');
  assert.equal(map.has(KEYS.author), false, 'an empty author is removed');
  assert.equal(holdSwitch('knobWheelEdits', false, false), false);
  assert.equal(map.get(KEYS.knobWheelEdits), '1', 'not stored without persist');
  assert.equal(loadMachinePreferences().knobWheelEdits, true, 'the stored state comes back on reading');

  // Storage that refuses writes: the new states still hold until the page reloads.
  assert.equal(hardwiredCablesState(), true);
  installStorage({}, { broken: true });
  assert.equal(holdSwitch('hardwiredCables', false, true), false);
  assert.equal(holdDefaultAuthor('Kept', true), 'Kept');
  assert.deepEqual([hardwiredCablesState(), defaultAuthorName()], [false, 'Kept']);
});
