// The store seam and the loaded identity in headless Chromium, on the engine's registry and
// the shipped factory bank:
// - adopting a listing of 5,000 of the player's patches (full value maps at the current
//   format, as a save writes them, each a different sound) in 313 chunks of 16, as the
//   patch library sends them: the format chain, the rows and the fingerprint, every file
//   changed since the last listing;
// - the same listing again with nothing changed on disk (the rows kept, the fingerprint
//   equal, nothing redrawn);
// - naming the live sound by comparison over Init, the 52 shipped patches and 1,000 of the
//   player's (none of them the live sound, so every row is compared): with the player's
//   patches routed otherwise than the live sound (their routes tell them apart before any
//   expansion), with none routed (their stored numbers tell them apart), and with each
//   storing choice labels only, so that every row is expanded and compared value by value;
//   each the first time, when nothing is expanded yet, and again with the expansions kept.
// The page's own work only: the handlers are called in the page, and what the page posts
// goes to a transport that drops it. The first listing of the page (which also stores the
// derived tags on every patch, once per page) is reported apart.
//
// Run: node bench/ui/patch_store.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 11;
const PATCHES = 5000;
const PER_CHUNK = 16;

// Runs in the page: the listing's chunks for `count` patches whose files were written at
// `mtime`, generation `generation`. Each patch moves a different set of values off the
// defaults and carries a few routes.
function makeListing(app, count, per, generation, mtime) {
  const params = [...app.defsById.values()].sort((a, b) => a.idx - b.idx);
  const entries = [];
  for (let n = 0; n < count; n += 1) {
    const values = {};
    params.forEach((p, i) => {
      if (Array.isArray(p.choices) && p.choices.length >= 2) values[p.id] = (i + n) % 7 === 0 ? p.choices[(i + n) % p.choices.length] : p.def;
      else values[p.id] = (i * 7 + n * 13) % 11 === 0 ? p.min + ((p.max - p.min) * ((i + n) % 100)) / 100 : p.def;
    });
    const routes = Array.from({ length: 2 + (n % 6) }, (_, slot) => ({
      slot, source: (slot * 3 + n) % 50, destination: (slot * 11 + n) % 216, depth: ((slot + n) % 30) - 15,
    }));
    entries.push({
      schema: 'orvane.patch', format: 12, id: `p${n.toString(36)}`, name: `Bench Patch ${n}`, author: '', tags: [],
      madeWith: '0.5.0', bankVersion: 2, basedOn: null, values, routes,
      file: `bench-patch-${n}.p${n.toString(36)}.json`, size: 30000 + n, mtime: mtime - n, readOnly: false,
    });
  }
  const chunks = Math.ceil(entries.length / per);
  return Array.from({ length: chunks }, (_, chunk) => ({
    generation,
    chunk,
    chunks,
    entries: entries.slice(chunk * per, chunk * per + per),
    favorites: {},
    acknowledged: {},
    factoryExported: 2,
    banks: {},
    refused: [],
  }));
}

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await native.offerReady(readyPayload());
  const figures = await page.evaluate(async ({ src, count, per, rounds: n }) => {
    const app = await import('./app.js');
    const listing = (0, eval)(`(${src})`);
    app.setEngineTransport(() => {});
    const adopt = (chunks) => {
      const t0 = performance.now();
      for (const chunk of chunks) app.presetStoreHostHandlers().patchesListed(chunk);
      return performance.now() - t0;
    };
    let generation = 1;
    const first = adopt(listing(app, count, per, generation, 1e12));
    // The folder answers the tag backfill's writes, so nothing is in flight afterwards.
    const inFlight = [...app.storeState.pendingWrites.keys()];
    for (const id of inFlight) {
      app.presetStoreHostHandlers().patchWritten({
        id, path: `/folder/${id}.json`, ok: true, error: null,
      });
    }
    const changed = [];
    const unchanged = [];
    let chunkCount = 0;
    for (let r = 0; r < n; r += 1) {
      generation += 1;
      const fresh = listing(app, count, per, generation, 1e12 + r + 1);
      chunkCount = fresh.length;
      changed.push(adopt(fresh));
      generation += 1;
      unchanged.push(adopt(listing(app, count, per, generation, 1e12 + r + 1)));
    }
    const rows = app.presetStore.length;

    // 1,000 of the player's patches and a live sound none of them holds: as listed (each
    // routed otherwise than the live sound, which has no route), then each with its routes
    // taken away, so that every row has to be expanded and compared value by value.
    app.presetStore.splice(1000);
    const params = [...app.defsById.values()];
    app.setParam(app.defsById.get('cutoff'), 12345);
    const identify = () => {
      const cold = [];
      const warm = [];
      for (let r = 0; r < n; r += 1) {
        app.presetExpansionForget();
        let t0 = performance.now();
        app.identifyLoadedPatch();
        cold.push(performance.now() - t0);
        t0 = performance.now();
        app.identifyLoadedPatch();
        warm.push(performance.now() - t0);
      }
      return { cold, warm };
    };
    const routed = identify();
    for (const row of app.presetStore) row.routes = [];
    const unrouted = identify();
    // Rows that store their choices as labels and no number: nothing tells them apart
    // before they are expanded.
    const labels = params.filter((p) => Array.isArray(p.choices) && p.choices.length >= 3 && !app.MACHINE_PREFERENCE_IDS.has(p.id));
    app.presetStore.forEach((row, n) => {
      const values = {};
      labels.forEach((p, i) => {
        values[p.id] = p.choices[(i + n) % p.choices.length];
      });
      row.values = values;
    });
    const labelled = identify();
    return {
      first,
      written: inFlight.length,
      changed,
      unchanged,
      rows,
      chunkCount,
      routed,
      unrouted,
      labelled,
      named: app.patchChipState().name,
      compared: app.presetAll().length,
    };
  }, {
    src: makeListing.toString(), count: PATCHES, per: PER_CHUNK, rounds,
  });
  console.log(`the page's first listing of ${figures.rows} patches, ${figures.written} of them rewritten with their derived tags: ${figures.first.toFixed(1)} ms`);
  console.log(`a listing of ${figures.rows} patches in ${figures.chunkCount} chunks, every file changed: ${summary(figures.changed, 1)}`);
  console.log(`the same listing, nothing changed on disk: ${summary(figures.unchanged, 1)}`);
  console.log(`naming the live sound among ${figures.compared} rows ("${figures.named}"), the player's routed otherwise: `
    + `${summary(figures.routed.cold, 1)} with nothing expanded yet, ${summary(figures.routed.warm, 1)} again`);
  console.log(`the same with no row routed otherwise, their stored numbers telling them apart: ${summary(figures.unrouted.cold, 1)} `
    + `with nothing expanded yet, ${summary(figures.unrouted.warm, 1)} again`);
  console.log(`the same with every row storing labels only, so each is expanded and compared: ${summary(figures.labelled.cold, 1)} `
    + `with nothing expanded yet, ${summary(figures.labelled.warm, 1)} with the expansions kept`);
  await context.close();
} finally {
  await harness.close();
}
