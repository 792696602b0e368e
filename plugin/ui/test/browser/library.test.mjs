// The patch library's model in the served page: the same scenario answers exactly as it does
// in Node, a tag colour set in one page is there after a reload, and Sound Designer Mode
// ticks the Settings checkbox and survives a reload.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import * as app from '../../src/main.js';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { libraryScenario, SMALL_LIBRARY } from '../support/library_scenario.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

function inNode() {
  app.registerFeatures();
  app.adoptRegistry(engineParams());
  return libraryScenario(app, SMALL_LIBRARY);
}

function inPage(page) {
  return page.evaluate(async ({ src, lib }) => {
    const served = await import('./app.js');
    const scenario = (0, eval)(`(${src})`);
    return scenario(served, lib);
  }, { src: libraryScenario.toString(), lib: SMALL_LIBRARY });
}

test('the served page answers the library scenario exactly as Node does', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const expected = inNode();
  assert.ok(expected.queries[1].includes('p1'), 'the scenario finds the mono patch by its sound');
  assert.deepEqual(await inPage(page), expected);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a tag colour and Sound Designer Mode outlive a reload; the mode ticks the Settings checkbox', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const set = await page.evaluate(async () => {
    const served = await import('./app.js');
    const box = document.getElementById('settings-sound-designer');
    const before = [served.presetTagColor('abc'), served.presetTagColor('warm')];
    served.presetSetTagColor('abq', 'green');
    served.presetSetTagColor('warm', 'slate'); // its default: no override
    const on = served.setSoundDesigner(true);
    return {
      before, on, checked: box.checked, stored: [localStorage.getItem('orvane.tagColors'), localStorage.getItem('orvane.soundDesigner')],
    };
  });
  assert.deepEqual(set, {
    before: ['purple', 'slate'], on: true, checked: true, stored: ['{"abq":"green"}', '1'],
  });
  await page.reload();
  await page.waitForFunction(() => Boolean(window.orvaneFromHost));
  const after = await page.evaluate(async () => {
    const served = await import('./app.js');
    return [served.presetTagColor('ABQ'), served.presetTagColor('abc'), served.presetTagColor('warm'), served.soundDesignerState()];
  });
  assert.deepEqual(after, ['green', 'purple', 'slate', true]);
  assert.deepEqual(errors, []);
  await context.close();
});
