// A page whose local storage fails, played as a player plays it: every preference the
// Settings dialog offers, switched there, holds for the page's life, and the custom module
// order works end to end (the switch, a module dragged, the order the rebuilt console shows),
// though storage keeps nothing. Checked through the dialog's boxes, the console and the
// states the page reports.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

const WINDOW = { width: 2040, height: 1650 };

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// Ways storage fails in a web view: every call throws (storage switched off or full), or
// merely reaching localStorage throws (a profile that refuses it).
const FAILURES = [
  {
    name: 'every call throws',
    init: () => {
      for (const method of ['getItem', 'setItem', 'removeItem']) {
        Storage.prototype[method] = () => {
          throw new DOMException('storage is switched off', 'SecurityError');
        };
      }
    },
  },
  {
    name: 'reaching storage throws',
    init: () => {
      Object.defineProperty(window, 'localStorage', {
        get() {
          throw new DOMException('storage is refused', 'SecurityError');
        },
      });
    },
  },
];

// The boxes of the dialog, each switched once from its default, with the state the page
// reports for it (the update check's only through its box, read again on every opening).
const BOXES = [
  ['settings-auto-resize', 'autoResizeWindowState', false],
  ['settings-drag-modules', 'customLayoutState', true],
  ['settings-knob-wheel', 'knobWheelEditsState', true],
  ['settings-hardwired', 'hardwiredCablesState', true],
  ['settings-confirm-overwrite', 'askBeforeOverwriteState', false],
  ['settings-confirm-leave', 'presetConfirmState', true],
  ['settings-sound-designer', 'soundDesignerState', true],
  ['settings-update-check', null, false],
];

const ticks = (page) => page.evaluate((ids) => ids.map((id) => document.getElementById(id).checked), BOXES.map((b) => b[0]));
const REPORTED = BOXES.filter((b) => b[1] !== null);
const states = (page) => page.evaluate(async (names) => {
  const app = await import('./app.js');
  return names.map((n) => app[n]());
}, REPORTED.map((b) => b[1]));
const voiceOrder = (page) => page.evaluate(() => [...document.querySelectorAll('#sections .pack-col > [data-rail]')]
  .map((el) => el.dataset.rail));

test('with storage failing, every preference switched in Settings holds, and modules can be dragged into a new order', async () => {
  for (const failure of FAILURES) {
    const { context, page, native, errors } = await openPage(harness, { viewport: WINDOW, init: failure.init });
    assert.equal(await native.offerReady(readyPayload()), true, failure.name);

    // Every box starts at its default and, clicked once, shows and reports the other state.
    await page.click('#settings-toggle');
    assert.deepEqual(await ticks(page), BOXES.map((b) => !b[2]), `${failure.name}: the defaults`);
    for (const [id] of BOXES) await page.click(`#${id}`);
    assert.deepEqual(await ticks(page), BOXES.map((b) => b[2]), `${failure.name}: each box took its click`);
    assert.deepEqual(await states(page), REPORTED.map((b) => b[2]), `${failure.name}: each preference is in force`);
    await page.fill('#settings-author', 'Ada');
    const theme = await page.getAttribute('html', 'data-theme');
    await page.click('#settings-theme-btn');
    await page.selectOption('#settings-ui-scale', '90');
    await page.click('#settings-done');

    // The console took the drag switch: the title rows can be dragged, and a drop of Mix on
    // the lower half of Ring puts Mix after Ring in the console built again.
    assert.ok(await page.locator('#sections .module-head.is-draggable').count() > 10, `${failure.name}: draggable rails`);
    await page.evaluate(() => {
      document.getElementById('controls-pane').scrollTop = 0;
    });
    const ring = await page.locator('.control-module--ring').boundingBox();
    await page.dragAndDrop('.control-module--mix > .module-head', '.control-module--ring', {
      targetPosition: { x: ring.width / 2, y: ring.height * 0.8 },
    });
    const order = await voiceOrder(page);
    assert.equal(order.indexOf('mix'), order.indexOf('ring') + 2, `${failure.name}: ${order.join()}`);
    assert.equal(order[order.indexOf('ring') + 1], 'scope', 'only the pinned instrument panel between them');

    // Opened again, the dialog shows what was chosen, and the page still runs by it.
    await page.click('#settings-toggle');
    assert.deepEqual(await ticks(page), BOXES.map((b) => b[2]), `${failure.name}: the dialog reopened`);
    assert.deepEqual(await page.evaluate(async () => {
      const app = await import('./app.js');
      return [app.defaultAuthorName(), document.getElementById('settings-ui-scale').value,
        document.documentElement.style.getPropertyValue('--ui-scale')];
    }), ['Ada', '90', '0.9'], failure.name);
    assert.notEqual(await page.getAttribute('html', 'data-theme'), theme, `${failure.name}: the theme switched`);
    assert.deepEqual(errors, [], failure.name);
    await context.close();
  }
});
