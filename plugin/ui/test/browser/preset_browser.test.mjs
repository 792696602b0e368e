// The preset browser played as a player plays it: opened from the Presets tab and the chip,
// searched while typing, starred, filtered, rows chosen with Ctrl and Shift and moved into a
// new bank, a bank renamed and deleted, the store line, and in Sound Designer Mode the
// factory folder line bringing the shipped bank in. The stand-in answers the
// listing; its events show what the page posted.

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

test('the overlay: header, caret, keys, scrim, and what survives closing', async () => {
  const { page, errors } = await playerPage(harness);
  await openBrowser(page);
  const head = await page.evaluate(() => {
    const q = (s) => document.querySelector(s);
    return {
      heading: q('.preset-title').textContent,
      prev: [q('.preset-prev').textContent, q('.preset-prev').title],
      next: [q('.preset-next').textContent, q('.preset-next').title],
      placeholder: q('#preset-search').placeholder,
      ab: [...document.querySelectorAll('.preset-ab button')].map((b) => [b.textContent, b.disabled]),
      close: q('.preset-close').textContent,
      body: document.body.classList.contains('preset-open'),
      pressed: q('#preset-open').getAttribute('aria-pressed'),
    };
  });
  assert.deepEqual(head, {
    heading: 'Presets',
    prev: ['‹', 'Previous patch (Up arrow)'],
    next: ['›', 'Next patch (Down arrow)'],
    placeholder: 'Search name, author, tag',
    ab: [['Hold A', false], ['A', true], ['Hold B', false], ['B', true], ['A → B', true], ['Compare', true]],
    close: 'Close',
    body: true,
    pressed: 'true',
  });

  // Typing keeps the box and the caret after every character.
  await page.click('#preset-search');
  for (const [i, ch] of [...'patch 0'].entries()) {
    await page.keyboard.type(ch);
    const caret = await page.evaluate(() => {
      const el = document.getElementById('preset-search');
      return [document.activeElement === el, el.selectionStart, el.value];
    });
    assert.deepEqual(caret, [true, i + 1, 'patch 0'.slice(0, i + 1)], `after "${ch}"`);
  }
  assert.equal(await app(page, (a) => a.presetBrowserState().shown), 10);

  // Up and Down belong to the caret in the search box, and step the list elsewhere.
  await page.keyboard.press('ArrowDown');
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Bass');
  await page.click('.preset-title');
  await page.keyboard.press('ArrowDown');
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Patch 00');

  // A drag from a row that ends on the scrim leaves the browser open; a click closes it.
  await page.locator(rowSel('g1')).scrollIntoViewIfNeeded();
  const row = await page.locator(rowSel('g1')).boundingBox();
  await page.mouse.move(row.x + 20, row.y + 20);
  await page.mouse.down();
  await page.mouse.move(6, 400, { steps: 4 });
  await page.mouse.up();
  assert.equal(await app(page, (a) => a.presetBrowserState().open), true);
  await page.mouse.move(6, 400);
  await page.mouse.down();
  await page.mouse.move(row.x + 20, row.y + 20, { steps: 4 });
  await page.mouse.up();
  assert.equal(await app(page, (a) => a.presetBrowserState().open), true, 'a press from the scrim into the panel');
  await page.click('.preset-favs');
  await page.click('.preset-favs');
  await page.click('.preset-category[data-category=""]');
  await page.click('.preset-bank-tab:nth-child(3)');
  await page.mouse.click(6, 400);
  const closed = await app(page, (a) => ({
    state: a.presetBrowserState(), built: document.getElementById('preset-browser').childElementCount,
  }));
  assert.equal(closed.state.open, false);
  assert.equal(closed.built, 0);
  assert.deepEqual(closed.state.filter, {
    text: '', tags: [], categories: [''], favoritesOnly: false, bank: 'My patches',
  });
  assert.equal(await page.getAttribute('#preset-open', 'aria-pressed'), 'false');
  assert.equal(await page.evaluate(() => document.body.classList.contains('preset-open')), false);

  // The switch at the foot is the one the loads ask.
  await page.click('#preset-open');
  await page.click('#preset-confirm-switch');
  assert.equal(await app(page, (a) => a.presetConfirmSwitchOn()), true);
  await page.keyboard.press('Escape');

  // The chip opens it again, the search box empty; Escape closes it.
  await page.click('#patch-chip');
  await page.waitForSelector('#preset-search');
  assert.equal(await page.inputValue('#preset-search'), '');
  await page.keyboard.press('Escape');
  assert.equal(await app(page, (a) => a.presetBrowserState().open), false);
  assert.deepEqual(errors, []);
});

