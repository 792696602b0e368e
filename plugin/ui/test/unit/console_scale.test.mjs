// The console scale's arithmetic (the clamp of any value the pickers, a caller or storage
// hand it, the window that goes with a scale, the pickers' options) and the two switches
// kept beside it, read against a stand-in local storage.

import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { installStorage, memoryStorage } from '../support/library.mjs';
import {
  clampUiScale, consoleFit, consoleLayoutWidth, consoleWidthClasses, UI_SCALE_STOPS, uiScaleOptions, uiScaleWindowSize,
} from '../../src/shell/ui_scale_model.js';

afterEach(() => {
  delete globalThis.localStorage;
});

test('the clamp: any finite number above 0 is limited to 0.7 .. 2.0, anything else is 1', () => {
  const rows = [
    // [value (a number, or a text as a picker or storage holds it), scale]
    [1, 1], [1.25, 1.25], [0.7, 0.7], [2, 2], [0.5, 0.7], [0.0001, 0.7], [3, 2], [1e9, 2],
    ['1.5', 1.5], ['3', 2], [' 1.5 ', 1.5], ['0.1', 0.7],
    [0, 1], [-1, 1], ['-1', 1], ['0', 1], ['abc', 1], ['', 1], ['  ', 1], ['1.5x', 1],
    [NaN, 1], [Infinity, 1], [-Infinity, 1], [null, 1], [undefined, 1], [true, 1], [{}, 1], [[1.5], 1],
  ];
  for (const [value, scale] of rows) assert.equal(clampUiScale(value), scale, JSON.stringify(value));
});

test('the window for a scale, and what the pickers offer', () => {
  // The sizes sent with a scale (the native side then keeps them within 900..2400 x 640..1600).
  const sizes = [[1, 1360, 860], [1.25, 1700, 1075], [0.7, 952, 602], [1.5, 2040, 1290], [2, 2720, 1720], [1.1, 1496, 946]];
  for (const [scale, width, height] of sizes) assert.deepEqual(uiScaleWindowSize(scale), { width, height }, String(scale));

  assert.deepEqual(UI_SCALE_STOPS, [70, 80, 90, 100, 110, 125, 150, 175, 200]);
  const stops = uiScaleOptions(1.25);
  assert.deepEqual(stops.map((o) => o.text), ['70%', '80%', '90%', '100%', '110%', '125%', '150%', '175%', '200%']);
  assert.deepEqual(stops.map((o) => o.value), UI_SCALE_STOPS.map(String));
  // A scale between two stops shows as itself, in its place.
  assert.deepEqual(uiScaleOptions(1.333).map((o) => o.text),
    ['70%', '80%', '90%', '100%', '110%', '125%', '133%', '150%', '175%', '200%']);
});

test('the fit: 1 in any window the editor allows, the tighter side\'s share of the minimum below it', () => {
  const rows = [
    // [window width, height, fit]
    [1360, 860, 1], [900, 640, 1], [2400, 1600, 1], [900, 200000, 1],
    [700, 450, 450 / 640], [450, 640, 0.5], [900, 320, 0.5], [899, 640, 899 / 900],
    // A window not laid out yet fits as 1.
    [0, 0, 1], [0, 450, 1], [NaN, 640, 1], [-5, 640, 1],
  ];
  for (const [width, height, fit] of rows) assert.equal(consoleFit(width, height), fit, `${width} x ${height}`);
});

