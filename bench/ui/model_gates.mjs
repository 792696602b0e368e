// The model gates and response slots in headless Chromium, on the whole Voice page with its
// effects pane in a 1360 x 860 window. Three figures: re-applying every gate and both slots
// with nothing changed, and a filter model written by the host (the whole write, every step
// of the write's hinge) alternating between LADDER and SVF, and between SVF and COMB. Prints
// the median, the fastest and the slowest of the rounds with the DOM mutations one round
// causes on the gated controls and in the whole document.
//
// Run: node bench/ui/model_gates.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';

const rounds = Number(process.argv[2]) || 60;

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(3)} ms (min ${s[0].toFixed(3)}, max ${s.at(-1).toFixed(3)})`;
}

async function measure(page, n, body) {
  return page.evaluate(async ({ n, body }) => {
    const app = await import('./app.js');
    const act = new Function('app', 'i', body);
    const gated = new Set(app.modelGatedEls.values());
    const times = [];
    let onGated = 0;
    let all = 0;
    for (let i = 0; i < n; i += 1) {
      onGated = 0;
      all = 0;
      const observer = new MutationObserver((records) => {
        all += records.length;
        for (const r of records) if (gated.has(r.target)) onGated += 1;
      });
      observer.observe(document.body, { subtree: true, attributes: true, childList: true, characterData: true });
      const t0 = performance.now();
      act(app, i);
      times.push(performance.now() - t0);
      await new Promise((resolve) => setTimeout(resolve, 0));
      observer.disconnect();
    }
    return { times, onGated, all };
  }, { n, body });
}

const harness = await startHarness();
try {
  const { page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await native.offerReady(readyPayload());
  const cases = [
    ['re-apply, nothing changed', 'app.applyModelGates(); app.applyResponseSlots();'],
    ['host writes filter_model LADDER <-> SVF',
      "window.orvaneFromHost.paramsChanged({ filter_model: i % 2 ? 0 : 3 });"],
    ['host writes filter_model SVF <-> COMB',
      "window.orvaneFromHost.paramsChanged({ filter_model: i % 2 ? 3 : 4 });"],
  ];
  for (const [name, body] of cases) {
    const r = await measure(page, rounds, body);
    console.log(`${name}: ${summary(r.times)}; last round's mutations: ${r.onGated} on gated controls, ${r.all} in all`);
  }
} finally {
  await harness.close();
}