test('the list: rows as text, marks, stars that never move the list, and the empty list', async () => {
  const { page, native, errors } = await playerPage(harness);
  await openBrowser(page);
  const all = await app(page, (a) => ({
    shown: a.presetBrowserState().shown,
    factory: a.factoryStore.length,
    tabs: [...document.querySelectorAll('.preset-bank-tab')].map((b) => b.textContent),
  }));
  // Init, the 52 shipped patches and the player's 45; the tabs count patches, not Init.
  assert.equal(all.factory, 52);
  assert.equal(all.shown, 1 + 52 + 45);
  assert.deepEqual(all.tabs, ['All banks97', 'Factory52', 'My patches44', 'Drums1']);

  const rows = await page.evaluate(() => {
    const r = (id) => document.querySelector(`.preset-row[data-preset-id="${id}"]`);
    const info = (id) => {
      const el = r(id);
      return {
        name: el.querySelector('.preset-row-name').textContent,
        author: el.querySelector('.preset-row-author').textContent,
        bank: [el.querySelector('.preset-bank-label').textContent, el.querySelector('.preset-bank-label').dataset.bank],
        twin: el.querySelector('.preset-bank-label').title,
        loaded: [el.dataset.loaded ?? null, el.getAttribute('aria-current')],
        badge: el.querySelector('.preset-badge')?.textContent ?? null,
        del: el.querySelector('.preset-row-delete') !== null,
        picture: [el.querySelector('svg').getAttribute('viewBox'), el.querySelector('svg').getAttribute('width'),
          el.querySelector('svg').getAttribute('height')],
        height: el.getBoundingClientRect().height,
        routes: el.querySelector('.preset-row-routes').textContent,
      };
    };
    return {
      bass: info('f1'),
      drums: info('f2'),
      locked: info('f3'),
      markup: info('f4'),
      mine: info('f5'),
      imgs: document.querySelectorAll('.preset-row img').length,
    };
  });
  // The shipped patch of the same name, found by the search.
  await page.fill('#preset-search', 'iron ladder');
  rows.shipped = await page.evaluate(() => {
    const el = [...document.querySelectorAll('.preset-row')].find((r) => r.dataset.presetId !== 'f5');
    const label = el.querySelector('.preset-bank-label');
    return {
      name: el.querySelector('.preset-row-name').textContent,
      bank: [label.textContent, label.dataset.bank],
      twin: label.title,
      loaded: [el.dataset.loaded ?? null, el.getAttribute('aria-current')],
      del: el.querySelector('.preset-row-delete') !== null,
      height: el.getBoundingClientRect().height,
    };
  });
  assert.equal(rows.shipped.name, 'Iron Ladder Bass');
  await page.fill('#preset-search', '');
  assert.equal(rows.bass.name, 'Bass');
  // The player's own patch naming no author is the player's, as the loaded patch's column says.
  assert.equal(rows.bass.author, 'by You');
  assert.match(await page.textContent('.preset-identity-author'), /^by You$/);
  assert.deepEqual(rows.bass.loaded, ['1', 'true']);
  assert.deepEqual(rows.bass.picture, ['0 0 96 54', '80', '45']);
  assert.equal(rows.bass.routes, ' · 0 route(s)');
  assert.equal(rows.bass.del, true);
  assert.deepEqual(rows.drums.bank, ['Drums', 'named']);
  assert.deepEqual([rows.locked.badge, rows.locked.del], ['Read-only', false]);
  assert.equal(rows.markup.name, '<img src=x onerror=alert(1)>');
  assert.equal(rows.imgs, 0, 'a name is never markup');
  assert.deepEqual(rows.mine.bank, ['My patches', 'mine']);
  assert.deepEqual(rows.shipped.bank, ['Factory', 'factory']);
  assert.equal(rows.shipped.twin, 'The shipped patch. One of your own files carries the same name.');
  assert.equal(rows.mine.twin, '');
  assert.deepEqual(rows.shipped.loaded, [null, null]);
  assert.equal(rows.shipped.del, false);
  assert.ok(new Set([rows.bass.height, rows.drums.height, rows.shipped.height, rows.markup.height]).size === 1,
    'every row has one height');

  // Starring row 30 keeps the list where it is, and loads nothing. The list is at its top
  // again after the search changed; the wheel brings row 30 into view.
  assert.equal(await page.evaluate(() => document.querySelector('.preset-list').scrollTop), 0);
  const id30 = await app(page, (a) => a.presetQuery()[30].id);
  await page.hover('.preset-list');
  await page.mouse.wheel(0, 27 * 86);
  await page.waitForSelector(rowSel(id30));
  await page.locator(rowSel(id30)).scrollIntoViewIfNeeded();
  const before = await page.evaluate(() => document.querySelector('.preset-list').scrollTop);
  assert.ok(before > 0);
  await page.click(`${rowSel(id30)} .preset-star`);
  const after = await page.evaluate((id) => ({
    top: document.querySelector('.preset-list').scrollTop,
    star: document.querySelector(`.preset-row[data-preset-id="${id}"] .preset-star`).textContent,
  }), id30);
  assert.deepEqual(after, { top: before, star: '★' });
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Bass');

  // Favourites only shows the starred row; unstarring there removes it.
  await page.click('.preset-favs');
  assert.equal(await page.textContent('.preset-favs'), '★ Favorites');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.preset-row')].map((r) => r.dataset.presetId)), [id30]);
  await page.click(`${rowSel(id30)} .preset-star`);
  assert.equal(await page.locator('.preset-row').count(), 0);
  assert.equal(await page.textContent('.preset-empty'), 'No patches starred.Clear filters');
  await page.click('.preset-favs');
  assert.equal(await page.textContent('.preset-favs'), '☆ Favorites');

  // A bank, a tag and a search that leave nothing say all three, and Clear filters.
  await page.click('.preset-bank-tab:has-text("Drums")');
  await page.click('.preset-tag[data-tag="warm"]');
  await page.fill('#preset-search', 'zz');
  assert.equal(await page.textContent('.preset-empty span'), 'No patches in Drums, tagged warm, matching "zz".');
  await page.click('.preset-empty button');
  assert.equal(await page.inputValue('#preset-search'), '');
  assert.equal(await app(page, (a) => a.presetBrowserState().shown), 98);

  // Rows further down are built as the list scrolls to them; a click on a row loads it;
  // "Delete" asks once more, then deletes the file.
  assert.equal(await page.locator(rowSel('g30')).count(), 0);
  await page.hover('.preset-list');
  await page.mouse.wheel(0, 8000);
  await page.waitForSelector(rowSel('g30'));
  await page.click(rowSel('g30'));
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Patch 30');
  await page.click(`${rowSel('g31')} .preset-row-delete`);
  assert.equal(await page.textContent(`${rowSel('g31')} .preset-row-delete`), 'Delete?');
  await page.click(`${rowSel('g31')} .preset-row-delete`);
  assert.deepEqual((await posted(native, 'deletePatch')).map((p) => p.id), ['g31']);
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Patch 30', 'Delete never loads');
  // Rows built above the run as the list scrolls back up sit where their place in the list says.
  await page.mouse.wheel(0, -40 * 86);
  await page.waitForFunction(() => document.querySelector('.preset-list').scrollTop < 5000);
  const placed = await app(page, (a) => {
    const list = document.querySelector('.preset-list');
    const box = list.getBoundingClientRect();
    const row = document.elementFromPoint(box.left + 300, box.top + 40).closest('.preset-row');
    return [row.dataset.presetId, a.presetQuery()[Math.floor((list.scrollTop + 40) / 86)].id];
  });
  assert.equal(placed[0], placed[1]);
  assert.deepEqual(errors, []);
});