test('the width rules follow the width the console has at the scale drawn, not the window\'s', () => {
  const rows = [
    // [window width, scale drawn, the classes the console carries]
    [1360, 1, []],
    [1359, 1, ['app--narrow']],
    [1291, 1, ['app--narrow']],
    [1270, 1, ['app--narrow', 'app--tight']],
    [1101, 1, ['app--narrow', 'app--tight']],
    [1100, 1, ['app--narrow', 'app--tight', 'app--chain-narrow']],
    [961, 1, ['app--narrow', 'app--tight', 'app--chain-narrow']],
    [960, 1, ['app--narrow', 'app--tight', 'app--chain-narrow', 'app--small']],
    // 200 % in a 1592 px window: laid out 796 px wide.
    [1592, 2, ['app--narrow', 'app--tight', 'app--chain-narrow', 'app--small']],
    // 150 %: 1061.3 px.
    [1592, 1.5, ['app--narrow', 'app--tight', 'app--chain-narrow']],
    // 1359.3 px is past the narrow layout's last width, 1358.7 px within it.
    [2039, 1.5, []],
    [2038, 1.5, ['app--narrow']],
    // 125 % in the window a 1600 x 1000 screen leaves beside a host's frame: 1278.4 px.
    [1598, 1.25, ['app--narrow']],
    // 70 % in its own window (952 px): 1360 px.
    [952, 0.7, []],
    // A window below the minimum, shrunk: laid out at the minimum's width.
    [700, 700 / 900, ['app--narrow', 'app--tight', 'app--chain-narrow', 'app--small']],
    // Not laid out yet.
    [0, 1, []],
  ];
  for (const [width, drawn, on] of rows) {
    const classes = consoleWidthClasses(consoleLayoutWidth(width, drawn));
    assert.deepEqual(classes.filter((c) => c.on).map((c) => c.className), on, `${width} px at ${drawn}`);
    assert.deepEqual(classes.map((c) => c.className), ['app--narrow', 'app--tight', 'app--chain-narrow', 'app--small']);
  }
  assert.equal(consoleLayoutWidth(1592, 2), 796);
  assert.equal(consoleLayoutWidth(1592, 0), 1592, 'no scale: the window\'s own width');
});

// A stand-in storage holding `entries` (its Map is returned), or one that throws at every
// call, as disabled storage does.
function useStorage(entries) {
  const storage = memoryStorage(entries);
  installStorage(storage);
  return storage.items;
}

function useBrokenStorage() {
  const fail = () => {
    throw new Error('storage disabled');
  };
  installStorage({ getItem: fail, setItem: fail, removeItem: fail });
}

// Each module reads its switch once; a fresh import per row reads the row's storage.
let fresh = 0;
async function switches() {
  fresh += 1;
  const scale = await import(`../../src/shell/ui_scale.js?row=${fresh}`);
  const confirm = await import(`../../src/shell/preset_confirm.js?row=${fresh}`);
  const layout = await import(`../../src/shell/custom_layout.js?row=${fresh}`);
  return { scale, confirm, layout };
}

test('stored switches: auto-resize is off only for "0"; the drag and the warning are on only for "1"', async () => {
  // [stored text (undefined: nothing), auto-resize, custom layout, warn on leaving an edit]
  const rows = [
    [undefined, true, false, false],
    ['1', true, true, true],
    ['0', false, false, false],
    ['true', true, false, false],
    [' 1', true, false, false],
    ['', true, false, false],
  ];
  for (const [text, autoResize, layout, confirm] of rows) {
    const keys = ['orvane-auto-resize-window', 'orvane-custom-layout-enabled', 'orvane-preset-confirm-switch'];
    useStorage(text === undefined ? {} : Object.fromEntries(keys.map((k) => [k, text])));
    const m = await switches();
    assert.deepEqual(
      [m.scale.autoResizeWindowState(), m.layout.customLayoutState(), m.confirm.presetConfirmState()],
      [autoResize, layout, confirm],
      JSON.stringify(text),
    );
  }

  // Unreadable storage: every default, and a change holds until the page reloads.
  useBrokenStorage();
  const m = await switches();
  assert.deepEqual([m.scale.autoResizeWindowState(), m.layout.customLayoutState(), m.confirm.presetConfirmState()],
    [true, false, false]);
  assert.equal(m.confirm.setPresetConfirm(true), true);
  assert.equal(m.confirm.presetConfirmState(), true);
  assert.equal(m.scale.setAutoResizeWindow(false), false);
  assert.equal(m.scale.autoResizeWindowState(), false);

  // The writers store "1" and "0".
  const stored = useStorage({});
  const w = await switches();
  w.confirm.setPresetConfirm(true);
  w.scale.setAutoResizeWindow(false);
  assert.deepEqual([stored.get('orvane-preset-confirm-switch'), stored.get('orvane-auto-resize-window')], ['1', '0']);
});
