// The header's patch cluster in the served page, played with the pointer and the keys: SAVE
// asked and confirmed, left to run out, cancelled by an arrow, by Escape (which still closes
// an open list), by the preference and by a page change; the arrows stepping the list; the
// chip's words and its right-click list. The page's clock is driven for the question's 4 s and
// the just-saved mark's 1200 ms; the stand-in's events show what was written.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { listedFile, listingChunks } from '../support/store.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// A page with the registry and a folder of two patches of the player's, "Bass" loaded and
// one knob turned; its clock stands still from here on.
async function playerPage() {
  const opened = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  const { page, native } = opened;
  assert.equal(await native.offerReady(readyPayload()), true);
  await native.emitToPage('folderStatus', {
    path: '/home/player/Orvane', exists: true, writable: true, source: 'files', error: null,
  });
  for (const chunk of listingChunks([listedFile('f1', 'Bass'), listedFile('f2', 'Pad')])) {
    await native.emitToPage('patchesListed', chunk);
  }
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.presetLoad('f1');
    app.setParam(app.defsById.get('cutoff'), 1234);
  });
  await page.waitForFunction(() => !document.getElementById('patch-chip-dot').hidden, null, { timeout: 20000 });
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  return opened;
}

// Presses an element where the player would: the middle of its box.
async function press(page, selector, button = 'left') {
  const box = await page.locator(selector).boundingBox();
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2, { button });
}

function cluster(page) {
  return page.evaluate(() => {
    const el = (id) => document.getElementById(id);
    const save = el('patch-save');
    return {
      save: save.textContent,
      saveTitle: save.title,
      pressed: save.getAttribute('aria-pressed'),
      confirmClass: save.classList.contains('patch-save--confirm'),
      dataConfirm: save.dataset.confirm,
      justSaved: save.getAttribute('data-just-saved'),
      width: save.getBoundingClientRect().width,
      chip: el('patch-chip-name').textContent,
      dot: !el('patch-chip-dot').hidden,
      overwrite: el('patch-chip').dataset.overwrite,
      chipTitle: el('patch-chip').title,
      chipLabel: el('patch-chip').getAttribute('aria-label'),
      prev: [el('patch-prev').title, el('patch-prev').getAttribute('aria-label')],
      next: [el('patch-next').title, el('patch-next').getAttribute('aria-label')],
    };
  });
}

async function writes(native) {
  return (await native.events()).filter((e) => e.id === 'orvane' && e.payload.type === 'writePatch').map((e) => e.payload.patch);
}

test('SAVE asks, a second press within 4 s writes the loaded patch; left alone the question runs out; its width never moves', async () => {
  const { context, page, native, errors } = await playerPage();
  const rest = await cluster(page);
  assert.deepEqual([rest.save, rest.saveTitle, rest.pressed, rest.dataConfirm, rest.overwrite, rest.chip, rest.dot],
    ['SAVE', 'Save over "Bass"', 'false', 'OVERWRITE?', '0', 'Bass', true]);

  await press(page, '#patch-save');
  const asking = await cluster(page);
  assert.deepEqual([asking.save, asking.saveTitle, asking.pressed, asking.confirmClass, asking.overwrite],
    ['OVERWRITE?', 'Press SAVE again to overwrite "Bass" — Escape cancels', 'true', true, '1']);
  assert.equal(asking.chipTitle, '"Bass" will be OVERWRITTEN by the patch you have.\nPress SAVE again to confirm; Escape cancels.');
  assert.equal(asking.width, rest.width, 'SAVE is as wide while it asks as at rest');
  assert.deepEqual(await writes(native), [], 'the first press writes nothing');

  await page.clock.runFor(3000);
  await press(page, '#patch-save');
  const saved = await writes(native);
  assert.deepEqual(saved.map((p) => [p.id, p.name, p.values.cutoff]), [['f1', 'Bass', 1234]]);
  const after = await cluster(page);
  assert.deepEqual([after.save, after.justSaved, after.dot, after.overwrite], ['SAVE', '1', false, '0']);
  await page.clock.runFor(1199);
  assert.equal((await cluster(page)).justSaved, '1');
  await page.clock.runFor(1);
  assert.equal((await cluster(page)).justSaved, null, 'the mark lasts 1200 ms');

  await press(page, '#patch-save');
  assert.equal((await cluster(page)).save, 'OVERWRITE?');
  await page.clock.runFor(4000);
  assert.deepEqual([(await cluster(page)).save, (await writes(native)).length], ['SAVE', 1], 'run out: nothing written');
  assert.deepEqual(errors, []);
  await context.close();
});