test('with no patch at all the list says "No patches."', async () => {
  const { page } = await playerPage(harness, { files: [] });
  await openBrowser(page);
  await app(page, (a) => {
    a.factoryStore.length = 0;
    a.refreshPresetRows();
  });
  await page.fill('#preset-search', 'Init zz');
  assert.equal(await page.textContent('.preset-empty span'), 'No patches matching "Init zz".');
  await page.fill('#preset-search', '');
  assert.equal(await page.locator('.preset-row').count(), 1, 'Init stays');
});

test('the star strip, the tag palette and the category list', async () => {
  const { page, errors } = await playerPage(harness);
  await openBrowser(page);
  // Right-click opens the strip with seven swatches; Left wraps; Escape closes only the strip.
  await page.click(`${rowSel('f1')} .preset-star`);
  await page.click(`${rowSel('f1')} .preset-star`, { button: 'right' });
  const strip = await page.evaluate(() => [...document.querySelectorAll('.preset-star-strip:not([hidden]) button')]
    .map((b) => b.getAttribute('aria-label')));
  assert.deepEqual(strip, ['Star with no colour', 'Gold star', 'Red star', 'Orange star', 'Green star', 'Blue star', 'Purple star']);
  await page.keyboard.press('ArrowLeft');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Purple star');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute(`${rowSel('f1')} .preset-star`, 'data-fav-color'), 'gold');
  assert.equal(await page.getAttribute('.preset-current .preset-star', 'data-fav-color'), 'gold', 'the heading follows');
  await page.click(`${rowSel('f2')} .preset-star`, { button: 'right' });
  await page.click(`${rowSel('f1')} .preset-star-arrow`);
  assert.equal(await page.locator('.preset-star-strip:not([hidden])').count(), 1, 'one strip at a time');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('.preset-star-strip:not([hidden])').count(), 0);
  assert.equal(await app(page, (a) => a.presetBrowserState().open), true);

  // The tag palette sits 4 px below its pill, within the window.
  await page.click('.preset-tag-bar .preset-tag[data-tag="warm"]', { button: 'right' });
  const palette = await page.evaluate(() => {
    const el = document.querySelector('.preset-tag-palette');
    const r = el.getBoundingClientRect();
    const pill = document.querySelector('.preset-tag-bar .preset-tag[data-tag="warm"]').getBoundingClientRect();
    return {
      pill: { x: pill.left, y: pill.top, height: pill.height },
      label: el.getAttribute('aria-label'),
      swatches: el.querySelectorAll('.preset-tag-swatch').length,
      reset: [el.querySelector('.preset-tag-reset').textContent, el.querySelector('.preset-tag-reset').disabled],
      left: r.left,
      top: r.top,
    };
  });
  assert.equal(palette.label, 'Colour for the tag warm');
  assert.equal(palette.swatches, 8);
  assert.match(palette.reset[0], /^Default colour \(\w+\)$/);
  assert.equal(palette.reset[1], true);
  assert.ok(Math.abs(palette.top - (palette.pill.y + palette.pill.height + 4)) < 1.5);
  assert.ok(Math.abs(palette.left - Math.max(8, palette.pill.x)) < 1.5);
  await page.click('.preset-tag-palette .preset-tag-swatch[data-tag-color="slate"]');
  assert.equal(await page.getAttribute('.preset-tag-bar .preset-tag[data-tag="warm"]', 'data-tag-color'), 'slate');

  // Categories count over the other filters; an empty one is disabled.
  const cats = await page.evaluate(() => [...document.querySelectorAll('.preset-category')].map((b) => [
    b.querySelector('.preset-category-name').textContent, b.querySelector('.preset-count').textContent, b.disabled,
  ]));
  assert.equal(cats.length, 1 + 17 + 1);
  assert.deepEqual(cats[0], ['All', '97', false], 'as many as All banks counts');
  assert.equal(cats.at(-1)[0], 'No category');
  await page.click('.preset-bank-tab:has-text("Drums")');
  const inDrums = await page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.preset-category')].map((b) => [
    b.querySelector('.preset-category-name').textContent, [b.querySelector('.preset-count').textContent, b.disabled],
  ])));
  assert.deepEqual([inDrums.All, inDrums.Pad, inDrums.Bass], [['1', false], ['1', false], ['0', true]]);
  await page.click('.preset-bank-tab[data-bank="factory"]');
  assert.equal(await page.textContent('.preset-category[data-category="*"] .preset-count'), '52', 'as many as Factory counts');
  assert.deepEqual(errors, []);
});

