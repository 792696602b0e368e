// The store seam and the loaded identity in the served page, with the stand-in native side
// answering as the patch library does: what the plug-in's page reads and sends around the
// ready payload, a listing in chunks, the move of the page's own storage, a knob turned and
// undone on the loaded patch, the browser store on demand, and the factory bank.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { listedFile, listingChunks } from '../support/store.mjs';
import { FACTORY_BANK } from '../../../../presets/factory-bank.mjs';

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

const KEPT = {
  id: 'kept1', name: 'Kept In Storage', author: '', tags: [], format: 12, values: { cutoff: 2222 }, routes: [],
};

// What the page sends to the native patch library.
const STORE_MESSAGES = ['listPatches', 'readPatch', 'writePatch', 'deletePatch', 'writeFavorites',
  'migrateFromBrowserStore', 'exportFactory', 'revealFolder'];

function sentTypes(events) {
  return events.filter((e) => e.id === 'orvane').map((e) => e.payload.type);
}

// Waits until the page has posted a message that `match` accepts; returns every message
// posted since `from` (an index into the events).
async function waitForPosted(page, match, from = 0) {
  await page.waitForFunction(({ src, start }) => {
    const accept = (0, eval)(`(${src})`);
    return window.__orvaneEvents.slice(start).some((e) => e.id === 'orvane' && accept(e.payload));
  }, { src: match.toString(), start: from }, { timeout: 20000 });
  return page.evaluate((start) => window.__orvaneEvents.slice(start).filter((e) => e.id === 'orvane').map((e) => e.payload), from);
}

test('the plug-in\'s page: nothing read or sent before the ready payload, the listing asked for after the identity, then adopted whole', async () => {
  const { context, page, native, errors } = await openPage(harness, {
    viewport: { width: 1360, height: 860 }, storage: { 'orvane-presets': JSON.stringify([KEPT]) },
  });
  const early = await page.evaluate(async () => {
    const app = await import('./app.js');
    return { kind: app.patchStoreState().kind, rows: app.presetStore.length, chip: app.patchChipState() };
  });
  assert.deepEqual(early, {
    kind: 'files', rows: 0, chip: {
      name: null, id: '', edited: false, identified: false,
    },
  });
  assert.deepEqual(sentTypes(await native.events()), [], 'nothing is posted before the ready payload');

  assert.equal(await native.offerReady(readyPayload()), true);
  const types = sentTypes(await native.events());
  assert.equal(types.filter((t) => t === 'listPatches').length, 1);
  assert.ok(types.indexOf('notePatch') < types.indexOf('listPatches'), `the identity first: ${types}`);
  assert.deepEqual((await native.events()).find((e) => e.payload.type === 'notePatch').payload, {
    type: 'notePatch', id: 'factory:init', name: 'Init', edited: false,
  }, 'the defaults are Init, and the host is told');

  await native.emitToPage('folderStatus', {
    path: '/home/player/Documents/Orvane', exists: true, writable: true, source: 'files', error: null,
  });
  const files = Array.from({ length: 33 }, (_, i) => listedFile(`f${i}`, `Folder Patch ${i}`, { mtime: 5000 - i }));
  const chunks = listingChunks(files, { factoryExported: FACTORY_BANK.bankVersion });
  assert.equal(chunks.length, 3);
  const rowsAfter = [];
  for (const chunk of chunks) {
    await native.emitToPage('patchesListed', chunk);
    rowsAfter.push(await page.evaluate(async () => (await import('./app.js')).presetAll().length));
  }
  assert.deepEqual(rowsAfter, [53, 53, 86], 'Init, the 52 shipped rows, and the folder\'s 33 at the third chunk');
  const posted = sentTypes(await native.events());
  assert.equal(posted.filter((t) => t === 'migrateFromBrowserStore').length, 1, 'the page\'s own patch moves into the folder');
  assert.equal(posted.includes('exportFactory'), false, 'the folder holds this bank version');
  const move = (await native.events()).find((e) => e.payload.type === 'migrateFromBrowserStore').payload;
  assert.deepEqual(move.patches.map((p) => p.id), ['kept1']);

  // Asked for the page's own storage instead: it is read, and nothing goes to the patch
  // library (the filter curves' timed requests may go meanwhile).
  const before = (await native.events()).length;
  const browser = await page.evaluate(async () => {
    const app = await import('./app.js');
    app.selectPatchStore('browser');
    return { kind: app.patchStoreState().kind, rows: app.presetStore.map((r) => r.name) };
  });
  assert.deepEqual(browser, { kind: 'browser', rows: ['Kept In Storage'] });
  assert.deepEqual(sentTypes((await native.events()).slice(before)).filter((t) => STORE_MESSAGES.includes(t)), []);
  assert.deepEqual(errors, []);
  await context.close();
});

