// The preset browser's loaded-patch column played as a player plays it: every label of the
// player's own patch edited where it stands, refusals that keep the editor open, a knob
// turned while the description is typed, the tag editor, Save As from the header, a shipped
// patch whose only editor is the name, the narrow window, and the heading before the
// registry.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { openPage, startHarness, waitInPage } from '../support/browser.mjs';
import {
  FOLDER, app, openBrowser, playerPage, posted, rowSel,
} from '../support/preset_browser.mjs';
import { listedFile } from '../support/store.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// The save line is painted on the page's next frame, which a busy machine can put off: wait
// for the expected words, then compare (so a wrong message still shows both texts).
async function warnReads(page, text) {
  await waitInPage(page, (t) => document.getElementById('preset-warn')?.textContent === t, text).catch(() => {});
  assert.equal(await page.textContent('#preset-warn'), text);
}

test('the loaded patch\'s column: editing every label where it stands, refusals, and Save As', async () => {
  const { page, native, errors } = await playerPage(harness);
  await openBrowser(page);
  const column = await app(page, (a) => a.presetDetailState());
  assert.equal(column.name, 'Bass');
  assert.equal(column.identity, 'My patches by You · Bass');
  assert.equal(column.description, 'A bass.');
  assert.deepEqual(column.tags, ['warm']);
  assert.ok(column.details.length >= 5);

  // A rename to another of the player's names is refused, the editor stays open.
  await page.click('.preset-current-name');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'preset-name');
  await page.keyboard.type('Pad');
  await page.keyboard.press('Enter');
  await warnReads(page, 'You already have a patch called "Pad". Choose another name.');
  assert.equal(await page.inputValue('#preset-name'), 'Pad');
  // Escape takes it back without closing the browser; keys in the editor reach nothing else.
  await page.keyboard.press('ArrowDown');
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Bass');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#preset-name').count(), 0);
  assert.equal(await app(page, (a) => a.presetBrowserState().open), true);
  await page.click('.preset-current-name');
  await page.keyboard.type('Deep Bass');
  await page.keyboard.press('Enter');
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Deep Bass');

  // The author becomes the Default Author too; the description keeps its typed text while a
  // knob turns, and the summary follows the knob.
  await page.click('.preset-identity-author');
  await page.keyboard.type('  Ann   Lee ');
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('.preset-identity-author'), 'by Ann Lee');
  assert.equal(await app(page, (a) => a.defaultAuthorName()), 'Ann Lee');
  await page.click('.preset-description');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('Low and round');
  await app(page, (a) => a.setParam(a.defsById.get('poly'), 4));
  await waitInPage(page, () => document.querySelector('.preset-details dd[data-key="voice"]')?.textContent === 'POLY 4');
  assert.equal(await page.inputValue('#preset-description'), 'Low and round');
  await page.keyboard.press('Enter');
  assert.equal((await app(page, (a) => a.presetDetailState())).description, 'Low and round');

  // Tags: a category word is refused; "warm, dark," adds two at the commas; Backspace in
  // the empty box removes the last own tag.
  await page.click('.preset-tag-add-btn');
  await page.keyboard.type('pad');
  await page.keyboard.press('Enter');
  await warnReads(page, 'Pad is a category. Choose it from the category beside the author.');
  await page.fill('#preset-tag-add', '');
  await page.keyboard.type('airy, dark,');
  assert.deepEqual((await app(page, (a) => a.presetOwnTagsOf(a.presetRowById('f1')))).sort(), ['airy', 'dark', 'warm']);
  await page.keyboard.press('Backspace');
  assert.deepEqual((await app(page, (a) => a.presetOwnTagsOf(a.presetRowById('f1')))).sort(), ['airy', 'warm']);
  // Suggestions: the library's tags the patch does not show, those starting with the text
  // first, at most 8, fixed under the box; Down highlights, Enter adds the highlighted one.
  await page.keyboard.type('m');
  const offered = await page.evaluate(() => {
    const list = document.getElementById('preset-tag-suggest');
    const box = document.getElementById('preset-tag-add').getBoundingClientRect();
    const r = list.getBoundingClientRect();
    return {
      items: [...list.querySelectorAll('[role="option"]')].map((o) => o.textContent),
      below: Math.round(r.top - box.bottom),
      wide: r.width >= 160,
    };
  });
  assert.ok(offered.items.length > 1 && offered.items.length <= 8, JSON.stringify(offered.items));
  const starts = offered.items.filter((t) => t.startsWith('m'));
  assert.deepEqual(offered.items.slice(0, starts.length), starts, 'prefix matches first');
  assert.ok(offered.items.every((t) => t.includes('m') && t !== 'airy' && t !== 'warm'));
  assert.deepEqual([offered.below, offered.wide], [2, true]);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  assert.ok((await app(page, (a) => a.presetOwnTagsOf(a.presetRowById('f1')))).includes(offered.items[0]));
  assert.equal(await page.inputValue('#preset-tag-add'), '');
  await page.keyboard.press('Escape');

  // The category and the bank: a change keeps at once; "New bank…" asks for a name.
  await page.click('.preset-identity-category');
  await page.selectOption('#preset-category', 'Lead');
  assert.equal(await app(page, (a) => a.presetRowById('f1').category), 'Lead');
  await page.click('.preset-identity .preset-bank-label');
  await page.selectOption('#preset-bank', { label: 'New bank…' });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'preset-bank-new');
  await page.keyboard.type('Low end');
  await page.keyboard.press('Enter');
  assert.equal(await app(page, (a) => a.presetRowById('f1').bank), 'Low end');

  // SAVE AS in the header opens the browser with the name selected; leaving it by a click
  // elsewhere saves nothing, and Enter unchanged saves "<name> 2".
  await page.keyboard.press('Escape');
  await page.click('#patch-save-as');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.id, document.activeElement.selectionEnd - document.activeElement.selectionStart]),
    ['preset-name', 'Deep Bass'.length]);
  const writesBefore = (await posted(native, 'writePatch')).length;
  await page.click('.preset-title');
  assert.equal((await posted(native, 'writePatch')).length, writesBefore);
  assert.equal(await page.locator('#preset-name').count(), 0);
  await page.keyboard.press('Escape');
  await page.click('#patch-save-as');
  await page.keyboard.press('Enter');
  await waitInPage(page, () => document.getElementById('preset-warn')?.textContent === 'Saved "Deep Bass 2" as a new patch.');
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Deep Bass 2');
  assert.deepEqual(errors, []);
});

