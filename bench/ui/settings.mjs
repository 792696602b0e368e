// The console scale and the signal-flow overlay in headless Chromium, on the whole Voice
// page with its effects pane in a 1360 x 860 window, CABLES mode and 64 routes. Three
// figures:
// - `setUiScale` from 100 to 150 % (the window not following, as when the host refuses a
//   size): the call itself, which re-zooms the console and redraws what follows the layout
//   (the 64 cables and the audio flow measured and drawn, the floating panels);
// - the repacking the pane's new width then causes (packColumns and the layout's
//   followers again, as the pane's resize observer runs them);
// - `applySignalFlow` with the overlay on: the verdicts of every stage from the values and
//   the 64 routes, and the classes and caption painted.
// Each round is timed alone; the scale goes back to 100 % between rounds, untimed.
//
// Run: node bench/ui/settings.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { MOD_DEST_JACKS } from '../../plugin/ui/src/data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../../plugin/ui/src/data/mod_source_jacks.js';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 30;

const dests = MOD_DEST_JACKS.map((_, i) => i).filter((i) => !MOD_DEST_JACKS[i].retired && !MOD_DEST_JACKS[i].noPlugs);
const sources = MOD_SOURCE_JACKS.map((_, i) => i).filter((i) => !MOD_SOURCE_JACKS[i].retired);
const routes = Array.from({ length: 64 }, (_, slot) => ({
  slot, source: sources[slot % sources.length], destination: dests[(slot * 3) % dests.length],
}));

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, {
    viewport: { width: 1360, height: 860 }, storage: { 'orvane.patchMode': 'cables', 'orvane-auto-resize-window': '0' },
  });
  await native.offerReady(readyPayload({ routes }));

  const scale = await page.evaluate(async (n) => {
    const app = await import('./app.js');
    const call = [];
    const repack = [];
    for (let i = 0; i < n; i += 1) {
      app.setUiScale(1, false);
      app.packColumns();
      app.runHinge('layoutChanged');
      const t0 = performance.now();
      app.setUiScale(1.5, false);
      const t1 = performance.now();
      app.packColumns();
      app.runHinge('layoutChanged');
      const t2 = performance.now();
      call.push(t1 - t0);
      repack.push(t2 - t1);
    }
    return { call, repack, cables: app.cableLayerState().cables.length };
  }, rounds);
  console.log(`setUiScale 100 -> 150 %: ${summary(scale.call)}; ${scale.cables} cables redrawn`);
  console.log(`repacking at 150 % (the pane's new width): ${summary(scale.repack)}`);

  const flow = await page.evaluate(async (n) => {
    const app = await import('./app.js');
    app.setUiScale(1, false);
    app.setSignalFlow(true);
    const times = [];
    let model = null;
    for (let i = 0; i < n; i += 1) {
      const t0 = performance.now();
      model = app.applySignalFlow();
      times.push(performance.now() - t0);
    }
    return { times, lit: model.path.length, stages: model.stages.length, modules: app.consoleModules().length };
  }, rounds);
  console.log(`applySignalFlow, Voice page, 64 routes: ${summary(flow.times, 3)}; `
    + `${flow.lit} of ${flow.stages} stages lit over ${flow.modules} modules`);
  await context.close();
} finally {
  await harness.close();
}
