// The preset browser in headless Chromium, on the engine's registry and the shipped factory
// bank, with 5,000 of the player's patches in the library (full value maps, as a save writes
// them, each with a route) kept by the file store:
// - opening the browser (the panel built, the filter bar, category list and bank tabs
//   counted over the library, the rows near the visible part of the list built, the loaded
//   patch's column with its live picture and summary), then closing it;
// - the same with the last patch of the list loaded (the list opens centred on it);
// - one keystroke in the search box (the filter set, the rows and the counts refilled),
//   typing "b", "be", "ben", ... and back to empty;
// - how many rows the list holds and how many it built.
// The page's own work only: what the page posts goes to a transport that drops it.
//
// Run: node bench/ui/preset_browser.mjs [rounds]   (after tools/setup-ui.sh)

import { startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { fillLibrary, openLibraryPage } from './library_page.mjs';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 21;
const PATCHES = 5000;

const harness = await startHarness();
try {
  const { context, page } = await openLibraryPage(harness);
  await fillLibrary(page, 0, PATCHES);
  const figures = await page.evaluate(async ({ count, rounds: n }) => {
    const app = await import('./app.js');
    app.setEngineTransport(() => {});
    app.presetLoad('b0');
    const settle = () => new Promise((resolve) => { requestAnimationFrame(() => setTimeout(resolve, 0)); });
    const time = (fn) => {
      const t0 = performance.now();
      fn();
      // Style and layout are part of what the player waits for.
      void document.body.offsetHeight;
      return performance.now() - t0;
    };
    const open = [];
    for (let r = 0; r < n; r += 1) {
      open.push(time(() => app.setPresetBrowser(true)));
      await settle();
      app.setPresetBrowser(false);
      await settle();
    }
    // The loaded patch the last of the list: the rows around it are built, not those above.
    app.presetLoad(`b${(count - 1).toString(36)}`);
    const openLast = [];
    for (let r = 0; r < n; r += 1) {
      openLast.push(time(() => app.setPresetBrowser(true)));
      await settle();
      app.setPresetBrowser(false);
      await settle();
    }
    const builtLast = (app.setPresetBrowser(true), document.querySelectorAll('.preset-row').length);
    app.setPresetBrowser(false);
    app.presetLoad('b0');
    app.setPresetBrowser(true);
    const state = { shown: app.presetBrowserState().shown, built: document.querySelectorAll('.preset-row').length };
    const word = 'bench patch 4';
    const keystroke = [];
    for (let r = 0; r < n; r += 1) {
      for (let i = 1; i <= word.length; i += 1) keystroke.push(time(() => app.presetSetFilter({ text: word.slice(0, i) })));
      keystroke.push(time(() => app.presetSetFilter({ text: '' })));
      await settle();
    }
    return {
      open, openLast, builtLast, keystroke, ...state, rows: app.presetAll().length,
    };
  }, { count: PATCHES, rounds });
  console.log(`library: ${figures.rows} rows; the open list shows ${figures.shown} and built ${figures.built}`);
  console.log(`opening the browser (panel, filters, rows near the view, loaded column, layout): ${summary(figures.open)}`);
  console.log(`opening it with the last of the list loaded (${figures.builtLast} rows built): ${summary(figures.openLast)}`);
  console.log(`one search keystroke (filter, rows and counts refilled, layout): ${summary(figures.keystroke)}`);
  await context.close();
} finally {
  await harness.close();
}