test('on a shipped patch only the name opens, and Enter saves a copy; below 760 px the loaded patch comes first', async () => {
  const { page, errors } = await playerPage(harness, { viewport: { width: 700, height: 900 } });
  await openBrowser(page);
  const shippedId = await app(page, (a) => a.factoryStore[0].id);
  await page.click('.preset-bank-tab[data-bank="factory"]');
  await page.click(rowSel(shippedId));
  assert.equal(await page.locator('.preset-identity .preset-editable').count(), 0);
  assert.equal(await page.locator('.preset-tag-add-btn').count(), 0);
  const order = await page.evaluate(() => {
    const right = document.querySelector('.preset-right-wrap').getBoundingClientRect();
    const left = document.querySelector('.preset-left').getBoundingClientRect();
    return right.top < left.top;
  });
  assert.equal(order, true);
  // A shipped name typed: the line names the button as it reads on a shipped patch.
  const other = await app(page, (a) => a.factoryStore[1].name);
  await page.click('.preset-current-name');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(other);
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#preset-save'), 'Save as my patch');
  await warnReads(page, `"${other}" is a shipped patch and cannot be overwritten. Your copy will be saved as "${other} 2" — press "Save as my patch" to keep that name, or type one of your own.`);
  await page.keyboard.press('Control+A');
  await page.keyboard.type('My Ladder');
  await page.keyboard.press('Enter');
  await waitInPage(page, () => document.getElementById('preset-warn')?.textContent === 'Saved "My Ladder" as a new patch.');
  assert.equal(await app(page, (a) => a.presetEditableState().editable), true);
  assert.deepEqual(errors, []);
});

