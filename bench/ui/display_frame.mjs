// One display frame in headless Chromium, on the whole Voice page with its effects pane in a
// 1360 x 860 window and 64 routes: a new mod frame (every source and every routed amount
// moving) and a new arp frame arrive, then `applyModDisplay` redraws the rings and the rails'
// motion. Prints the median and the 99th percentile of the frame's script time over the
// rounds, and the same with the style and layout the frame causes flushed at its end.
//
// Run: node bench/ui/display_frame.mjs [rounds]   (after tools/setup-ui.sh)

import { engineFixture, readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { MOD_DEST_JACKS } from '../../plugin/ui/src/data/mod_destinations.js';
import { MOD_SOURCE_JACKS } from '../../plugin/ui/src/data/mod_source_jacks.js';

const rounds = Number(process.argv[2]) || 600;
const FIXTURE = engineFixture();

const dests = MOD_DEST_JACKS.map((_, i) => i).filter((i) => !MOD_DEST_JACKS[i].retired && !MOD_DEST_JACKS[i].noPlugs);
const sources = MOD_SOURCE_JACKS.map((_, i) => i).filter((i) => !MOD_SOURCE_JACKS[i].retired);
const routes = Array.from({ length: 64 }, (_, slot) => ({
  slot, source: sources[slot % sources.length], destination: dests[(slot * 3) % dests.length],
}));

function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))];
}

const harness = await startHarness();
try {
  const { page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  if (!(await native.offerReady(readyPayload({ routes })))) throw new Error('the page did not take the ready payload');
  const result = await page.evaluate(async ({ n, mod, arp, routed }) => {
    const app = await import('./app.js');
    const S = 50;
    const D = 216;
    const frameAt = (i) => {
      const flat = mod.slice();
      for (let s = 0; s < S; s += 1) flat[2 + s] = Math.sin(i * 0.07 + s);
      for (const d of routed) {
        flat[2 + S + d] = 0.5 * Math.sin(i * 0.11 + d);
        flat[2 + S + D + d] = 1;
      }
      return flat;
    };
    const arpAt = (i) => {
      const flat = arp.slice();
      flat[15] = (i % 10) / 10;
      return flat;
    };
    const script = [];
    const flushed = [];
    const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
    for (let i = 0; i < n; i += 1) {
      app.adoptModSnapshot(frameAt(i));
      app.adoptArpState(arpAt(i));
      const t0 = performance.now();
      app.applyModDisplay(false);
      const t1 = performance.now();
      void document.body.offsetHeight;
      const t2 = performance.now();
      script.push(t1 - t0);
      flushed.push(t2 - t0);
      await nextFrame();
    }
    return { script, flushed, knobs: app.knobElsById.size, rails: app.railEls.size };
  }, { n: rounds, mod: FIXTURE.modFrame, arp: FIXTURE.arpFrame, routed: routes.map((r) => r.destination) });
  const line = (name, xs) => `${name}: median ${percentile(xs, 0.5).toFixed(3)} ms, p99 ${percentile(xs, 0.99).toFixed(3)} ms`;
  console.log(`display frame, ${rounds} rounds, ${result.knobs} knobs, ${result.rails} rails, 64 routes`);
  console.log(line('applyModDisplay', result.script));
  console.log(line('with style and layout flushed', result.flushed));
} finally {
  await harness.close();
}