test('choosing rows with Ctrl and Shift, moving them into a new bank, renaming and deleting it', async () => {
  const { page, native, errors } = await playerPage(harness);
  await openBrowser(page);
  const cursor = (await native.events()).length;
  await page.click(rowSel('g0'), { modifiers: ['Control'] });
  await page.click(rowSel('g2'), { modifiers: ['Shift'] });
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Bass', 'choosing loads nothing');
  assert.equal(await page.textContent('.preset-move-count'), '3 patches selected');
  assert.equal(await page.locator('.preset-row[data-selected="1"]').count(), 3);
  await page.selectOption('#preset-move-bank', { label: 'New bank…' });
  assert.equal(await page.isVisible('#preset-move-new'), true);
  await page.fill('#preset-move-new', 'Keys');
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('.preset-move-report'), 'Moved 3 patches to Keys.');
  const written = (await native.events()).slice(cursor).filter((e) => e.payload?.type === 'writePatch').map((e) => e.payload);
  assert.deepEqual(written.map((w) => [w.patch.id, w.patch.bank]), [['g0', 'Keys'], ['g1', 'Keys'], ['g2', 'Keys']]);

  // Factory and My patches open no menu; a named bank's does.
  await page.click('.preset-bank-tab[data-bank="factory"]', { button: 'right' });
  await page.click('.preset-bank-tab[data-bank="mine"]', { button: 'right' });
  assert.equal(await app(page, (a) => a.presetBankMenuState()), null);
  await page.click('.preset-bank-tab:has-text("Keys")', { button: 'right' });
  assert.deepEqual(await app(page, (a) => a.presetBankMenuState()), { bank: 'Keys', view: 'first' });
  assert.equal(await page.textContent('.preset-bank-menu-count'), '3 of your patches');
  await page.click('.preset-bank-menu button:has-text("Rename…")');
  assert.equal(await page.inputValue('#preset-bank-rename'), 'Keys');
  await page.keyboard.type('Drums');
  assert.equal(await page.textContent('.preset-bank-note'), 'A bank called Drums exists: these patches join it.');
  assert.equal(await page.textContent('.preset-bank-menu .primary'), 'Join Drums');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('z');
  await page.keyboard.press('Enter');
  assert.equal(await app(page, (a) => a.presetBankMenuState()), null);
  assert.ok(await page.locator('.preset-bank-tab:has-text("Drumz")').count() === 1);

  await page.click('.preset-bank-tab:has-text("Drums")', { button: 'right' });
  await page.click('.preset-bank-menu button:has-text("Delete bank…")');
  assert.equal(await page.textContent('.preset-bank-question'),
    'Delete the bank Drums? Its patch moves to My patches. No patch is deleted.');
  await page.click('.preset-bank-tab:has-text("Drumz")', { button: 'right' });
  await page.click('.preset-bank-menu button:has-text("Delete bank…")');
  assert.equal(await page.textContent('.preset-bank-question'),
    'Delete the bank Drumz? Its 3 patches move to My patches. No patch is deleted.');
  await page.click('.preset-bank-menu button:has-text("Delete bank")');
  assert.equal(await page.locator('.preset-bank-tab:has-text("Drumz")').count(), 0);
  assert.equal(await page.textContent('.preset-move-report'), 'Deleted the bank Drumz: 3 patches moved to My patches.');
  assert.deepEqual(errors, []);
});

