// Saving and the header's patch cluster in headless Chromium, on the engine's registry and
// the shipped factory bank, with 5,000 of the player's patches in the library (full value
// maps, as a save writes them) kept by the file store:
// - one save over the loaded patch as the header's SAVE makes it (the capture of every
//   value and route, the row written in place with its tags derived again, the file body
//   posted, the saved patch made the loaded one and everything that shows it repainted);
// - one save of a new patch (the same, with its parent's hash and a fresh id);
// - one `refreshPatchChip` (the browser's line, the cluster, whose arrows count the list as
//   shown, the chip and the identity), with every row shown and with favourites only.
// The page's own work only: what the page posts goes to a transport that drops it.
//
// Run: node bench/ui/saving.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 21;
const PATCHES = 5000;

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await native.offerReady(readyPayload());
  await native.emitToPage('folderStatus', {
    path: '/bench/Orvane', exists: true, writable: true, source: 'files', error: null,
  });
  const figures = await page.evaluate(async ({ count, rounds: n }) => {
    const app = await import('./app.js');
    app.setEngineTransport(() => {});
    const params = [...app.defsById.values()].sort((a, b) => a.idx - b.idx);
    for (let k = 0; k < count; k += 1) {
      const values = {};
      params.forEach((p, i) => {
        values[p.id] = (i * 7 + k * 13) % 11 === 0 && !(Array.isArray(p.choices) && p.choices.length >= 2)
          ? p.min + ((p.max - p.min) * ((i + k) % 100)) / 100 : p.def;
      });
      app.presetStore.push({
        id: `b${k.toString(36)}`, name: `Bench Patch ${k}`, author: '', tags: [], category: '', teaches: '', factory: false,
        format: 12, values, routes: [{ slot: 0, source: k % 50, destination: k % 216, depth: 1 }], basedOn: null, bank: '',
        factoryId: '', favorite: false, favoriteColor: '',
      });
      if (k % 10 === 0) app.presetSetFavorite(`b${k.toString(36)}`, true);
    }
    app.presetLoad('b0');
    app.setAskBeforeOverwrite(false);
    const time = (fn) => {
      const t0 = performance.now();
      fn();
      return performance.now() - t0;
    };
    const cutoff = app.defsById.get('cutoff');
    const over = [];
    const fresh = [];
    for (let r = 0; r < n; r += 1) {
      app.setParam(cutoff, 1000 + r);
      over.push(time(() => app.patchSaveFromHeader()));
      app.setParam(cutoff, 2000 + r);
      fresh.push(time(() => app.presetSave({ name: `Bench Save ${r}` })));
      app.presetLoad('b0');
      app.storeState.pendingWrites.clear();
      app.storeState.pendingWriteCounts.clear();
    }
    const chip = [];
    for (let r = 0; r < n; r += 1) chip.push(time(() => app.refreshPatchChip()));
    const all = document.getElementById('patch-next').title;
    app.presetSetFilter({ favoritesOnly: true });
    const favourites = [];
    for (let r = 0; r < n; r += 1) favourites.push(time(() => app.refreshPatchChip()));
    return {
      over, fresh, chip, favourites, all, favouritesTitle: document.getElementById('patch-next').title,
      rows: app.presetAll().length,
    };
  }, { count: PATCHES, rounds });
  console.log(`library: ${figures.rows} rows; the arrows read "${figures.all}", then "${figures.favouritesTitle}"`);
  console.log(`the header's SAVE over the loaded patch (capture, row in place, file body posted, repaint): ${summary(figures.over)}`);
  console.log(`a save of a new patch: ${summary(figures.fresh)}`);
  console.log(`refreshPatchChip, every row shown: ${summary(figures.chip)}`);
  console.log(`refreshPatchChip, favourites only: ${summary(figures.favourites)}`);
  await context.close();
} finally {
  await harness.close();
}
