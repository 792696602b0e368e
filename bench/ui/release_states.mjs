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

import { startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { fillLibrary, openLibraryPage } from './library_page.mjs';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 21;
const FILES = 5000;

const harness = await startHarness();
try {
  const { context, page } = await openLibraryPage(harness);
  // The shipped bank brought in as 52 linked files, then the player's other patches.
  const imported = await page.evaluate(async () => {
    const app = await import('./app.js');
    app.setEngineTransport(() => {});
    app.setSoundDesigner(true, false);
    app.presetImportFactoryBank();
    return app.presetStore.length;
  });
  await fillLibrary(page, imported, FILES);
  const figures = await page.evaluate(async (n) => {
    const app = await import('./app.js');
    const linked = app.presetStore.filter((p) => app.presetFactoryIdOk(p.factoryId));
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
  }, rounds);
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
