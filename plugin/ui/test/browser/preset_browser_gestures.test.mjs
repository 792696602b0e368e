// The preset browser's list under a player's hands: stepping with the keys and the header's
// arrows past either end of the list, deleting a patch with the two presses "Delete" asks
// for, the foot with many refused files, and Reveal when no file manager answers. Checked
// through what the list shows (the loaded row on screen, the rows left, the notes) and what
// the page posts.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startHarness, waitInPage } from '../support/browser.mjs';
import {
  FOLDER, app, folderFiles, openBrowser, playerPage, posted, rowSel,
} from '../support/preset_browser.mjs';
import { listedFile, listingChunks } from '../support/store.mjs';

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

const deleteSel = (id) => `${rowSel(id)} .preset-row-delete`;
const deleteLabel = (page, id) => page.textContent(deleteSel(id));

test('"Delete" asks until the pointer leaves it (never under 4 s from the first press) or the player does something else', async () => {
  const { page, native, errors } = await playerPage(harness);
  await openBrowser(page);
  await page.click('.preset-bank-tab[data-bank="mine"]');
  // The page's clock, held still: the test moves it.
  const now = await page.evaluate(() => Date.now());
  await page.clock.install({ time: now });
  await page.clock.pauseAt(now + 1000);
  const away = () => page.mouse.move(6, 400);
  const later = (ms) => page.clock.runFor(ms);

  // [the case, the row, what happens after the first press: [step, the label then]...,
  //  whether the second press deletes]
  const cases = [
    ['the pointer stays on it', 'g1', [[() => later(20000), 'Delete?']], true],
    ['the pointer leaves at once', 'g2', [[away, 'Delete?'], [() => later(3800), 'Delete?'], [() => later(300), 'Delete']], false],
    ['the pointer leaves after 4 s', 'g3', [[() => later(6000), 'Delete?'], [away, 'Delete']], false],
    ['a press elsewhere', 'g4', [[() => later(500), 'Delete?'], [() => page.click('#preset-search'), 'Delete']], false],
    // Tab leaves the button with the key pressed on it; the next key, a step, is elsewhere.
    ['a key elsewhere', 'g5', [[() => page.click('#preset-search'), 'Delete'], [() => page.click(deleteSel('g5')), 'Delete?'],
      [() => page.keyboard.press('Tab'), 'Delete?'], [() => page.keyboard.press('ArrowDown'), 'Delete']], false],
    ['a listing refills the list between the presses', 'g6', [[async () => {
      await page.evaluate((sel) => { document.querySelector(sel).dataset.before = '1'; }, deleteSel('g6'));
      const files = [...folderFiles(), listedFile('h1', 'Arrived')];
      for (const chunk of listingChunks(files, { generation: 2 })) await native.emitToPage('patchesListed', chunk);
      await waitInPage(page, async () => (await import('./app.js')).presetRowById('h1') !== null);
      await later(50);
      assert.equal(await page.locator(`${deleteSel('g6')}[data-before]`).count(), 0, 'the button was built again');
    }, 'Delete?'], [() => later(2000), 'Delete?']], true],
  ];
  for (const [name, id, steps, deletes] of cases) {
    await later(50); // the list's frames run: the rows on screen are built
    assert.equal(await deleteLabel(page, id), 'Delete', name);
    await page.click(deleteSel(id));
    assert.equal(await deleteLabel(page, id), 'Delete?', `${name}: the first press asks`);
    for (const [i, [act, label]] of steps.entries()) {
      await act();
      assert.equal(await deleteLabel(page, id), label, `${name}, step ${i}`);
    }
    await page.click(deleteSel(id));
    const deleted = (await posted(native, 'deletePatch')).some((m) => m.id === id);
    assert.equal(deleted, deletes, `${name}: the second press ${deletes ? 'deletes' : 'asks again'}`);
    assert.equal(await page.locator(rowSel(id)).count(), deletes ? 0 : 1, name);
    if (!deletes) {
      assert.equal(await deleteLabel(page, id), 'Delete?', `${name}: asking again`);
      await page.click('.preset-title');
    }
  }
  assert.deepEqual(errors, []);
  await page.context().close();
});

test('with many refused files listed and their details open, the list keeps a whole row and nothing covers a control', async () => {
  const refused = Array.from({ length: 40 }, (_, i) => ({ file: `broken-${i}.json`, reason: 'not JSON' }));
  for (const viewport of [{ width: 1360, height: 860 }, { width: 1024, height: 700 }, { width: 900, height: 640 }]) {
    const { page, errors } = await playerPage(harness, { viewport, listing: { refused } });
    await openBrowser(page);
    await page.click('.preset-bank-tab[data-bank="mine"]');
    await page.click('.preset-store-files summary');
    const seen = await page.evaluate(() => {
      const list = document.querySelector('.preset-list').getBoundingClientRect();
      const row = document.querySelector('.preset-row').getBoundingClientRect();
      // A control is covered when the point at its centre belongs to something else.
      const covered = (el) => {
        const r = el.getBoundingClientRect();
        const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        return !(hit && (hit === el || el.contains(hit)));
      };
      const controls = [
        document.querySelector('.preset-row .preset-row-delete'),
        ...document.querySelectorAll('.preset-store-line > button'),
        document.querySelector('.preset-store-files summary'),
        document.getElementById('preset-confirm-switch'),
      ];
      return {
        rowWhole: row.top >= list.top && row.bottom <= list.bottom,
        covered: controls.filter(covered).map((el) => el.className || el.id || el.tagName),
        files: document.querySelectorAll('.preset-store-refused li').length,
      };
    });
    const at = `${viewport.width} x ${viewport.height}`;
    assert.deepEqual(seen, { rowWhole: true, covered: [], files: 40 }, at);
    // The last refused file is within reach: its list scrolls.
    await page.locator('.preset-store-refused li').last().scrollIntoViewIfNeeded();
    assert.ok(await page.locator('.preset-store-refused li').last().isVisible(), at);
    assert.deepEqual(errors, [], at);
    await page.context().close();
  }
});

test('Reveal asks the host to show the folder; when no file manager answers, the store line says so', async () => {
  const { page, native, errors } = await playerPage(harness);
  await openBrowser(page);
  await page.click('.preset-store-line button:has-text("Reveal")');
  assert.deepEqual((await posted(native, 'revealFolder')).map((m) => Object.keys(m).sort()), [['type']]);
  // [the host's answer, the note the store line shows then]
  const answers = [
    [{ ok: false, error: 'no file manager answered', path: FOLDER.path }, 'The patch folder could not be shown: no file manager answered'],
    [{ ok: false }, 'The patch folder could not be shown: unknown error'],
    ['garbage', 'The patch folder could not be shown: unknown error'],
  ];
  for (const [answer, note] of answers) {
    await native.emitToPage('folderRevealed', answer);
    await waitInPage(page, (want) => [...document.querySelectorAll('.preset-store-note')]
      .some((n) => n.textContent === want), note);
  }
  // Said once: the browser closed and opened again has forgotten it.
  await page.keyboard.press('Escape');
  await openBrowser(page);
  assert.equal(await page.locator('.preset-store-note').count(), 0);
  assert.deepEqual(errors, []);
  await page.context().close();
});
