// Opening a drop-down's choice list in headless Chromium: the 51-row modulation-source list
// of "filter_env_src" (headed and grouped) and the 14-row "tape_note" list, each opened
// from a click on its button and closed again, many times. Prints the median time of the
// click handler and the layout passes Chromium ran from the click up to and including the
// next painted frame (its "LayoutCount" metric).
//
// Run: node bench/ui/choice_menu_open.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';

const rounds = Number(process.argv[2]) || 40;

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

async function layoutCount(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'LayoutCount').value;
}

const nextFrames = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness);
  await native.offerReady(readyPayload());
  await page.evaluate(async () => {
    const app = await import('./app.js');
    const host = document.getElementById('sections');
    for (const id of ['filter_env_src', 'tape_note']) host.append(app.makeControl(app.defsById.get(id)));
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');

  for (const id of ['filter_env_src', 'tape_note']) {
    const times = [];
    const layouts = [];
    let rows = 0;
    for (let i = 0; i < rounds; i += 1) {
      await page.evaluate(nextFrames);
      const before = await layoutCount(cdp);
      const result = await page.evaluate(async (pid) => {
        const button = document.querySelector(`.ctl[data-param="${pid}"] .ctl-select`);
        const t0 = performance.now();
        button.click();
        const ms = performance.now() - t0;
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        return { ms, rows: document.querySelectorAll('#choice-menu .choice-menu-item').length };
      }, id);
      layouts.push((await layoutCount(cdp)) - before);
      times.push(result.ms);
      rows = result.rows;
      await page.keyboard.press('Escape');
    }
    console.log(`${id}: ${rows} option rows; open ${median(times).toFixed(2)} ms median over ${rounds}; `
      + `layout passes from the click through the next frame: median ${median(layouts)}, max ${Math.max(...layouts)}`);
  }
  await context.close();
} finally {
  await harness.close();
}
