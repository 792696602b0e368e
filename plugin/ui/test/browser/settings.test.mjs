// Settings, the console scale, the Display rail and the signal-flow overlay in headless
// Chromium, played as a player plays them: the dialog opened from the gear with every row
// ticked and an author typed; the console at 150 % patched, its amount panel opened, a
// chain chip, a module and a key played there; the Display rail's switches and the Flow
// caption; and the stored texts and failures a page must survive. Checked through the DOM,
// storage and the messages the stand-in native side receives.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { centre, dragCable } from '../support/pointer.mjs';

const WIDE = { width: 1360, height: 860 };
const LFO1 = '.jack[data-jack="src:0"]';
const CUTOFF_KNOB = '.knob[data-param="cutoff"]';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage({ viewport = WIDE, storage, params, routes = [] } = {}) {
  const opened = await openPage(harness, { viewport, storage });
  assert.equal(await opened.native.offerReady(readyPayload({ params, routes })), true);
  return opened;
}

const app = (page, fn, ...args) => page.evaluate(async ([name, a]) => (await import('./app.js'))[name](...a), [fn, args]);
const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);
const scaleVar = (page) => page.evaluate(() => document.documentElement.style.getPropertyValue('--ui-scale'));

// The "setWindowSize" messages sent since the cursor.
async function sizesSince(native, cursor) {
  const events = await native.events();
  const fresh = events.slice(cursor.count).filter((e) => e.payload.type === 'setWindowSize');
  cursor.count = events.length;
  return fresh.map((e) => [e.payload.width, e.payload.height]);
}

const DIALOG_ROWS = [
  ['settings-ui-scale', 'SELECT', 'Interface Zoom / Scale', 'Zoom percentage for synth controls and panels (70% - 200%)'],
  ['settings-auto-resize', 'checkbox', 'Auto-Resize Host Window'],
  ['settings-reset-window', 'Reset Window', 'Window Size', 'Reset plugin window back to standard default size (1360 × 860)'],
  ['settings-theme-btn', 'Switch Theme', 'Color Theme'],
  ['settings-drag-modules', 'checkbox', 'Enable Module Drag & Drop'],
  ['settings-reset-layout', 'Reset Layout', 'Module Order'],
  ['settings-knob-wheel', 'checkbox', 'Mouse Wheel Edits'],
  ['settings-hardwired', 'checkbox', 'Show Hardwired Cables'],
  ['settings-flow', 'checkbox', 'Signal Flow Highlighting'],
  ['settings-confirm-overwrite', 'checkbox', 'Ask Before Overwrite'],
  ['settings-author', 'text', 'Default Author'],
  ['settings-confirm-leave', 'checkbox', 'Warn On Unsaved Changes'],
  ['settings-sound-designer', 'checkbox', 'Sound Designer Mode'],
  ['settings-update-check', 'checkbox', 'Check for Updates Automatically'],
];

function dialogState(page) {
  return page.evaluate(() => {
    const modal = document.getElementById('settings-modal');
    const toggle = document.getElementById('settings-toggle');
    const text = (sel) => [...modal.querySelectorAll(sel)].map((el) => el.textContent);
    return {
      open: !modal.hidden && modal.getClientRects().length > 0,
      toggle: [toggle.classList.contains('active'), toggle.getAttribute('aria-pressed')],
      head: text('.settings-head > *'),
      sections: text('.settings-section-title'),
      rows: [...modal.querySelectorAll('.settings-row')].map((row) => {
        const control = row.querySelector('.settings-control > *');
        const kind = control.tagName === 'INPUT' ? control.type : control.tagName === 'BUTTON' ? control.textContent : control.tagName;
        return [control.id, kind, row.querySelector('.settings-label').textContent, row.querySelector('.settings-note').textContent];
      }),
      foot: text('.settings-foot > *'),
    };
  });
}