test('before the registry the heading waits for the engine', async () => {
  const { page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await native.emitToPage('folderStatus', FOLDER);
  await page.click('#preset-open');
  await page.waitForSelector('#preset-search');
  const head = await page.evaluate(() => ({
    name: document.querySelector('.preset-current-name').textContent,
    label: document.querySelector('.preset-current').getAttribute('aria-label'),
    identity: document.querySelector('.preset-identity').textContent,
  }));
  assert.deepEqual(head, { name: '…', label: 'Loaded patch: waiting for the engine', identity: 'Waiting for the engine.' });
});

test('Save As over a typed name: a shipped name offers the free name, another of mine asks, then overwrites it; the discard question', async () => {
  const { page, native, errors } = await playerPage(harness);
  await page.click('#patch-save-as');
  await page.waitForSelector('#preset-name');
  await page.keyboard.type('Molten Acid Bass');
  await page.click('#preset-save');
  await warnReads(page,
    '"Molten Acid Bass" is a shipped patch and cannot be overwritten. Your copy will be saved as "Molten Acid Bass 2" — press "Save patch" to keep that name, or type one of your own.');
  // The line names the button as the player sees it.
  assert.equal(await page.textContent('#preset-save'), 'Save patch');
  assert.equal(await page.inputValue('#preset-name'), 'Molten Acid Bass 2');
  // Changing the text takes the message down; the second press saves under the name.
  await page.focus('#preset-name');
  await page.keyboard.type('x');
  assert.equal(await page.isHidden('#preset-warn'), true);
  await page.keyboard.press('Backspace');
  await page.click('#preset-save');
  await waitInPage(page, () => document.getElementById('preset-warn')?.textContent === 'Saved "Molten Acid Bass 2" as a new patch.');
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Molten Acid Bass 2');

  // Another of the player's names: the first press warns, the second overwrites that patch.
  await page.click(rowSel('f1'));
  await page.keyboard.press('Escape');
  await page.click('#patch-save-as');
  await page.waitForSelector('#preset-name');
  await page.keyboard.type('Pad');
  await page.click('#preset-save');
  await warnReads(page,
    '"Pad" is another patch you saved. Saving OVERWRITES it — press "Save patch" to replace it, or change the name to keep both.');
  assert.equal(await page.textContent('#preset-save'), 'Save patch');
  const cursor = (await native.events()).length;
  await page.click('#preset-save');
  const written = (await native.events()).slice(cursor).filter((e) => e.payload?.type === 'writePatch').map((e) => e.payload.patch);
  assert.deepEqual(written.map((w) => [w.id, w.name]), [['f2', 'Pad']]);

  // With the switch on, leaving an edited patch asks in a strip under the heading.
  await page.click('#preset-confirm-switch');
  await app(page, (a) => a.setParam(a.defsById.get('cutoff'), 4321));
  await waitInPage(page, () => document.querySelector('.preset-current')?.dataset.edited === '1');
  await page.click(rowSel('g0'));
  const strip = await page.evaluate(() => ({
    text: document.querySelector('.preset-confirm .preset-strip-text').textContent,
    role: document.querySelector('.preset-confirm').getAttribute('role'),
    focused: document.activeElement.textContent,
  }));
  assert.deepEqual(strip, {
    text: '"Pad" has unsaved edits. Load "Patch 00" and discard them?', role: 'alertdialog', focused: 'Keep editing',
  });
  await page.click('.preset-confirm button:has-text("Discard and load")');
  assert.equal(await app(page, (a) => a.patchChipState().name), 'Patch 00');
  assert.equal(await page.isHidden('.preset-confirm'), true);
  assert.deepEqual(errors, []);
});

test('a patch saved from a shipped one that has changed: its row says so, and loading it offers the factory version in a strip', async () => {
  const based = { id: 'factory:analog-bass', name: 'Iron Ladder Bass', hash: '00000000' };
  const { page, native, errors } = await playerPage(harness, {
    files: [listedFile('f1', 'Bass'), listedFile('o1', 'My Iron', { basedOn: based, madeWith: '0.4.0' })],
  });
  await openBrowser(page);
  const based1 = await page.evaluate(() => {
    const el = document.querySelector('.preset-row[data-preset-id="o1"] .preset-row-based');
    return [el.textContent, el.dataset.updated, el.title];
  });
  assert.deepEqual(based1, [
    ' · based on Iron Ladder Bass · factory updated since Orvane 0.4.0', '1',
    'Saved from the shipped patch "Iron Ladder Bass", which has changed in this version of Orvane. Loading this patch offers the new factory version; nothing is replaced unless you choose it.',
  ]);
  await page.click(rowSel('o1'));
  const strip = await page.evaluate(() => ({
    hidden: document.querySelector('.preset-offer').hidden,
    role: document.querySelector('.preset-offer').getAttribute('role'),
    buttons: [...document.querySelectorAll('.preset-offer button')].map((b) => b.textContent),
  }));
  assert.deepEqual(strip, { hidden: false, role: 'status', buttons: ['Load the factory version', 'Keep mine'] });
  await page.click('.preset-offer button:has-text("Keep mine")');
  assert.equal(await page.isHidden('.preset-offer'), true);
  assert.equal(await app(page, (a) => a.patchChipState().name), 'My Iron');
  const remembered = (await posted(native, 'writeFavorites')).at(-1);
  assert.equal(JSON.stringify(remembered).includes('"o1"'), true, 'the answer is remembered with the stars');
  assert.deepEqual(errors, []);
});

// A column repainted between a press and its release (a knob's edit settling while the
// player clicks) must not swallow the click: each label still opens its editor.
test('a label pressed while the column repaints still opens its editor on release', async () => {
  const { page, errors } = await playerPage(harness);
  await openBrowser(page);
  const cutoff = await app(page, (a) => a.state.values.cutoff);
  const cases = [
    ['.preset-tag-add-btn', 'preset-tag-add'],
    ['.preset-description', 'preset-description'],
    ['.preset-identity-author', 'preset-author'],
    ['.preset-identity-category', 'preset-category'],
    ['.preset-identity .preset-bank-label', 'preset-bank'],
  ];
  let edited = false;
  for (const [label, editor] of cases) {
    const box = await page.locator(label).boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    // The knob's settling flips the heading's edited mark, which repaints the column.
    edited = !edited;
    await app(page, (a, v) => a.setParam(a.defsById.get('cutoff'), v), edited ? cutoff / 2 + 1 : cutoff);
    await waitInPage(page, (e) => document.querySelector('.preset-current')?.dataset.edited === e, edited ? '1' : '0');
    await page.mouse.up();
    assert.equal(await page.evaluate(() => document.activeElement?.id), editor, label);
    await page.keyboard.press('Escape');
  }
  assert.deepEqual(errors, []);
});