test('every other way out cancels the question: an arrow (the next SAVE asks about the new patch), Escape, the preference, a page change', async () => {
  const { context, page, native, errors } = await playerPage();
  const initial = await cluster(page);
  assert.deepEqual([initial.prev, initial.next], [
    ['Previous patch — 55 in the list', 'Previous patch'], ['Next patch — 55 in the list', 'Next patch'],
  ]);

  await press(page, '#patch-save');
  await press(page, '#patch-next');
  let now = await cluster(page);
  assert.deepEqual([now.save, now.chip, now.overwrite], ['SAVE', 'Pad', '0']);
  await press(page, '#patch-save');
  now = await cluster(page);
  assert.deepEqual([now.save, now.saveTitle], ['OVERWRITE?', 'Press SAVE again to overwrite "Pad" — Escape cancels']);

  // Escape takes the question down and still reaches the open list.
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.openPatchChipMenu(document.getElementById('patch-chip'));
  });
  assert.equal(await page.locator('#choice-menu').isVisible(), true);
  await page.keyboard.press('Escape');
  assert.deepEqual([(await cluster(page)).save, await page.locator('#choice-menu').isVisible()], ['SAVE', false]);

  const cancels = [
    ['the preference switched', () => page.evaluate(async () => (await import('./app.js')).setAskBeforeOverwrite(true))],
    ['a page change', () => page.evaluate(async () => (await import('./app.js')).renderPage('mod'))],
    ['a press elsewhere', () => press(page, '#patch-chip-name', 'right').then(() => page.keyboard.press('Escape'))],
  ];
  for (const [why, cancel] of cancels) {
    await press(page, '#patch-save');
    assert.equal((await cluster(page)).save, 'OVERWRITE?', why);
    await cancel();
    assert.equal((await cluster(page)).save, 'SAVE', why);
  }
  assert.deepEqual(await writes(native), []);

  // With the question off, one press writes.
  await page.evaluate(async () => (await import('./app.js')).setAskBeforeOverwrite(false));
  await press(page, '#patch-save');
  assert.deepEqual((await writes(native)).map((p) => p.id), ['f2']);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the chip: "…" until the registry, its words after; favourites only names the arrows; a right-click offers Initialize, which loads Init through the discard question', async () => {
  const { context, page, native, errors } = await openPage(harness, {
    viewport: { width: 1360, height: 860 }, storage: { 'orvane-preset-confirm-switch': '1' },
  });
  const waiting = await cluster(page);
  assert.deepEqual([waiting.chip, waiting.chipTitle, waiting.chipLabel], ['…', "Waiting for the engine's registry.", 'Patch: waiting for the engine']);
  assert.equal(await page.locator('#patch-next').isDisabled(), true);
  await press(page, '#patch-save');
  await press(page, '#patch-save-as');
  assert.deepEqual((await native.events()).filter((e) => e.payload?.type === 'writePatch'), [], 'nothing is saved before the registry');

  assert.equal(await native.offerReady(readyPayload()), true);
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.presetLoad(app.presetAll()[3].id);
    app.presetSetFavorite(app.presetAll()[3].id, true);
    app.presetSetFavorite('factory:init', true, 'gold');
  });
  const shipped = await cluster(page);
  assert.match(shipped.chipTitle, /\nClick to open the preset browser\.\n897 parameters$/);
  assert.match(shipped.saveTitle, /^Save as… — ".+" is a shipped patch$/);
  await page.evaluate(async () => (await import('./app.js')).presetSetFilter({ favoritesOnly: true }));
  assert.deepEqual((await cluster(page)).next, ['Next favourite — 2 in the list', 'Next favourite']);
  await page.evaluate(async () => (await import('./app.js')).presetSetFilter({ favoritesOnly: false }));
  const posted = (await native.events()).filter((e) => e.id === 'orvane').map((e) => e.payload);
  assert.deepEqual(posted.filter((m) => m.type === 'writeFavorites').map((m) => m.changes.map((c) => c.to)), [[''], ['gold']],
    'each star goes as its own change');
  assert.deepEqual(posted.filter((m) => m.type === 'writePatch'), [], 'a star writes no patch');

  // Initialize asks before it discards an edit, as a row of the list does.
  const edited = await page.evaluate(async () => {
    const app = await import('./app.js');
    app.setParam(app.defsById.get('cutoff'), 1234);
    return app.patchChipState().name;
  });

  await press(page, '#patch-chip', 'right');
  const menu = await page.evaluate(() => ({
    name: document.getElementById('choice-menu-listbox')?.getAttribute('aria-label'),
    rows: [...document.querySelectorAll('#choice-menu .choice-menu-item')].map((b) => b.textContent),
  }));
  assert.deepEqual(menu, { name: 'Patch', rows: ['Initialize patch'] });
  await press(page, '#choice-menu .choice-menu-item');
  assert.deepEqual(await page.evaluate(async () => (await import('./app.js')).presetPendingLoadState()), 'factory:init');
  assert.equal((await cluster(page)).chip, edited, 'nothing is discarded before the answer');
  await page.evaluate(async () => (await import('./app.js')).presetConfirmAnswer(true));
  assert.equal((await cluster(page)).chip, 'Init');
  assert.deepEqual(errors, []);
  await context.close();
});
