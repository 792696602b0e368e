// The route views' hinge in headless Chromium: `patchChanged` on the whole Voice page with
// its effects pane and 64 routes, in a 1360 x 860 window. Three figures: the hinge over an
// unchanged mirror (every jack compared, nothing written), after a host push that moves one
// route to another destination, and after one that replaces all 64. Prints the median, the
// fastest and the slowest of the rounds, and the DOM mutations one round causes.
//
// Run: node bench/ui/patch_changed.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { MOD_DEST_JACKS } from '../../plugin/ui/src/data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../../plugin/ui/src/data/mod_source_jacks.js';

const rounds = Number(process.argv[2]) || 40;

const dests = MOD_DEST_JACKS.map((_, i) => i).filter((i) => !MOD_DEST_JACKS[i].retired && !MOD_DEST_JACKS[i].noPlugs);
const sources = MOD_SOURCE_JACKS.map((_, i) => i).filter((i) => !MOD_SOURCE_JACKS[i].retired);
// 64 routes; `shift` moves every route to another destination and source.
const routeSet = (shift) => Array.from({ length: 64 }, (_, slot) => ({
  slot, source: sources[(slot + shift) % sources.length], destination: dests[(slot * 3 + shift) % dests.length],
}));

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(2)} ms (min ${s[0].toFixed(2)}, max ${s.at(-1).toFixed(2)})`;
}

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await native.offerReady(readyPayload({ routes: routeSet(0) }));
  const counts = await page.evaluate(async () => (await import('./app.js')).jackCounts());

  const cases = [
    ['unchanged mirror', () => null],
    ['one route moved', (i) => {
      const list = routeSet(0);
      list[5] = { ...list[5], destination: dests[(i % 2) + 1] };
      return list;
    }],
    ['all 64 replaced', (i) => routeSet(i % 2 ? 1 : 0)],
  ];
  for (const [name, make] of cases) {
    const times = [];
    let mutations = 0;
    for (let i = 0; i < rounds; i += 1) {
      const list = make(i);
      const r = await page.evaluate(async (routes) => {
        const app = await import('./app.js');
        let n = 0;
        const observer = new MutationObserver((records) => {
          n += records.length;
        });
        observer.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
        const t0 = performance.now();
        if (routes) app.adoptHostRoutes(routes);
        else app.patchChanged();
        const t1 = performance.now();
        n += observer.takeRecords().length;
        observer.disconnect();
        return { ms: t1 - t0, n };
      }, list);
      times.push(r.ms);
      mutations = r.n;
    }
    console.log(`${name}: ${summary(times)}; ${mutations} DOM mutations in the last round`);
  }
  console.log(`  (${counts.sockets} sockets, ${counts.plugs} plugs, ${counts.sources} source jacks on the page)`);
  await context.close();
} finally {
  await harness.close();
}
