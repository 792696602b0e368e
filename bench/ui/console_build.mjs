// Building the console in headless Chromium: the whole Voice page with its effects pane
// (header, rails, both packs, band spacing), or another page, as a rebuild after an undo or a
// page switch does it, in a 1360 x 860 window, and the packing pass alone. Prints the median,
// the fastest and the slowest of the rounds, the layout passes one build costs, and the rails
// measured per packing pass. On the Voice page it also times the reverb console module alone
// (its 42 controls, pills, pictures and sub-panels built into a detached element, as its rail
// builder does it within the build), and the build's own share of it.
//
// Run: node bench/ui/console_build.mjs [rounds] [page: voice | arp | circuit]
//      (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';

const rounds = Number(process.argv[2]) || 20;
const pageKey = process.argv[3] || 'voice';

function summary(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return `median ${s[Math.floor(s.length / 2)].toFixed(1)} ms (min ${s[0].toFixed(1)}, max ${s.at(-1).toFixed(1)})`;
}

async function layoutCount(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'LayoutCount').value;
}

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, {
    viewport: { width: 1360, height: 860 }, storage: { 'orvane-page': pageKey },
  });
  await native.offerReady(readyPayload());
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');

  const build = [];
  const pack = [];
  const layouts = [];
  let rails = 0;
  let modules = 0;
  for (let i = 0; i < rounds; i += 1) {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const before = await layoutCount(cdp);
    const r = await page.evaluate(async () => {
      const app = await import('./app.js');
      const t0 = performance.now();
      app.buildSections();
      const t1 = performance.now();
      // Reading a height makes the last pass's layout part of the figure, as a frame would.
      void document.getElementById('sections').offsetHeight;
      const t2 = performance.now();
      // Packing alone, counting the rails whose height it reads.
      let reads = 0;
      const desc = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetHeight');
      Object.defineProperty(HTMLElement.prototype, 'offsetHeight', {
        configurable: true,
        get() {
          if (this.dataset && this.dataset.rail) reads += 1;
          return desc.get.call(this);
        },
      });
      const t3 = performance.now();
      app.packColumns();
      void document.getElementById('sections').offsetHeight;
      const t4 = performance.now();
      Object.defineProperty(HTMLElement.prototype, 'offsetHeight', desc);
      const flowRails = document.querySelectorAll('#sections .pack-col > [data-rail], #sections-fx [data-rail]:not(.module-sub)').length;
      return { build: t2 - t0, script: t1 - t0, pack: t4 - t3, reads, flowRails, modules: app.consoleModules().length };
    });
    layouts.push((await layoutCount(cdp)) - before);
    build.push(r.build);
    pack.push(r.pack);
    rails = `${r.reads} heights read for ${r.flowRails} packed rails`;
    modules = r.modules;
  }
  const what = pageKey === 'voice' ? 'Voice page with its effects pane' : `Page "${pageKey}"`;
  console.log(`${what} (${modules} modules), ${rounds} builds: ${summary(build)}`);
  console.log(`  layout passes per build: median ${[...layouts].sort((a, b) => a - b)[Math.floor(layouts.length / 2)]}`);
  console.log(`packing both panes alone: ${summary(pack)}; ${rails}`);
  if (pageKey === 'voice') {
    const reverb = await page.evaluate(async (n) => {
      const app = await import('./app.js');
      const group = app.GROUPS.find((g) => g.key === 'plate');
      const members = app.resolveRail(group, app.registryOrder(), (id) => app.defsById.has(id));
      const times = [];
      let controls = 0;
      for (let i = 0; i < n; i += 1) {
        const t0 = performance.now();
        const el = app.buildCalderineModule(group, members);
        times.push(performance.now() - t0);
        controls = el.querySelectorAll('[data-param]').length;
      }
      // The detached modules took the controls' registrations: the page is built again.
      app.buildSections();
      const rails = app.hingeTimings('buildSections')?.steps.find(([step]) => step === 'rails');
      return { times, controls, rails: rails ? rails[1] : null };
    }, rounds);
    console.log(`reverb console module alone (${reverb.controls} controls), ${rounds} builds: ${summary(reverb.times)};`
      + ` all the page's rails in the last build: ${reverb.rails === null ? '?' : reverb.rails.toFixed(1)} ms`);
  }
  await context.close();
} finally {
  await harness.close();
}
