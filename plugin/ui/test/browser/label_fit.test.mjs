// Every word the console prints fits where it is printed, measured in headless Chromium at
// the two window sizes a player meets most (1600 x 1000 and 1024 x 700) on every page:
// no text is cut by its box (its scroll width beyond its client width: "WAVETA" for
// WAVETABLE, "FREI SYN" for FREE / SYNC, the sixteen step cells' PLAY), and no two printed
// texts overlap ("CONEOFF-AXIS" under the cabinet's microphone knob). The only texts allowed
// to be shortened are those the console ellipses on purpose, with the whole text in the
// tooltip: the table in the page-side walk (test/support/label_misfits.js), which the real
// editor's check runs in WebKitGTK as well.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { readyPayload, UI_DIR } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';

// The page-side walk, shared with the real editor's check in WebKitGTK.
const FIND_MISFITS = readFileSync(path.join(UI_DIR, 'test/support/label_misfits.js'), 'utf8');

const SIZES = [{ width: 1600, height: 1000 }, { width: 1024, height: 700 }];
const PAGES = ['voice', 'arp', 'circuit'];

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

test('every printed text fits its box and overlaps no other, on every page at 1600 x 1000 and 1024 x 700', async () => {
  const failures = [];
  for (const viewport of SIZES) {
    const { context, page, native, errors } = await openPage(harness, { viewport });
    assert.equal(await native.offerReady(readyPayload()), true);
    for (const key of PAGES) {
      await page.click(`.page-tab[data-page="${key}"]`);
      // Walked once laid out and painted (the performance bar fits its cells then).
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const found = await page.evaluate(`(${FIND_MISFITS})()`);
      for (const c of found.cut) failures.push(`${viewport.width} x ${viewport.height}, ${key}: cut: ${c}`);
      for (const o of found.overlaps) failures.push(`${viewport.width} x ${viewport.height}, ${key}: overlap: ${o}`);
    }
    assert.deepEqual(errors, []);
    await context.close();
  }
  assert.deepEqual(failures, []);
});