// The player clicks stars faster than the host answers (its worker busy): each click goes
// as its own change, a listing the folder made between them does not take back the ones on
// their way, and a library.json the host cannot read is said in the store line, its reason
// with line and column, with the star refused for it.
test('stars clicked while the host is busy: unstar x, star y, unstar y, star x ends with x; an unreadable library.json is said', async () => {
  const { page, native, errors } = await playerPage(harness, { listing: { favorites: { f1: 'gold' } } });
  await openBrowser(page);
  const starOf = (id) => page.textContent(`${rowSel(id)} .preset-star`);
  const listing = async (generation, fields) => {
    for (const chunk of listingChunks(folderFiles(), { generation, ...fields })) await native.emitToPage('patchesListed', chunk);
  };
  for (const id of ['f1', 'f2', 'f2', 'f1']) await page.click(`${rowSel(id)} .preset-star`);
  assert.deepEqual((await posted(native, 'writeFavorites')).map((m) => m.changes), [
    [{ map: 'favorites', key: 'f1', to: null }],
    [{ map: 'favorites', key: 'f2', to: '' }],
    [{ map: 'favorites', key: 'f2', to: null }],
    [{ map: 'favorites', key: 'f1', to: '' }],
  ]);
  // The host has written the first two when it lists the folder (another window wrote it).
  await native.emitToPage('favoritesWritten', { ok: true, error: null });
  await native.emitToPage('favoritesWritten', { ok: true, error: null });
  await listing(2, { favorites: { f2: '', f9: 'red' } });
  assert.deepEqual([await starOf('f1'), await starOf('f2')], ['★', '☆'], 'the clicks on their way stand');
  await native.emitToPage('favoritesWritten', { ok: true, error: null });
  await native.emitToPage('favoritesWritten', { ok: true, error: null });

  // The index cannot be read: the store line says why, and a star set now is refused.
  const reason = 'not JSON: 3:12: error: Expected \':\'';
  await listing(3, { libraryError: reason });
  await waitInPage(page, () => document.querySelectorAll('.preset-store-note').length > 0);
  const notes = () => page.evaluate(() => [...document.querySelectorAll('.preset-store-note')].map((n) => n.textContent));
  assert.deepEqual(await notes(), [`library.json in the patch folder could not be read (${reason}). Its stars, answers and bank flags are not shown, and it is left as it is: no star set now is kept until it is fixed or removed.`]);
  assert.equal(await starOf('f1'), '☆');
  await page.click(`${rowSel('f2')} .preset-star`);
  const refusal = `could not write /home/player/Orvane/library.json (it could not be read: ${reason}; it is left as it is until it is fixed or removed)`;
  await native.emitToPage('favoritesWritten', { ok: false, error: refusal });
  await waitInPage(page, () => document.querySelectorAll('.preset-store-note').length > 1);
  assert.equal((await notes())[1], `The stars could not be written: ${refusal}`);
  // Fixed: the next listing shows its stars and the note goes.
  await listing(4, { favorites: { f1: 'gold' } });
  await waitInPage(page, () => !document.querySelector('.preset-store-note')?.textContent.startsWith('library.json'));
  assert.equal(await starOf('f1'), '★');
  assert.deepEqual(errors, []);
});

