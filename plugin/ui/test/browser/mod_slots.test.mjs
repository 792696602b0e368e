// A labelled modulation slot in headless Chromium. No destination of the shipped table has
// a slot legend yet, so the test builds one for Cutoff on the filter rail, as a rail would,
// and the player chooses its source from the label's menu.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { dragCable } from '../support/pointer.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const slotModel = (page) => page.evaluate(async () => (await import('./app.js')).modSlotModel()[0]);
const LABEL = '.mod-slot .k-label--slot';

test('a slot without a route is a dead dial; its menu makes the dial live at depth 0 and "NONE" empties it', async () => {
  const { context, page, native, errors } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  assert.equal(await native.offerReady(readyPayload()), true);
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.railEls.get('filter').append(app.makeModSlot(0, 'MOD'));
  });
  assert.deepEqual(await slotModel(page), {
    label: 'NONE>Cutoff', value: '—', live: false,
    title: 'Cutoff — nothing is modulating this yet. Click the label to choose a source, or drop a cable on this dial.',
  });
  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);

  await page.click(LABEL);
  const menu = await page.evaluate(async () => (await import('./app.js')).patchMenuModel());
  assert.equal(menu.title, 'Modulate Cutoff with…');
  assert.deepEqual([menu.items[0].label, menu.items[0].enabled, menu.items[0].reason], ['NONE', false, 'nothing patched here']);
  // "NONE" cannot be chosen, so the keys start on LFO 1.
  await page.keyboard.press('Enter');
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 0, source: 0, destination: 0 }, { type: 'setParam', id: 'mod1_depth', value: 0 },
  ]);
  const live = await slotModel(page);
  assert.equal(live.label, 'LFO 1>Cutoff');
  assert.equal(live.live, true);
  assert.notEqual(live.value, '—');
  assert.equal(await page.getAttribute('.mod-slot .knob', 'aria-label'), 'Cutoff depth');

  // Its menu marks LFO 1; choosing it again keeps the route, "NONE" removes it.
  await page.click(LABEL);
  assert.deepEqual(await page.$$eval('#patch-menu .patch-menu-item.is-selected', (els) => els.map((e) => e.textContent)), ['LFO 1']);
  await page.click('#patch-menu .patch-menu-item >> text="LFO 1"');
  assert.deepEqual(await native.routeWritesSince(cursor), []);
  await page.click(LABEL);
  await page.click('#patch-menu .patch-menu-item >> text="NONE"');
  assert.deepEqual(await native.routeWritesSince(cursor), [{ type: 'clearModRoute', slot: 0 }, { type: 'setParam', id: 'mod1_depth', value: 0 }]);
  assert.equal((await slotModel(page)).label, 'NONE>Cutoff');
  assert.equal((await slotModel(page)).live, false);

  // A cable dropped on the dead dial makes the route.
  // Any source jack on screen beside the slot.
  const src = await page.evaluate(() => {
    const pane = document.getElementById('controls-pane').getBoundingClientRect();
    const el = [...document.querySelectorAll('.jack[data-jack^="src:"]')].find((j) => {
      const r = j.getBoundingClientRect();
      return r.width > 0 && r.top > pane.top + 10 && r.bottom < pane.bottom - 10;
    });
    return Number(el.dataset.jack.slice(4));
  });
  await dragCable(page, `.jack[data-jack="src:${src}"]`, '.mod-slot .knob--unpatched');
  assert.deepEqual(await native.routeWritesSince(cursor), [
    { type: 'setModRoute', slot: 0, source: src, destination: 0 }, { type: 'setParam', id: 'mod1_depth', value: 0 },
  ]);
  assert.equal((await slotModel(page)).live, true);
  assert.deepEqual(errors, []);
  await context.close();
});