test('the Settings dialog: opened from the gear, every row ticked, an author typed, closed every way', async () => {
  const { context, page, native, errors } = await consolePage();
  // The preset browser's own switch for the warning, as that view will have it.
  await page.evaluate(() => document.body.append(Object.assign(document.createElement('input'), {
    id: 'preset-confirm-switch', type: 'checkbox',
  })));
  const sizes = { count: 0 };
  assert.equal((await dialogState(page)).open, false);
  await page.click('#settings-toggle');
  const shown = await dialogState(page);
  assert.equal(shown.open, true);
  assert.deepEqual(shown.toggle, [true, 'true']);
  assert.deepEqual(shown.head, ['⚙', 'Orvane Settings', '✕']);
  assert.deepEqual(shown.sections, ['Display & Window Scaling', 'Module Customization', 'Interaction Preferences']);
  assert.deepEqual(shown.rows.map((r) => r.slice(0, 3)), DIALOG_ROWS.map((r) => r.slice(0, 3)));
  for (const [i, row] of DIALOG_ROWS.entries()) {
    if (row[3]) assert.equal(shown.rows[i][3], row[3]);
    else assert.ok(shown.rows[i][3].length > 20, `${row[0]} explains itself`);
  }
  assert.deepEqual(shown.foot, ['Orvane Synthesizer', '•', 'Preferences saved automatically', 'Done']);
  // Every control shows the state in force: the defaults.
  const ticks = () => page.evaluate(() => [...document.querySelectorAll('#settings-modal input[type=checkbox]')]
    .map((b) => [b.id, b.checked]));
  assert.deepEqual(Object.fromEntries(await ticks()), {
    'settings-auto-resize': true,
    'settings-drag-modules': false,
    'settings-knob-wheel': false,
    'settings-hardwired': false,
    'settings-flow': false,
    'settings-confirm-overwrite': true,
    'settings-confirm-leave': false,
    'settings-sound-designer': false,
    'settings-update-check': true,
  });

  // The scale from the dialog: both pickers follow, and the window is asked to follow.
  await page.selectOption('#settings-ui-scale', '125');
  assert.equal(await scaleVar(page), '1.25');
  assert.deepEqual(await page.evaluate(() => ['ui-scale', 'settings-ui-scale'].map((id) => document.getElementById(id).value)),
    ['125', '125']);
  assert.deepEqual(await sizesSince(native, sizes), [[1700, 1075]]);
  await page.selectOption('#settings-ui-scale', '100');
  assert.deepEqual(await sizesSince(native, sizes), [[1360, 860]]);

  // Each box ticked by the player: [box, storage key, stored after the click].
  const boxes = [
    ['settings-auto-resize', 'orvane-auto-resize-window', '0'],
    ['settings-drag-modules', 'orvane-custom-layout-enabled', '1'],
    ['settings-knob-wheel', 'orvane.knobWheelEdits', '1'],
    ['settings-hardwired', 'orvane.hardwiredCables', '1'],
    ['settings-flow', null, null],
    ['settings-confirm-overwrite', 'orvane.askBeforeOverwrite', '0'],
    ['settings-confirm-leave', 'orvane-preset-confirm-switch', '1'],
    ['settings-sound-designer', 'orvane.soundDesigner', '1'],
    ['settings-update-check', 'orvane-update-check', '0'],
  ];
  for (const [id, key, text] of boxes) {
    await page.click(`#${id}`);
    if (key) assert.equal(await stored(page, key), text, id);
  }
  assert.deepEqual(await page.evaluate(async () => {
    const a = await import('./app.js');
    return [
      a.autoResizeWindowState(), a.customLayoutState(), a.knobWheelEditsState(), a.hardwiredCablesState(),
      a.signalFlowState(), a.askBeforeOverwriteState(), a.presetConfirmState(), a.soundDesignerState(),
      document.body.classList.contains('flow-mode'), document.getElementById('preset-confirm-switch').checked,
      document.querySelectorAll('#sections .module-head.is-draggable').length > 0,
    ];
  }), [false, true, true, true, true, false, true, true, true, true, true]);

  // The author, typed: kept at every keystroke, at most 80 characters, "You" when empty.
  const author = page.locator('#settings-author');
  assert.deepEqual(await author.evaluate((el) => [el.placeholder, el.maxLength]), ['You', 80]);
  await author.pressSequentially('Ada L');
  assert.equal(await app(page, 'defaultAuthorName'), 'Ada L');
  assert.equal(await stored(page, 'orvane.author'), 'Ada L');
  await author.fill('x'.repeat(100));
  assert.equal((await app(page, 'defaultAuthorName')).length, 80);
  await author.fill('Ada Lovelace');

  // "Switch Theme" presses the theme button.
  const theme = await page.getAttribute('html', 'data-theme');
  await page.click('#settings-theme-btn');
  assert.notEqual(await page.getAttribute('html', 'data-theme'), theme);
  assert.equal(await stored(page, 'orvane-theme'), await page.getAttribute('html', 'data-theme'));

  // "Reset Layout" forgets every page's order and builds the console again.
  await page.evaluate(() => {
    for (const p of ['voice', 'fx', 'arp', 'circuit']) localStorage.setItem(`orvane-custom-order-${p}`, '["mix"]');
    document.querySelector('#sections [data-rail]').dataset.beforeReset = '1';
  });
  await page.click('#settings-reset-layout');
  assert.deepEqual(await page.evaluate(() => ['voice', 'fx', 'arp', 'circuit']
    .map((p) => localStorage.getItem(`orvane-custom-order-${p}`))), [null, null, null, null]);
  assert.equal(await page.locator('[data-before-reset]').count(), 0, 'the console was built again');

  // "Reset Window" returns to 100 % and the standard window though auto-resize is off.
  await app(page, 'setUiScale', 1.5);
  assert.deepEqual(await sizesSince(native, sizes), [], 'auto-resize is off');
  await page.click('#settings-reset-window');
  assert.equal(await scaleVar(page), '1');
  assert.deepEqual(await sizesSince(native, sizes), [[1360, 860]]);

  // Escape closes only the dialog: an amount panel, and then a cable being dragged, stay.
  await page.click('#settings-done');
  await app(page, 'setSignalFlow', false);
  await dragCable(page, LFO1, CUTOFF_KNOB);
  assert.equal((await app(page, 'attenuverterState')).slot, 0);
  await app(page, 'openSettingsModal');
  await page.keyboard.press('Escape');
  assert.equal((await dialogState(page)).open, false);
  assert.deepEqual((await dialogState(page)).toggle, [false, 'false']);
  assert.equal((await app(page, 'attenuverterState'))?.slot, 0, 'the amount panel did not see the key');
  await page.keyboard.press('Escape');
  assert.equal(await app(page, 'attenuverterState'), null, 'the next Escape reaches the panel');
  const lfo = await centre(page, LFO1);
  await page.mouse.move(lfo.x, lfo.y);
  await page.mouse.down();
  await page.mouse.move(lfo.x + 60, lfo.y + 40, { steps: 3 });
  assert.ok(await app(page, 'patchDragState'), 'a cable is being dragged');
  await app(page, 'openSettingsModal');
  await page.keyboard.press('Escape');
  assert.equal((await dialogState(page)).open, false);
  assert.ok(await app(page, 'patchDragState'), 'the drag did not see the key');
  await page.keyboard.press('Escape');
  assert.equal(await app(page, 'patchDragState'), null, 'the next Escape reaches the drag');
  await page.mouse.up();

  // Closed by "✕" and by a press on the backdrop (which covers the gear while it is open);
  // the typed author stays.
  for (const close of [() => page.click('#settings-close'), () => page.mouse.click(8, 8)]) {
    await page.click('#settings-toggle');
    assert.equal((await dialogState(page)).open, true);
    await close();
    assert.equal((await dialogState(page)).open, false);
  }
  await page.click('#settings-toggle');
  assert.equal(await author.inputValue(), 'Ada Lovelace');
  assert.equal(await page.locator('#settings-confirm-leave').isChecked(), true);
  assert.deepEqual(errors, []);
  await context.close();
});