// The folder's library.json holds more stars than the host takes new ones for (merged by
// hand). The player stars Pad: the host refuses it. The store line says so once, the page
// asks for the folder's list, and the player's next click, taking Bass's star off before
// that list comes, goes alone and is written; the list then shows neither star.
test('a star refused past the limit is said once and never sent again; the next unstar is written', async () => {
  const { page, native, errors } = await playerPage(harness, { listing: { favorites: { f1: 'gold' } } });
  await openBrowser(page);
  const starOf = (id) => page.textContent(`${rowSel(id)} .preset-star`);
  const notes = () => page.evaluate(() => [...document.querySelectorAll('.preset-store-note')].map((n) => n.textContent));
  const lists = async () => (await posted(native, 'listPatches')).length;
  const listsBefore = await lists();

  await page.click(`${rowSel('f2')} .preset-star`);
  const refusal = 'more than 4096 favourites';
  await native.emitToPage('favoritesWritten', { ok: false, error: refusal });
  await waitInPage(page, () => document.querySelectorAll('.preset-store-note').length > 0);
  assert.deepEqual(await notes(), [`The stars could not be written: ${refusal}`]);
  assert.equal(await lists(), listsBefore + 1, 'the folder is listed again');

  await page.click(`${rowSel('f1')} .preset-star`);
  assert.deepEqual((await posted(native, 'writeFavorites')).map((m) => m.changes), [
    [{ map: 'favorites', key: 'f2', to: '' }],
    [{ map: 'favorites', key: 'f1', to: null }],
  ]);
  await native.emitToPage('favoritesWritten', { ok: true, error: null });
  for (const chunk of listingChunks(folderFiles(), { generation: 2, favorites: {} })) {
    await native.emitToPage('patchesListed', chunk);
  }
  await waitInPage(page, () => document.querySelector('.preset-row[data-preset-id="f2"] .preset-star')?.textContent === '☆');
  assert.deepEqual([await starOf('f1'), await starOf('f2')], ['☆', '☆']);
  assert.deepEqual(await notes(), [`The stars could not be written: ${refusal}`], 'said once');
  assert.equal((await posted(native, 'writeFavorites')).length, 2, 'nothing more was sent');
  assert.deepEqual(errors, []);
});

