// Sound Designer Mode in the preset browser, played as the sound designer plays it: the mode
// switched on in Settings shows the factory folder line offering the whole shipped bank;
// pressing its button writes one file per shipped patch and the line then says so; with the
// mode off the line is not shown.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { startHarness, waitInPage } from '../support/browser.mjs';
import {
  app, openBrowser, playerPage, posted,
} from '../support/preset_browser.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const lineOf = (page) => page.evaluate(() => {
  const line = document.querySelector('.preset-factory-folder');
  if (!line || line.hidden) return null;
  return {
    state: line.dataset.state,
    text: line.querySelector('.preset-factory-folder-text')?.textContent ?? '',
    button: line.querySelector('button')?.textContent ?? '',
    report: line.querySelector('.preset-factory-folder-report')?.textContent ?? '',
  };
});

test('the factory folder line: offered in the mode, the bank brought in with one press, absent with the mode off', async () => {
  const { page, native, errors } = await playerPage(harness);
  await openBrowser(page);
  assert.equal(await lineOf(page), null, 'no line with the mode off');

  await app(page, (a) => a.openSettingsModal());
  await page.click('#settings-sound-designer');
  await page.click('#settings-done');
  assert.deepEqual(await lineOf(page), {
    state: 'offer',
    text: 'Factory ships the 52 patches built into Orvane. Bring them into your folder to edit them; each release then ships the Factory bank as your folder holds it.',
    button: 'Bring the factory bank into my patches',
    report: '',
  });

  await page.click('.preset-factory-import');
  await waitInPage(page, () => document.querySelector('.preset-factory-folder')?.dataset.state === 'complete');
  assert.deepEqual(await lineOf(page), {
    state: 'complete',
    text: 'Factory ships from your folder: all 52 shipped patches have a file.',
    button: '',
    report: 'Brought 52 patches into your folder, in their banks.',
  });
  const writes = (await posted(native, 'writePatch')).filter((w) => typeof w.patch.factoryId === 'string');
  assert.equal(writes.length, 52);
  assert.equal(new Set(writes.map((w) => w.patch.factoryId)).size, 52);
  assert.ok(writes.every((w) => w.patch.factoryId.startsWith('factory:') && w.patch.basedOn === null));
  assert.deepEqual(await app(page, (a) => a.presetQuery({}).filter((r) => r.factory === true).map((r) => r.id)), ['factory:init'],
    'the files stand in the list for every shipped row but Init');

  await app(page, (a) => a.openSettingsModal());
  await page.click('#settings-sound-designer');
  await page.click('#settings-done');
  assert.equal(await lineOf(page), null);
  assert.deepEqual(errors, []);
});