// The centre of an element's box, in screen pixels.
const middle = (r) => ({ x: r.x + r.width / 2, y: r.y + r.height / 2 });
const near = (a, b, tol = 1.5) => Math.abs(a.x - b.x) <= tol && Math.abs(a.y - b.y) <= tol;

test('at 150 %: a cable ends on its sockets, the amount panel opens beside its knob, a chip, a module and a key land under the pointer', async () => {
  const { context, page, native, errors } = await consolePage({ storage: { 'orvane.patchMode': 'cables' } });
  const sizes = { count: 0 };
  await page.click('#settings-toggle');
  await page.selectOption('#settings-ui-scale', '150');
  assert.deepEqual(await sizesSince(native, sizes), [[2040, 1290]]);
  // The host follows, as the editor's window does.
  await page.setViewportSize({ width: 2040, height: 1290 });
  await page.click('#settings-done');
  assert.equal(await scaleVar(page), '1.5');
  assert.deepEqual(await page.evaluate(() => {
    const el = document.getElementById('app');
    return [el.offsetWidth, el.offsetHeight];
  }), [1360, 860], 'the console is laid out as at 100 % in the standard window');

  // The band hangs from the pointer while the cable is dragged; the drop opens the amount
  // panel beside the knob (6 layout pixels away, 9 on screen).
  const band = await dragCable(page, LFO1, CUTOFF_KNOB, async () => {
    const knob = await page.locator(CUTOFF_KNOB).boundingBox();
    return page.evaluate(() => {
      const d = document.querySelector('#patch-layer .cable-line:last-child')?.getAttribute('d') ?? '';
      return d.split(/[ ,MC]+/).filter(Boolean).map(Number).slice(-2);
    }).then((end) => ({ end, knob }));
  });
  assert.ok(near({ x: band.end[0] * 1.5, y: band.end[1] * 1.5 }, middle(band.knob), 2), JSON.stringify(band));
  const panel = await app(page, 'attenuverterState');
  assert.equal(panel.slot, 0);
  const knob = await page.locator(CUTOFF_KNOB).boundingBox();
  if (panel.placement === 'below') assert.ok(Math.abs(panel.rect.top - (knob.y + knob.height + 9)) <= 1.5, JSON.stringify([panel.rect, knob]));
  else assert.ok(Math.abs(panel.rect.bottom - (knob.y - 9)) <= 1.5, JSON.stringify([panel.rect, knob]));
  assert.ok(Math.abs(panel.rect.left - knob.x) <= 1.5, 'at the knob\'s left edge');
  await page.keyboard.press('Escape');

  // A choice list opens beside its button the same way.
  const opener = '.ctl[data-param="osc1_fm_in"] .ctl-select';
  await page.click(opener);
  const [list, button] = await page.evaluate((sel) => [document.getElementById('choice-menu'), document.querySelector(sel)]
    .map((el) => {
      const r = el.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, left: r.left, placement: el.dataset.placement };
    }), opener);
  const gap = list.placement === 'below' ? list.top - button.bottom : button.top - list.bottom;
  assert.ok(Math.abs(gap - 9) <= 1.5 && Math.abs(list.left - button.left) <= 1.5, JSON.stringify([list, button]));
  await page.keyboard.press('Escape');

  // Both ends of the cable sit on their sockets.
  const ends = await page.evaluate(async () => {
    const a = await import('./app.js');
    const box = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    };
    return {
      dots: [...document.querySelectorAll('#patch-layer g.cable[data-slot="0"] .cable-dot')].map(box),
      jacks: ['src:0', 'dst:0:0'].map((k) => box(a.anchorFor(k).el)),
    };
  });
  assert.equal(ends.dots.length, 2);
  assert.ok(near(ends.dots[0], ends.jacks[0]) && near(ends.dots[1], ends.jacks[1]), JSON.stringify(ends));

  // A chain chip carried right of Stomp lands there.
  await page.locator('.chain-chip[data-chain-id="wah_pos"]').scrollIntoViewIfNeeded();
  const cursor = { count: (await native.events()).length };
  const wah = await centre(page, '.chain-chip[data-chain-id="wah_pos"]');
  const stomp = await page.locator('.chain-chip[data-chain-id="stomp_pos"]').boundingBox();
  await page.mouse.move(wah.x, wah.y);
  await page.mouse.down();
  await page.mouse.move(stomp.x + stomp.width + 4, stomp.y + stomp.height / 2, { steps: 6 });
  await page.mouse.up();
  const writes = (await native.paramsSince(cursor)).map(([id, v]) => `${id}=${v}`);
  assert.deepEqual(writes.slice(0, 2), ['stomp_pos=0', 'wah_pos=1']);

  // A key pressed near its foot plays that note, loudly. The dock takes its height from the
  // controls pane, and the clip that keeps the pane's cables inside it follows.
  await page.click('#keyboard-toggle');
  await page.waitForFunction(() => {
    const pane = document.getElementById('controls-pane');
    const rect = document.querySelector('#patch-pane-clip rect');
    return rect && Math.abs(Number(rect.getAttribute('height')) - pane.clientHeight) <= 1;
  }, null, { timeout: 10_000 });
  const c4 = await page.locator('#keyboard-keys .key[data-note="60"]').boundingBox();
  const keyCursor = { count: (await native.events()).length };
  await page.mouse.click(c4.x + c4.width / 2, c4.y + c4.height * 0.9);
  const notes = (await native.events()).slice(keyCursor.count).map((e) => e.payload).filter((p) => p.type === 'noteOn');
  assert.equal(notes.length, 1);
  assert.equal(notes[0].note, 60);
  assert.ok(Math.abs(notes[0].vel - 0.925) < 0.02, String(notes[0].vel));
  await page.click('#keyboard-toggle');

  // With the module order unlocked, Mix dropped on the lower half of Ring goes after it.
  await page.setViewportSize({ width: 2040, height: 1650 });
  await app(page, 'setCustomLayout', true);
  await page.evaluate(() => {
    document.getElementById('controls-pane').scrollTop = 0;
  });
  const ring = await page.locator('.control-module--ring').boundingBox();
  await page.dragAndDrop('.control-module--mix > .module-head', '.control-module--ring', {
    targetPosition: { x: ring.width / 2, y: ring.height * 0.8 },
  });
  const order = JSON.parse(await stored(page, 'orvane-custom-order-voice'));
  assert.equal(order.indexOf('mix'), order.indexOf('ring') + 1, order.join());
  assert.deepEqual(errors, []);
  await context.close();
});