test('the store line: the folder, the fallback, refused files, Reveal and Retry', async () => {
  const { page, native, errors } = await playerPage(harness, {
    listing: { refused: [{ file: 'broken.json', reason: 'not JSON' }, { file: 'odd.json' }] },
  });
  await openBrowser(page);
  const line = await page.evaluate(() => ({
    main: document.querySelector('.preset-store-main').textContent,
    buttons: [...document.querySelectorAll('.preset-store-line > button')].map((b) => b.textContent),
    summary: document.querySelector('.preset-store-files summary').textContent,
    items: [...document.querySelectorAll('.preset-store-refused li')].map((li) => li.textContent),
  }));
  assert.deepEqual(line, {
    main: 'Your patches live in /home/player/Orvane',
    buttons: ['Reveal', 'Retry'],
    summary: '2 patch file(s) could not be read. They are still in the folder. Show details',
    items: ['broken.json: not JSON', 'odd.json'],
  });
  await page.click('.preset-store-line button:has-text("Reveal")');
  await page.click('.preset-store-line button:has-text("Retry")');
  assert.equal((await posted(native, 'revealFolder')).length, 1);
  assert.ok((await posted(native, 'listPatches')).length >= 2);

  await native.emitToPage('folderStatus', { ...FOLDER, writable: false, error: 'Permission denied' });
  await waitInPage(page, () => document.querySelector('.preset-store-main')?.dataset.warn === '1');
  assert.equal(await page.textContent('.preset-store-main'),
    "Patches are being kept in this plug-in window's own storage because /home/player/Orvane could not be written (Permission denied).");
  assert.deepEqual(errors, []);
});

test('a failed write marks its row in place, a file of a newer build is said at the top, and the tag rows unfold', async () => {
  const { page, native, errors } = await playerPage(harness, { files: [...folderFiles(), listedFile('n1', 'Future', { format: 999 })] });
  await openBrowser(page);
  assert.equal(await page.textContent('.preset-newer'),
    '1 saved preset(s) were made by a newer version of Orvane and cannot be opened here. They have not been deleted.');
  const top = await page.evaluate(() => document.querySelector('.preset-list').scrollTop);
  await native.emitToPage('patchWritten', { ok: false, id: 'f2', error: 'disk full' });
  await waitInPage(page, () => document.querySelector('.preset-row[data-preset-id="f2"]')?.dataset.unsynced === '1');
  const row = await page.evaluate(() => {
    const el = document.querySelector('.preset-row[data-preset-id="f2"]');
    return { name: el.querySelector('.preset-row-name').textContent, title: el.title };
  });
  assert.deepEqual(row, {
    name: '! Pad',
    title: '"Pad" could not be written to the patch folder: disk full. It stays in the list for this session only.',
  });
  assert.equal(await page.evaluate(() => document.querySelector('.preset-list').scrollTop), top, 'repainted in place');

  assert.equal(await page.textContent('.preset-tag-more'), 'More tags');
  await page.click('.preset-tag-more');
  assert.deepEqual(await page.evaluate(() => [
    document.querySelector('.preset-tag-more').textContent, document.querySelector('.preset-tag-bar').dataset.expanded,
    [...document.querySelectorAll('.preset-tag-row')].map((r) => r.getAttribute('aria-label')),
  ]), ['Fewer tags', '1', ['Character tags', 'Playing tags', 'Engine tags']]);
  assert.deepEqual(errors, []);
});

