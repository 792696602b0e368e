// The bundled layout tables and their resolver in a real browser: the page, given the
// engine's ready payload, reports the same coverage through its exports as Node does.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { uiCoverage } from '../../src/console/coverage.js';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

test('the served page resolves every rail and reports the same coverage as Node', async () => {
  adoptRegistry(engineParams());
  const inNode = uiCoverage();

  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const inPage = await page.evaluate(async () => (await import('./app.js')).uiCoverage());
  assert.deepEqual(inPage.orphans, []);
  assert.equal(inPage.total, 897);
  assert.deepEqual(inPage, inNode);
  assert.deepEqual(errors, []);
  await context.close();
});
