// The preset browser's test scene: a page with the registry and a folder of the player's
// patches, "Bass" loaded; and small helpers that read the page's own functions.

import assert from 'node:assert/strict';
import { readyPayload } from './fixture.mjs';
import { openPage } from './browser.mjs';
import { listedFile, listingChunks } from './store.mjs';

export const FOLDER = {
  path: '/home/player/Orvane', exists: true, writable: true, source: 'files', error: null,
};

// The player's folder: "Bass" (tagged warm), "Pad" in the bank Drums, a read-only file, a
// patch whose name is markup, a patch named like a shipped one, and 40 more.
export function folderFiles() {
  return [
    listedFile('f1', 'Bass', { tags: ['warm'], teaches: 'A bass.', category: 'Bass' }),
    listedFile('f2', 'Pad', { bank: 'Drums', category: 'Pad' }),
    listedFile('f3', 'Locked', { readOnly: true }),
    listedFile('f4', '<img src=x onerror=alert(1)>'),
    listedFile('f5', 'Iron Ladder Bass'),
    ...Array.from({ length: 40 }, (_, i) => listedFile(`g${i}`, `Patch ${String(i).padStart(2, '0')}`)),
  ];
}

// A page with the registry and the folder listed, "Bass" loaded.
export async function playerPage(harness, { viewport = { width: 1360, height: 860 }, files = folderFiles(), listing = {} } = {}) {
  const opened = await openPage(harness, { viewport });
  const { page, native } = opened;
  assert.equal(await native.offerReady(readyPayload()), true);
  await native.emitToPage('folderStatus', FOLDER);
  for (const chunk of listingChunks(files, listing)) await native.emitToPage('patchesListed', chunk);
  await page.evaluate(async () => {
    const app = await import('./app.js');
    app.presetLoad('f1');
  });
  return opened;
}

// Sound Designer Mode switched from the Settings dialog, as the player does.
export async function toggleSoundDesigner(page) {
  await page.click('#settings-toggle');
  await page.click('#settings-sound-designer');
  await page.click('#settings-done');
}

export async function openBrowser(page) {
  await page.click('#preset-open');
  await page.waitForSelector('#preset-search');
}

export function app(page, fn, arg) {
  return page.evaluate(async ([src, a]) => {
    const m = await import('./app.js');
    // eslint-disable-next-line no-new-func
    return new Function('app', 'arg', `return (${src})(app, arg);`)(m, a);
  }, [fn.toString(), arg]);
}

export const rowSel = (id) => `.preset-row[data-preset-id="${id}"]`;

export async function posted(native, type) {
  return (await native.events()).filter((e) => e.id === 'orvane' && e.payload.type === type).map((e) => e.payload);
}