// Sound Designer Mode: the factory folder line.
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

  // The rows say where they stand; a named bank flagged to ship says so on its tab.
  const label = (id) => page.evaluate((sel) => {
    const el = document.querySelector(`${sel} .preset-bank-label`);
    return el && [el.textContent, el.dataset.release ?? ''];
  }, rowSel(id));
  const iron = await app(page, (a) => a.presetQuery({}).find((r) => r.factoryId === 'factory:analog-bass').id);
  await app(page, (a, id) => a.scrollRowIntoView(id), iron);
  assert.deepEqual(await label(iron), ['Factory · released', 'released']);
  const column = () => page.evaluate(() => {
    const chip = document.querySelector('.preset-identity .preset-bank-label');
    const box = document.querySelector('.preset-release');
    return [chip.textContent, chip.dataset.release ?? '', box.hidden ? null : box.dataset.state, box.textContent];
  });
  await app(page, (a, id) => a.presetLoad(id), iron);
  assert.deepEqual(await column(), ['Factory · released', 'released', 'released', 'Released in Factory as "Iron Ladder Bass", exactly as saved.']);
  // A patch of the player's own is queued for Factory from its column: pressed as saved, it
  // is added; pressed with a knob turned, only the saved patch moves and the line says so.
  const queue = async (id) => {
    await app(page, (a, rowId) => a.scrollRowIntoView(rowId), id);
    await page.click(rowSel(id));
    assert.equal(await page.locator('.preset-queue-factory').getAttribute('title'),
      'Place this saved patch in the Factory bank for the next Orvane release. Save any sound edits separately.');
  };
  await queue('f1');
  await page.click('.preset-queue-factory');
  assert.deepEqual(await app(page, (a) => [a.presetRowById('f1').bank, a.presetSaveLineState()]),
    ['Factory', { text: 'Queued for Factory. The next release adds this saved patch.', kind: 'saved' }]);
  assert.equal(await page.locator('.preset-queue-factory').count(), 0, 'not offered in Factory');
  assert.deepEqual((await column()).slice(0, 3), ['Factory · queued', 'queued', 'queued']);
  await queue('g3');
  await app(page, (a) => a.setParam(a.defsById.get('cutoff'), 4321));
  await waitInPage(page, () => document.querySelector('.preset-current')?.dataset.edited === '1');
  await page.click('.preset-queue-factory');
  assert.deepEqual(await app(page, (a) => [a.presetRowById('g3').bank, a.presetSaveLineState(), a.patchChipState().edited]),
    ['Factory', { text: 'Queued the saved patch for Factory. Save patch to include your current sound edits.', kind: 'saved' }, true]);
  assert.equal((await posted(native, 'writePatch')).filter((w) => w.patch.id === 'g3').at(-1).patch.bank, 'Factory');
  await page.click('.preset-bank-tab:has-text("Drums")', { button: 'right' });
  assert.equal((await page.locator('.preset-bank-ships-switch').textContent()).trim(), 'This bank ships with Orvane');
  assert.equal(await page.locator('.preset-bank-ships').isChecked(), false);
  await page.click('.preset-bank-ships');
  assert.equal(await app(page, (a) => a.presetBankFlagsState().Drums?.ships), true);
  await app(page, (a) => a.scrollRowIntoView('f2'));
  assert.deepEqual(await label('f2'), ['Drums · queued', 'queued']);
  assert.ok((await page.locator('.preset-bank-tab').allTextContents()).some((t) => t.startsWith('Drums (ships)')));

  // One file moved to My patches: its shipped row comes back, leaving, and the line offers it back.
  await app(page, (a, id) => a.presetSelectRows([id]), iron);
  assert.ok((await page.locator('#preset-move-bank option').allTextContents()).includes('Factory (queued for release)'));
  await page.selectOption('#preset-move-bank', 'My patches');
  await page.click('.preset-move-bar .btn.primary');
  await app(page, (a) => a.scrollRowIntoView('factory:analog-bass'));
  assert.deepEqual(await label('factory:analog-bass'), ['Factory · removed at next release', 'leaving']);
  await app(page, (a) => a.presetLoad('factory:analog-bass'));
  assert.deepEqual(await column(), ['Factory · removed at next release', 'leaving', 'leaving',
    'No file in your folder stands for this patch, so the next release removes it from Factory. To keep it, press Bring back at the foot of the list.']);
  assert.deepEqual(await lineOf(page), {
    state: 'missing',
    text: 'Factory ships from your folder: 51 of 52 shipped patches have a file. The next release removes the other one.',
    button: 'Bring back the missing patch',
    report: 'Brought 52 patches into your folder, in their banks.',
  });

  await app(page, (a) => a.openSettingsModal());
  await page.click('#settings-sound-designer');
  await page.click('#settings-done');
  assert.equal(await lineOf(page), null);
  assert.deepEqual(await column(), ['Factory', '', null, ''], 'no release word or box with the mode off');
  assert.equal(await page.locator('[data-release]').count(), 0);
  assert.deepEqual(errors, []);
});
