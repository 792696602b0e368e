// The page's part in a start without flashes: until the console is built from the host's
// first answer the page shows only its background (its empty shell, in another layout than
// the console's, never flashes by), and the host hears the page's theme, so that the next
// editor's window opens in it. A host that does not answer still gets the shell, with its
// waiting status, after a few seconds.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const consoleShown = (page) => page.evaluate(() => getComputedStyle(document.getElementById('app')).visibility === 'visible');
const themesSent = async (native) => (await native.events())
  .filter((e) => e.payload.type === 'theme').map((e) => e.payload.theme);

test('the console shows once built, and the host hears the theme then and at each switch', async () => {
  const { context, page, native, errors } = await openPage(harness, { colorScheme: 'light' });
  assert.equal(await consoleShown(page), false, 'nothing but the background before the host answers');
  assert.equal(await native.offerReady(readyPayload()), true);
  assert.equal(await consoleShown(page), true);
  assert.deepEqual(await themesSent(native), ['light']);

  await page.click('#settings-toggle');
  await page.click('#settings-theme-btn');
  await page.click('#settings-theme-btn');
  assert.deepEqual(await themesSent(native), ['light', 'dark', 'light']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a host that does not answer gets the shell and its waiting status by itself', async () => {
  const { context, page, errors } = await openPage(harness);
  await page.waitForFunction(() => getComputedStyle(document.getElementById('app')).visibility === 'visible');
  assert.equal(await page.textContent('#patch-chip-name'), '…');
  assert.deepEqual(errors, []);
  await context.close();
});
