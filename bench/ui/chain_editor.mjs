// The effects chain editor in headless Chromium: the median time of re-rendering the chip
// row (a position written), of repainting the chips in place (a bus written), and of one
// pointer move that carries a held chip to a new place (the move, the row's repaint and
// the layout it forces), each measured many times. Prints the medians and the document
// mutations each caused.
//
// Run: node bench/ui/chain_editor.mjs [rounds]   (after tools/setup-ui.sh)

import { readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';

const rounds = Number(process.argv[2]) || 200;

const harness = await startHarness();
try {
  const { context, page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  await native.offerReady(readyPayload());
  const figures = await page.evaluate(async (n) => {
    const app = await import('./app.js');
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const watch = new MutationObserver(() => {});
    watch.observe(document.body, { subtree: true, childList: true, attributes: true, characterData: true });
    const measure = (fn) => {
      const times = [];
      const mutations = [];
      for (let i = 0; i < n; i += 1) {
        watch.takeRecords();
        const t0 = performance.now();
        fn(i);
        document.body.getBoundingClientRect();
        times.push(performance.now() - t0);
        mutations.push(watch.takeRecords().length);
      }
      return { ms: median(times), mutations: median(mutations) };
    };
    const render = measure(() => app.renderChainEditor());
    const repaint = measure((i) => {
      app.state.values.amp_fx_bus = i % 2;
      app.repaintChainState();
    });
    // One chip held, carried between the row's two ends.
    const chip = () => document.querySelector('.chain-row > .chain-chip[data-chain-id="amp_pos"]');
    const first = document.querySelector('.chain-row > .chain-chip').getBoundingClientRect();
    const last = document.querySelector('.chain-row > .chain-chip:last-child').getBoundingClientRect();
    const y = first.top + first.height / 2;
    const at = (type, x, buttons) => new PointerEvent(type, {
      bubbles: true, cancelable: true, pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons, clientX: x, clientY: y,
    });
    const a = chip().getBoundingClientRect();
    chip().dispatchEvent(at('pointerdown', a.left + a.width / 2, 1));
    const move = measure((i) => window.dispatchEvent(at('pointermove', i % 2 ? first.left + 1 : last.right + 4, 1)));
    window.dispatchEvent(at('pointerup', last.right + 4, 0));
    watch.disconnect();
    return { render, repaint, move };
  }, rounds);
  for (const [name, f] of Object.entries({
    'row re-rendered (a position written)': figures.render,
    'chips repainted in place (a bus written)': figures.repaint,
    'held chip carried to the other end (one pointer move)': figures.move,
  })) {
    console.log(`${name}: ${f.ms.toFixed(3)} ms median over ${rounds}, ${f.mutations} mutations`);
  }
  await context.close();
} finally {
  await harness.close();
}