test('a knob turned on the loaded patch marks it edited, and Ctrl+Z makes it the loaded patch again', async () => {
  const { context, page, native, errors } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  assert.equal(await native.offerReady(readyPayload()), true);
  await native.emitToPage('patchesListed', listingChunks([listedFile('p1', 'Warm Pad', { values: { cutoff: 800, reso: 1 } })])[0]);
  await page.evaluate(async () => (await import('./app.js')).presetLoadGuarded('p1'));
  const loaded = (await native.events()).length;
  await waitForPosted(page, (m) => m.type === 'notePatch' && m.name === 'Warm Pad');

  // The player drags the cutoff knob up.
  const dial = await page.locator('.knob[data-param="cutoff"] .k-dial').first().boundingBox();
  const x = dial.x + dial.width / 2;
  const y = dial.y + dial.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x, y - 40, { steps: 6 });
  await page.mouse.up();
  const sent = await waitForPosted(page, (m) => m.type === 'notePatch' && m.edited === true, loaded);
  assert.deepEqual(sent.filter((m) => m.type === 'notePatch'), [{
    type: 'notePatch', id: 'p1', name: 'Warm Pad', edited: true,
  }]);
  const mark = (await native.events()).length;
  await page.mouse.click(5, 5);
  await page.keyboard.press('Control+z');
  const undone = await waitForPosted(page, (m) => m.type === 'notePatch' && m.edited === false, mark);
  assert.deepEqual(undone.filter((m) => m.type === 'notePatch'), [{
    type: 'notePatch', id: 'p1', name: 'Warm Pad', edited: false,
  }]);
  assert.deepEqual(await page.evaluate(async () => (await import('./app.js')).patchChipState()), {
    name: 'Warm Pad', id: 'p1', edited: false, identified: true,
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the factory bank lists 53 rows in bank order, and its first entry loads the ladder with Macro 1 on the cutoff', async () => {
  const { context, page, native, errors } = await openPage(harness);
  assert.equal(await native.offerReady(readyPayload()), true);
  const listed = await page.evaluate(async () => {
    const app = await import('./app.js');
    return { all: app.presetAll().map((r) => r.id), shown: app.presetQuery().length };
  });
  assert.deepEqual(listed.all, ['factory:init', ...FACTORY_BANK.presets.map((e) => e.id)]);
  assert.equal(listed.shown, 53);

  const cursor = { count: (await native.events()).length };
  const first = FACTORY_BANK.presets[0];
  const loaded = await page.evaluate(async (id) => {
    const app = await import('./app.js');
    const result = app.presetLoad(id);
    return { name: result.row.name, chip: app.patchChipState() };
  }, first.id);
  assert.deepEqual(loaded, {
    name: 'Iron Ladder Bass',
    chip: {
      name: 'Iron Ladder Bass', id: 'factory:analog-bass', edited: false, identified: true,
    },
  });
  const writes = await native.routeWritesSince(cursor);
  const last = (id) => writes.filter((m) => m.type === 'setParam' && m.id === id).at(-1)?.value;
  assert.deepEqual(writes.find((m) => m.type === 'setModRoute'), {
    type: 'setModRoute', slot: 0, source: 22, destination: 0,
  });
  assert.equal(writes.filter((m) => m.type === 'setModRoute').length, 1);
  assert.equal(last('cutoff'), 160);
  assert.equal(last('filter_model'), 0);
  assert.equal(last('mod1_depth'), 2.5);
  assert.deepEqual(errors, []);
  await context.close();
});
