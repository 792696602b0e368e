// The page the library benches run on: the editor's page in headless Chromium with the
// engine's registry offered and a writable patch folder announced, before any listing.

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage } from '../../plugin/ui/test/support/browser.mjs';

export async function openLibraryPage(harness) {
  const opened = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await opened.native.offerReady(readyPayload());
  await opened.native.emitToPage('folderStatus', {
    path: '/bench/Orvane', exists: true, writable: true, source: 'files', error: null,
  });
  return opened;
}

// Pushes the player's patches number `from` to `to` - 1 into the page's library: full value
// maps as a save writes them (every eleventh value moved off its default, each patch
// differently), one route each, every other patch in one of 12 named banks.
export function fillLibrary(page, from, to) {
  return page.evaluate(async ([first, end]) => {
    const app = await import('./app.js');
    const params = [...app.defsById.values()].sort((a, b) => a.idx - b.idx);
    const kinds = ['Bass', 'Pad', 'Lead', 'Keys', 'Pluck'];
    for (let k = first; k < end; k += 1) {
      const values = {};
      params.forEach((p, i) => {
        values[p.id] = (i * 7 + k * 13) % 11 === 0 && !(Array.isArray(p.choices) && p.choices.length >= 2)
          ? p.min + ((p.max - p.min) * ((i + k) % 100)) / 100 : p.def;
      });
      app.presetStore.push({
        id: `b${k.toString(36)}`, name: `Bench Patch ${k}`, author: k % 3 ? '' : 'Ada', tags: k % 4 ? [] : ['live set'],
        category: kinds[k % kinds.length], teaches: `Patch number ${k}, saved for the bench.`, factory: false,
        format: 12, values, routes: [{ slot: 0, source: k % 50, destination: k % 216, depth: 1 }], basedOn: null,
        bank: k % 2 ? '' : `Bank ${k % 12}`, factoryId: '', favorite: false, favoriteColor: '',
      });
    }
    return app.presetStore.length;
  }, [from, to]);
}