test('the console scale: the pickers\' stops, the sizes sent, nothing for the scale in force, a stored scale opened without a resize', async () => {
  const { context, page, native, errors } = await consolePage();
  const sizes = { count: 0 };
  const pickers = () => page.evaluate(() => ['ui-scale', 'settings-ui-scale'].map((id) => {
    const s = document.getElementById(id);
    return [[...s.options].map((o) => o.textContent).join(' '), s.value];
  }));
  const stops = '70% 80% 90% 100% 110% 125% 150% 175% 200%';
  assert.deepEqual(await pickers(), [[stops, '100'], [stops, '100']]);

  // The console's own picker, on the Circuit page's Display rail.
  await page.click('#page-tabs [data-page="circuit"]');
  await page.selectOption('#ui-scale', '70');
  assert.equal(await scaleVar(page), '0.7');
  assert.deepEqual(await sizesSince(native, sizes), [[952, 602]]);
  assert.deepEqual(await pickers(), [[stops, '70'], [stops, '70']]);

  // The scale in force again: nothing sent, nothing redrawn.
  const quiet = await page.evaluate(async () => {
    const a = await import('./app.js');
    const seen = new MutationObserver(() => {});
    seen.observe(document.getElementById('patch-layer'), { childList: true, subtree: true, attributes: true });
    const scale = a.setUiScale('0.70');
    const n = seen.takeRecords().length;
    seen.disconnect();
    return [scale, n];
  });
  assert.deepEqual(quiet, [0.7, 0]);
  assert.deepEqual(await sizesSince(native, sizes), []);
  assert.deepEqual(errors, []);
  await context.close();

  // Opened with a stored 1.5: 150 % at once, and no size asked for.
  const reopened = await consolePage({ storage: { 'orvane-ui-scale': '1.5' } });
  assert.equal(await scaleVar(reopened.page), '1.5');
  assert.deepEqual(await reopened.page.evaluate(() => document.getElementById('ui-scale').value), '150');
  assert.deepEqual(await sizesSince(reopened.native, { count: 0 }), []);
  assert.deepEqual(reopened.errors, []);
  await reopened.context.close();
});

