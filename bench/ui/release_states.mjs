// Sound Designer Mode's release states in headless Chromium, on the engine's registry and the
// shipped factory bank brought into the folder (52 linked files), with the player's other
// patches making 5,000 files in all (full value maps, as a save writes them, each with a
// route, spread over banks of which one ships):
// - the release states of the 52 linked files, read as the bank chip and the release box
//   read them (the shadow set taken each time);
// - the release state of every row of the library (what a pass over the whole list costs);
// - one knob nudge with the browser open on a linked file: the write itself, the edited
//   comparison with its repaint of the browser (chip, column, save buttons, release box),
//   and the next frame's repaint of the column's picture and summary, each with layout;
// - how often the shadow set and the release comparison were worked out during those rounds
//   (nothing in the library changed, so the memos should answer every time).
// The page's own work only: what the page posts goes to a transport that drops it.
//
// Run: node bench/ui/release_states.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 21;
const FILES = 5000;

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
    app.setSoundDesigner(true, false);
    app.presetImportFactoryBank();
    const linked = app.presetStore.filter((p) => typeof p.factoryId === 'string');
    const params = [...app.defsById.values()].sort((a, b) => a.idx - b.idx);
    const kinds = ['Bass', 'Pad', 'Lead', 'Keys', 'Pluck'];
    for (let k = app.presetStore.length; k < count; k += 1) {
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
    app.presetSetBankShips('Bank 0', true);
    const settle = () => new Promise((resolve) => { requestAnimationFrame(() => setTimeout(resolve, 0)); });
    const counts = () => [app.presetShadowComputations(), app.presetReleaseComputations()];

    // First pass: every comparison worked out.
    let t0 = performance.now();
    let shadowed = app.presetShadowedShipped();
    for (const p of app.presetAll()) app.presetReleaseState(p, shadowed);
    const firstPass = performance.now() - t0;
    const states = {};
    for (const p of app.presetAll()) {
      const s = app.presetReleaseState(p, shadowed)?.state ?? 'none';
      states[s] = (states[s] ?? 0) + 1;
    }

    const before = counts();
    const linkedStates = [];
    const wholeLibrary = [];
    for (let r = 0; r < n; r += 1) {
      t0 = performance.now();
      for (const p of linked) app.presetReleaseState(p);
      linkedStates.push(performance.now() - t0);
      t0 = performance.now();
      shadowed = app.presetShadowedShipped();
      for (const p of app.presetAll()) app.presetReleaseState(p, shadowed);
      wholeLibrary.push(performance.now() - t0);
    }

    // A knob nudge with the browser open on a linked Factory file.
    const target = linked.find((p) => p.factoryId === 'factory:analog-bass') ?? linked[0];
    app.presetLoad(target.id);
    app.setPresetBrowser(true);
    await settle();
    const cutoff = app.defsById.get('cutoff');
    const base = app.state.values.cutoff;
    const write = [];
    const edited = [];
    const frame = [];
    for (let r = 0; r < n; r += 1) {
      let frameStart = 0;
      requestAnimationFrame(() => { frameStart = performance.now(); });
      t0 = performance.now();
      app.setParam(cutoff, r % 2 === 0 ? base * 0.9 : base);
      void document.body.offsetHeight;
      write.push(performance.now() - t0);
      t0 = performance.now();
      app.settleEditedNow();
      void document.body.offsetHeight;
      edited.push(performance.now() - t0);
      // Registered after the page's own frame callback, so it runs right after it.
      await new Promise((resolve) => {
        requestAnimationFrame(() => {
          void document.body.offsetHeight;
          frame.push(performance.now() - frameStart);
          resolve();
        });
      });
      await settle();
    }
    const after = counts();
    return {
      rows: app.presetAll().length, linked: linked.length, states, firstPass, linkedStates, wholeLibrary,
      write, edited, frame, shadowRuns: after[0] - before[0], releaseRuns: after[1] - before[1],
      chip: document.querySelector('.preset-identity .preset-bank-label')?.textContent,
    };
  }, { count: FILES, rounds });
  console.log(`library: ${figures.rows} rows, ${figures.linked} linked files; states ${JSON.stringify(figures.states)}`);
  console.log(`first pass over every row's release state (every comparison worked out): ${figures.firstPass.toFixed(2)} ms`);
  console.log(`release states of the ${figures.linked} linked files: ${summary(figures.linkedStates)}`);
  console.log(`release state of every row, shadow set included: ${summary(figures.wholeLibrary)}`);
  console.log(`knob nudge on "${figures.chip}" with the browser open:`);
  console.log(`  the write (console, chip), with layout: ${summary(figures.write)}`);
  console.log(`  the edited comparison and the browser's repaint, with layout: ${summary(figures.edited)}`);
  console.log(`  the next frame's column picture and summary, with layout: ${summary(figures.frame)}`);
  console.log(`worked out again during the ${rounds} rounds: shadow set ${figures.shadowRuns}, release comparison ${figures.releaseRuns}`);
  await context.close();
} finally {
  await harness.close();
}
