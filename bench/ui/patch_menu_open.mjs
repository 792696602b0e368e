// Opening the patch menus in headless Chromium: the destination menu of LFO 1 (216 items,
// each with its route verdict) and the source menu of Cutoff, each opened from its jack
// and closed again, many times, with 20 routes standing. Prints the median time of the
// opening call and the layout passes Chromium ran from it up to and including the next
// painted frame (its "LayoutCount" metric).
//
// Run: node bench/ui/patch_menu_open.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';

const rounds = Number(process.argv[2]) || 40;
const routes = Array.from({ length: 20 }, (_, slot) => ({ slot, source: slot % 10, destination: 20 + slot }));

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await native.offerReady(readyPayload({ routes }));
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const layoutCount = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'LayoutCount').value;
  const menus = [
    { name: 'destination menu of LFO 1', fn: 'openDestMenu', args: [0], jack: 'src:0' },
    { name: 'source menu of Cutoff', fn: 'openSourceMenu', args: [0], jack: 'dst:0:0' },
  ];
  for (const m of menus) {
    const times = [];
    const layouts = [];
    let items = 0;
    for (let i = 0; i < rounds; i += 1) {
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const before = await layoutCount();
      const result = await page.evaluate(async ({ fn, args, jack }) => {
        const app = await import('./app.js');
        const near = document.querySelector(`.jack[data-jack="${jack}"]`);
        const t0 = performance.now();
        app[fn](...args, near);
        const ms = performance.now() - t0;
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const n = document.querySelectorAll('#patch-menu .patch-menu-item').length;
        app.closePatchMenu();
        return { ms, n };
      }, m);
      layouts.push((await layoutCount()) - before);
      times.push(result.ms);
      items = result.n;
    }
    console.log(`${m.name}: ${items} items; open ${median(times).toFixed(2)} ms median over ${rounds}; `
      + `layout passes from the call through the next frame: median ${median(layouts)}, max ${Math.max(...layouts)}`);
  }
  await context.close();
} finally {
  await harness.close();
}