test('bad input: stored scales, unreadable storage, a refused window size, a stage the registry lacks', async () => {
  const throwingStorage = () => {
    Object.defineProperty(window, 'localStorage', { get() { throw new Error('storage disabled'); } });
  };
  const refusingHost = () => {
    const emit = window.__JUCE__.backend.emitEvent;
    window.__JUCE__.backend.emitEvent = (id, payload) => {
      if (payload && payload.type === 'setWindowSize') throw new Error('the host refuses the size');
      return emit(id, payload);
    };
  };
  const rows = [
    { name: 'a stored 3', storage: { 'orvane-ui-scale': '3' }, scale: '2' },
    { name: 'a stored -1', storage: { 'orvane-ui-scale': '-1' }, scale: '1' },
    { name: 'a stored word', storage: { 'orvane-ui-scale': 'abc' }, scale: '1' },
    { name: 'a stored 0', storage: { 'orvane-ui-scale': '0' }, scale: '1' },
    { name: 'unreadable storage', init: throwingStorage, scale: '1', defaults: true },
    { name: 'a host refusing the size', init: refusingHost, scale: '1', choose: 1.25, after: '1.25' },
    {
      name: 'a registry without Osc 1\'s level',
      params: engineParams().filter((p) => p.id !== 'osc1_level'),
      scale: '1',
      flow: { rail: 'osc1', on: false, why: 'osc1_level is not in this build' },
    },
  ];
  for (const row of rows) {
    const context = await harness.browser.newContext({ viewport: WIDE });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(String(err)));
    const { STAND_IN_INIT_SCRIPT } = await import('../support/native_stand_in.mjs');
    await page.addInitScript(STAND_IN_INIT_SCRIPT);
    if (row.storage) {
      await page.addInitScript((entries) => {
        for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
      }, row.storage);
    }
    if (row.init) await page.addInitScript(row.init);
    await page.goto(harness.server.url);
    await page.waitForFunction(() => Boolean(window.orvaneFromHost));
    await page.evaluate((payload) => window.orvaneFromHost.ready(payload), readyPayload({ params: row.params }));
    assert.equal(await scaleVar(page), row.scale, row.name);
    assert.ok(await page.locator('#sections [data-rail]').count() > 10, `${row.name}: the console is built`);
    if (row.defaults) {
      assert.deepEqual(await page.evaluate(async () => {
        const a = await import('./app.js');
        return [a.autoResizeWindowState(), a.customLayoutState(), a.presetConfirmState(), a.knobWheelEditsState()];
      }), [true, false, false, false], row.name);
      // A switch changed now holds until the page reloads, for the loads that ask it too.
      assert.deepEqual(await page.evaluate(async () => {
        const a = await import('./app.js');
        a.setPresetConfirm(true);
        return [a.presetConfirmState(), a.presetConfirmSwitchOn()];
      }), [true, true], row.name);
      await page.click('#settings-toggle');
      assert.equal(await page.locator('#settings-modal').isVisible(), true, `${row.name}: the dialog still opens`);
    }
    if (row.choose) {
      assert.equal(await app(page, 'setUiScale', row.choose), row.choose);
      assert.equal(await scaleVar(page), row.after, row.name);
    }
    if (row.flow) {
      await app(page, 'setSignalFlow', true);
      const stage = (await app(page, 'signalFlowModel')).stages.find((s) => s.rail === row.flow.rail);
      assert.deepEqual([stage.on, stage.why], [row.flow.on, row.flow.why], row.name);
      assert.equal(await page.locator(`.control-module--${row.flow.rail}.flow-dim`).count(), 1, row.name);
    }
    assert.deepEqual(errors, [], row.name);
    await context.close();
  }
});

