// The cable layer in headless Chromium, on the whole Voice page with its effects pane in a
// 1360 x 860 window and 64 routes. Four figures: `renderCables` in CABLES mode (the whole
// layer rebuilt: 64 modulation cables and the audio flow measured and drawn), the audio
// patch surface alone (standing: repainted; and built again from nothing), and the hover
// ghost repaint in MENUS mode (the pointer moving between two patched sockets: the layer
// alone is repainted). Prints
// the median, the fastest and the slowest of the rounds, with the DOM mutations one round
// causes inside the layer and outside it (the ghosts must cause none outside).
//
// Run: node bench/ui/cable_layer.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { MOD_DEST_JACKS } from '../../plugin/ui/src/data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../../plugin/ui/src/data/mod_source_jacks.js';

const rounds = Number(process.argv[2]) || 40;

const dests = MOD_DEST_JACKS.map((_, i) => i).filter((i) => !MOD_DEST_JACKS[i].retired && !MOD_DEST_JACKS[i].noPlugs);
const sources = MOD_SOURCE_JACKS.map((_, i) => i).filter((i) => !MOD_SOURCE_JACKS[i].retired);
const routes = Array.from({ length: 64 }, (_, slot) => ({
  slot, source: sources[slot % sources.length], destination: dests[(slot * 3) % dests.length],
}));

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(2)} ms (min ${s[0].toFixed(2)}, max ${s.at(-1).toFixed(2)})`;
}

async function measure(page, rounds, body) {
  return page.evaluate(async ({ n, body }) => {
    const app = await import('./app.js');
    const act = new Function('app', 'i', body);
    const times = [];
    let inside = 0;
    let outside = 0;
    for (let i = 0; i < n; i += 1) {
      inside = 0;
      outside = 0;
      const observer = new MutationObserver((records) => {
        for (const r of records) {
          if (r.target.closest?.('#patch-layer') || r.target.id === 'patch-layer') inside += 1;
          else outside += 1;
        }
      });
      observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
      const t0 = performance.now();
      act(app, i);
      const t1 = performance.now();
      for (const r of observer.takeRecords()) {
        if (r.target.closest?.('#patch-layer') || r.target.id === 'patch-layer') inside += 1;
        else outside += 1;
      }
      observer.disconnect();
      times.push(t1 - t0);
    }
    return { times, inside, outside, drawn: app.cableLayerState() };
  }, { n: rounds, body });
}

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, {
    viewport: { width: 1360, height: 860 }, storage: { 'orvane.patchMode': 'cables' },
  });
  await native.offerReady(readyPayload({ routes }));

  const all = await measure(page, rounds, 'app.renderCables();');
  console.log(`renderCables, CABLES mode: ${summary(all.times)}; ${all.drawn.cables.length} cables drawn, `
    + `${all.inside} mutations in the layer, ${all.outside} outside it`);

  const standing = await measure(page, rounds, 'app.installAudioPatchSurface();');
  console.log(`audio patch surface, standing: ${summary(standing.times)}; `
    + `${standing.inside} mutations in the layer, ${standing.outside} outside it`);
  const rebuilt = await measure(page, rounds, 'app.removeAudioPatchSurface(); app.installAudioPatchSurface();');
  console.log(`audio patch surface, built again: ${summary(rebuilt.times)}`);

  await page.evaluate(async () => (await import('./app.js')).setPatchMode('prog'));
  // Two patched sockets on the page, hovered in turn.
  const keys = await page.evaluate(() => [...document.querySelectorAll('.jack--socket.jack--patched')]
    .slice(0, 2).map((el) => el.dataset.jack));
  const hover = `const keys = ${JSON.stringify(keys)}; app.setGhostHover(keys[i % 2]);`;
  const ghosts = await measure(page, rounds, hover);
  console.log(`hover ghost repaint, MENUS mode: ${summary(ghosts.times)}; ${ghosts.drawn.ghosts.length} ghost(s) drawn, `
    + `${ghosts.inside} mutations in the layer, ${ghosts.outside} outside it`);
  await context.close();
} finally {
  await harness.close();
}
