// The preset browser's list under a player's hands: stepping with the keys and the header's
// arrows past either end of the list, and deleting a patch with the two presses "Delete"
// asks for. Checked through what the list shows (the loaded row on screen, the rows left)
// and what the page posts.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startHarness } from '../support/browser.mjs';
import { app, openBrowser, playerPage } from '../support/preset_browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// The loaded row as the list shows it: its id, and whether it lies wholly inside the list's
// visible part.
const loadedRow = (page) => page.evaluate(() => {
  const list = document.querySelector('.preset-list');
  const row = list.querySelector('.preset-row[data-loaded="1"]');
  if (!row) return { id: null, inView: false };
  const r = row.getBoundingClientRect();
  const box = list.getBoundingClientRect();
  return { id: row.dataset.presetId, inView: r.top >= box.top - 0.5 && r.bottom <= box.bottom + 0.5 };
});

test('a step keeps the row it lands on in view: past the last row, past the first, and down past the list\'s edge', async () => {
  const { page, errors } = await playerPage(harness);
  await openBrowser(page);
  const ids = await app(page, (a) => a.presetQuery().map((r) => r.id));
  assert.ok(ids.length > 60, 'a list several screens long');
  const last = ids[ids.length - 1];
  const visibleRows = await page.evaluate(() => {
    const list = document.querySelector('.preset-list');
    return Math.floor(list.clientHeight / list.querySelector('.preset-row').getBoundingClientRect().height);
  });

  // The last row loaded with the list scrolled to its end.
  await page.evaluate(() => {
    const list = document.querySelector('.preset-list');
    list.scrollTop = list.scrollHeight;
  });
  await page.waitForSelector(`.preset-row[data-preset-id="${last}"]`);
  await page.click(`.preset-row[data-preset-id="${last}"] .preset-row-desc`);
  assert.deepEqual(await loadedRow(page), { id: last, inView: true });

  // [how the step is made, the row it lands on]
  const steps = [
    ['Down on the last row', () => page.keyboard.press('ArrowDown'), ids[0]],
    ['Up on the first row', () => page.keyboard.press('ArrowUp'), last],
    ['the header\'s › on the last row', () => page.click('.preset-next'), ids[0]],
    ['the header\'s ‹ on the first row', () => page.click('.preset-prev'), last],
  ];
  for (const [name, press, lands] of steps) {
    await page.click('.preset-title'); // the keys belong to the list, not the search box
    await press();
    assert.deepEqual(await loadedRow(page), { id: lands, inView: true }, name);
  }

  // From the first row at the top, Down step by step past the list's lower edge.
  await page.click('.preset-next');
  await page.evaluate(() => {
    document.querySelector('.preset-list').scrollTop = 0;
  });
  await page.click('.preset-title');
  for (let i = 1; i <= visibleRows + 2; i += 1) {
    await page.keyboard.press('ArrowDown');
    assert.deepEqual(await loadedRow(page), { id: ids[i], inView: true }, `step ${i}`);
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});