test('the Display rail: five switches, the console preferences, Flow and its caption, the preferences re-applied at each build', async () => {
  const { context, page, errors } = await consolePage();
  await page.click('#page-tabs [data-page="circuit"]');
  const rail = () => page.evaluate(() => {
    const el = document.querySelector('.control-module--display');
    return {
      switches: [...el.querySelectorAll('.display-switch')].map((b) => [
        b.id, b.textContent, b.querySelectorAll('.led').length, b.classList.contains('active'), b.getAttribute('aria-pressed'),
      ]),
      prefs: el.querySelector('#console-prefs > #ui-scale') !== null && el.querySelector('#console-prefs > #theme-toggle') !== null,
      titles: Object.fromEntries([...el.querySelectorAll('.display-switch')].map((b) => [b.id, b.title])),
    };
  });
  const seen = await rail();
  assert.deepEqual(seen.switches, [
    ['flow-toggle', 'Flow', 1, false, 'false'],
    ['knob-wheel-toggle', 'Wheel Edits', 1, false, 'false'],
    ['hardwired-toggle', 'Hardwired', 1, false, 'false'],
    ['overwrite-ask-toggle', 'Ask Before Overwrite', 1, true, 'true'],
    ['display-settings-toggle', 'Settings ⚙', 1, false, 'false'],
  ]);
  assert.equal(seen.prefs, true, 'the scale picker and the theme button are moved into the rail');
  // One switch of each kind: a fixed tooltip, and a preference's tooltip of its state.
  assert.equal(seen.titles['flow-toggle'],
    'Dim every rail the audio does not pass through, derived live from the routing and the FX switches');
  assert.equal(seen.titles['knob-wheel-toggle'],
    'Wheel edits are off. Scrolling anywhere moves the console; click-drag adjusts knobs.');
  await page.click('#knob-wheel-toggle');
  assert.equal((await rail()).titles['knob-wheel-toggle'],
    'Wheel edits are on. Scrolling over a knob adjusts it; scrolling elsewhere moves the console.');
  assert.equal(await stored(page, 'orvane.knobWheelEdits'), '1');

  // The theme from the page.
  const theme = await page.getAttribute('html', 'data-theme');
  await page.click('.control-module--display #theme-toggle');
  assert.notEqual(await page.getAttribute('html', 'data-theme'), theme);

  // Flow: the path lit, the rest dimmed, the caption spelling it out.
  await page.click('#flow-toggle');
  const flow = () => page.evaluate(() => {
    const bar = document.getElementById('signal-flow-bar');
    const cls = (el) => (el.classList.contains('flow-lit') ? 'lit' : el.classList.contains('flow-dim') ? 'dim' : '');
    return {
      mode: document.body.classList.contains('flow-mode'),
      shown: !bar.hidden,
      chips: [...bar.querySelectorAll('.flow-chip')].map((c) => c.textContent),
      arrows: [...bar.querySelectorAll('.flow-arrow')].map((c) => c.textContent),
      tabs: Object.fromEntries([...document.querySelectorAll('#page-tabs [data-page]')].map((t) => [t.dataset.page, cls(t)])),
      rails: Object.fromEntries([...document.querySelectorAll('#sections [data-rail], #vca-stacks [data-rail]')]
        .map((r) => [r.dataset.rail, cls(r)])),
      button: document.getElementById('flow-toggle')?.classList.contains('active') ?? null,
    };
  });
  const caption = ['Osc 1', 'Mix', 'VCA 1', 'Filter 1', 'Env 1 · Amp', 'Env 2 · Filter', 'FX Out', 'Master'];
  const on = await flow();
  assert.deepEqual([on.mode, on.shown, on.button], [true, true, true]);
  assert.deepEqual(on.chips, caption);
  assert.deepEqual(on.arrows, new Array(caption.length - 1).fill('›'));
  assert.deepEqual(on.tabs, { voice: 'lit', fx: 'lit', arp: 'dim', circuit: 'dim' });
  // Of the Circuit page's rails only VCA 1, in the header's strip on every page, is lit.
  const { outa, ...circuit } = on.rails;
  assert.equal(outa, 'lit');
  assert.ok(Object.values(circuit).every((c) => c === 'dim'), JSON.stringify(on.rails));
  assert.ok('display' in circuit && 'tuning' in circuit);

  // Applied again after every build: the Voice page lights its own path.
  await page.click('#page-tabs [data-page="voice"]');
  const voice = await flow();
  assert.deepEqual([voice.rails.osc1, voice.rails.mix, voice.rails.osc2, voice.rails.lfo1], ['lit', 'lit', 'dim', 'dim']);
  assert.deepEqual(voice.chips, caption);
  // Derived live: Osc 2 turned up joins the path.
  await page.evaluate(async () => {
    const a = await import('./app.js');
    a.setParam(a.defsById.get('osc2_level'), 0.5);
  });
  await page.waitForFunction(() => document.querySelector('.control-module--osc2').classList.contains('flow-lit'));
  assert.deepEqual((await flow()).chips.slice(0, 2), ['Osc 1', 'Osc 2']);

  // The preferences are applied again from storage at each build, and not stored again.
  await page.evaluate(() => {
    localStorage.setItem('orvane.hardwiredCables', '1');
    window.__writes = [];
    const set = Storage.prototype.setItem;
    Storage.prototype.setItem = function record(k, v) {
      window.__writes.push(k);
      return set.call(this, k, v);
    };
  });
  await page.click('#page-tabs [data-page="circuit"]');
  const again = await rail();
  assert.deepEqual(again.switches.map((s) => s[3]), [true, true, true, true, false]);
  assert.deepEqual(await page.evaluate(() => window.__writes.filter((k) => k.startsWith('orvane.'))), []);

  // "Settings ⚙" opens the dialog, which shows the overlay on.
  await page.click('#display-settings-toggle');
  assert.equal(await page.locator('#settings-modal').isVisible(), true);
  assert.equal(await page.locator('#settings-flow').isChecked(), true);
  await page.click('#settings-flow');
  const off = await flow();
  assert.deepEqual([off.mode, off.shown, off.button], [false, false, false]);
  assert.deepEqual(errors, []);

  // Off at every load, and never stored.
  await page.click('#settings-done');
  await app(page, 'setSignalFlow', true);
  await page.reload();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  assert.deepEqual(await page.evaluate(() => [
    document.body.classList.contains('flow-mode'), document.getElementById('signal-flow-bar').hidden,
    Object.keys(localStorage).filter((k) => /flow/i.test(k)),
  ]), [false, true, []]);
  await context.close();
});
