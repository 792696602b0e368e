// A patch applied to the running page in headless Chromium: the route slots, the values and
// the undo step as the stand-in native side receives them, and the console that follows.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

const MACHINE_PREFERENCES = [
  'render_quality', 'filter1_quality', 'filter2_quality', 'shaper_quality', 'stomp_quality', 'amp_quality',
  'engine_quality', 'solver', 'solver2',
];

// A small stored patch: Macro 1 into the cutoff, a few values, machine preferences it must
// not impose, and an id this build does not have.
const SMALL_PATCH = {
  format: 12,
  values: {
    cutoff: 1234, reso: 0.8, osc1_wave: 'PLS', render_quality: 0, solver: 3, no_such_param: 3,
  },
  routes: [{ slot: 0, source: 22, destination: 0, depth: 2.5 }],
};

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

test('a patch load: 64 route slots before the values, no machine preference, one undo step back', async () => {
  const { context, page, native, errors } = await openPage(harness, {
    viewport: { width: 1360, height: 860 }, storage: { 'orvane.patchMode': 'cables' },
  });
  assert.equal(await native.offerReady(readyPayload({ routes: [{ slot: 3, source: 1, destination: 0 }] })), true);
  const before = await page.evaluate(async () => {
    const app = await import('./app.js');
    app.setParam(app.defsById.get('cutoff'), 500);
    app.openAttenuverter(3);
    return {
      cutoff: app.state.values.cutoff, panel: app.attenuverterState()?.slot, cables: app.cableLayerState().cables.map((c) => c.slot),
    };
  });
  assert.deepEqual(before, { cutoff: 500, panel: 3, cables: [3] });

  const cursor = { count: 0 };
  await native.routeWritesSince(cursor);
  const loaded = await page.evaluate(async (entry) => {
    const app = await import('./app.js');
    const expanded = app.presetExpand(app.presetMigrate(entry));
    const result = app.presetApply(expanded);
    return {
      result,
      report: expanded.report,
      panel: app.attenuverterState(),
      cables: app.cableLayerState().cables.map((c) => c.slot),
      cutoff: app.state.values.cutoff,
      depth: app.state.values.mod1_depth,
    };
  }, SMALL_PATCH);
  assert.deepEqual(loaded.result.routes, 1);
  assert.deepEqual(loaded.report.unknownIds, ['no_such_param']);
  assert.equal(loaded.panel, null, 'the amount panel of a slot the patch does not route closed');
  assert.deepEqual(loaded.cables, [0], 'the console was rebuilt with the patch\'s cable');
  assert.equal(loaded.cutoff, 1234);
  assert.equal(loaded.depth, 2.5);

  const writes = await native.routeWritesSince(cursor);
  const routeWrites = writes.slice(0, 64);
  assert.deepEqual(routeWrites.map((m) => m.slot), Array.from({ length: 64 }, (_, i) => i));
  assert.deepEqual(routeWrites[0], { type: 'setModRoute', slot: 0, source: 22, destination: 0 });
  assert.ok(routeWrites.slice(1).every((m) => m.type === 'clearModRoute'));
  const values = writes.slice(64);
  assert.ok(values.length >= loaded.result.params);
  assert.ok(values.every((m) => m.type === 'setParam'), 'every value after the routes');
  assert.deepEqual(values.filter((m) => MACHINE_PREFERENCES.includes(m.id)), []);
  assert.ok(values.some((m) => m.id === 'cutoff' && m.value === 1234));
  assert.ok(values.some((m) => m.id === 'mod1_depth' && m.value === 2.5));

  // The player presses Ctrl+Z: the patch before the load comes back, routes first.
  await page.click('#voice-count');
  await page.keyboard.press('Control+z');
  const undone = await native.routeWritesSince(cursor);
  const firstValue = undone.findIndex((m) => m.type === 'setParam');
  assert.deepEqual(undone.slice(0, firstValue).map((m) => [m.type, m.slot]), [['clearModRoute', 0], ['setModRoute', 3]]);
  assert.ok(undone.slice(firstValue).every((m) => m.type === 'setParam'));
  assert.ok(undone.some((m) => m.id === 'cutoff' && m.value === 500));
  assert.deepEqual(await page.evaluate(async () => (await import('./app.js')).cableLayerState().cables.map((c) => c.slot)), [3]);
  assert.deepEqual(errors, []);
  await context.close();
});
