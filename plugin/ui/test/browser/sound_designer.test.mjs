// Sound Designer Mode played as the one preparing a release plays it: the mode turned on in
// Settings while a shipped Factory patch is loaded, a knob turned, and the sound saved over
// that patch from the browser's pinned button (the warning first, then the bank brought into
// the folder and the sound written into the patch's own file), with the header's SAVE saying
// where it saves; then a player's patch offered Factory in the column's bank select, and a
// bank flagged to ship from its menu.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startHarness, waitInPage } from '../support/browser.mjs';
import {
  app, openBrowser, playerPage, posted, rowSel, toggleSoundDesigner,
} from '../support/preset_browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// What the header's SAVE and the browser's pinned button say, and the save line.
function saveWords(page) {
  return page.evaluate(() => {
    const pinned = document.getElementById('preset-save');
    return {
      header: document.getElementById('patch-save').title,
      pinned: pinned && pinned.isConnected ? [pinned.textContent, pinned.title] : null,
    };
  });
}

test('saving over a shipped Factory patch: the words of SAVE and the pinned button, the warning, and the sound written into its file', async () => {
  const { page, native, errors } = await playerPage(harness);
  await openBrowser(page);
  await app(page, (a) => a.scrollRowIntoView('factory:analog-bass'));
  await page.click(rowSel('factory:analog-bass'));
  assert.deepEqual(await saveWords(page), {
    header: 'Save as… — "Iron Ladder Bass" is a shipped patch',
    pinned: ['Save as my patch', 'Save what you hear as a patch of your own, then name it'],
  }, 'with the mode off a shipped patch is saved as a copy');

  await page.keyboard.press('Escape');
  await toggleSoundDesigner(page);
  assert.equal((await saveWords(page)).header, 'Save "Iron Ladder Bass" to the Factory patch folder for the next release');
  await app(page, (a) => a.setParam(a.defsById.get('cutoff'), 4321));
  await openBrowser(page);
  await waitInPage(page, () => document.querySelector('.preset-current')?.dataset.edited === '1');
  assert.deepEqual((await saveWords(page)).pinned,
    ['Save factory patch', 'Write the sound you hear into the Factory patch "Iron Ladder Bass" for the next release']);

  // Ask Before Overwrite is on: the first press only warns.
  const before = (await posted(native, 'writePatch')).length;
  await page.click('#preset-save');
  assert.deepEqual(await app(page, (a) => a.presetSaveLineState()), {
    text: 'Saving will replace "Iron Ladder Bass" for the next release. Press Replace factory sound to confirm.', kind: 'overwrite',
  });
  assert.equal((await saveWords(page)).pinned[0], 'Replace factory sound');
  assert.equal((await posted(native, 'writePatch')).length, before, 'the warning writes nothing');

  // The second press brings the whole bank in (no file carried a link) and writes the
  // turned knob into the one file standing for Iron Ladder Bass.
  await page.click('#preset-save');
  assert.deepEqual(await app(page, (a) => a.presetSaveLineState()), {
    text: 'Saved "Iron Ladder Bass" to the Factory patch folder for the next release.', kind: 'updated',
  });
  const writes = (await posted(native, 'writePatch')).slice(before);
  assert.equal(new Set(writes.map((w) => w.patch.factoryId)).size, 52);
  const iron = writes.filter((w) => w.patch.factoryId === 'factory:analog-bass');
  assert.deepEqual(iron.map((w) => [w.patch.name, w.patch.bank, w.patch.values.cutoff]).at(-1), ['Iron Ladder Bass', 'Factory', 4321]);
  assert.ok(writes.filter((w) => w.patch.factoryId !== 'factory:analog-bass').every((w) => w.patch.values.cutoff !== 4321));
  assert.deepEqual(await app(page, (a) => [a.patchChipState().name, a.patchChipState().edited]), ['Iron Ladder Bass', false]);
  assert.equal(await page.textContent('.preset-identity .preset-bank-label'), 'Factory · changed since release');
  assert.deepEqual(errors, []);
});

test('in the mode a player\'s patch is offered Factory in the column\'s bank select, and a bank flagged from its menu closes it', async () => {
  const { page, errors } = await playerPage(harness);
  await openBrowser(page);
  const bankChoices = async () => {
    await page.click('.preset-identity .preset-bank-label');
    const labels = await page.locator('#preset-bank option').allTextContents();
    await page.keyboard.press('Escape');
    return labels;
  };
  assert.deepEqual(await bankChoices(), ['My patches', 'Drums', 'New bank…'], 'mode off: no Factory for a patch outside it');

  await page.keyboard.press('Escape');
  await toggleSoundDesigner(page);
  await openBrowser(page);
  assert.deepEqual(await bankChoices(), ['My patches', 'Drums', 'Factory (queued for release)', 'New bank…']);
  await page.click('.preset-identity .preset-bank-label');
  await page.selectOption('#preset-bank', { label: 'Factory (queued for release)' });
  assert.equal(await app(page, (a) => a.presetRowById('f1').bank), 'Factory');
  assert.equal(await page.textContent('.preset-identity .preset-bank-label'), 'Factory · queued');

  // The switch flips the flag and closes the menu; focus goes back to the bank's tab, which
  // now says the bank ships.
  await page.click('.preset-bank-tab:has-text("Drums")', { button: 'right' });
  await page.click('.preset-bank-ships');
  assert.equal(await app(page, (a) => a.presetBankFlagsState().Drums?.ships), true);
  assert.equal(await app(page, (a) => a.presetBankMenuState()), null);
  assert.equal(await page.locator('.preset-bank-menu').count(), 0);
  assert.match(await page.evaluate(() => document.activeElement.textContent), /^Drums \(ships\)/);
  await page.click('.preset-bank-tab:has-text("Drums")', { button: 'right' });
  assert.equal(await page.locator('.preset-bank-ships').isChecked(), true);
  await page.click('.preset-bank-ships');
  assert.equal(await app(page, (a) => a.presetBankFlagsState().Drums?.ships), false);
  assert.equal(await app(page, (a) => a.presetBankMenuState()), null);
  assert.deepEqual(errors, []);
});
