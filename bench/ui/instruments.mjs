// The instruments in headless Chromium on the whole Voice page in a 1360 x 860 window:
// - one analysis frame: the engine's analysis push decoded, then the animation frame that draws
//   it (the output meter with the oscilloscope, and again with the spectrum on show);
// - one effect meter frame: the engine's frame (every one of the ten effect slots switched on,
//   levels moving) decoded and painted on the ten rails' meters and the saturation ring, and
//   the effect pictures' machinery drawing the pictures that frame queued.
// Prints the median and the 99th percentile of each step's script time over the rounds, and
// the same with the style and layout the step causes flushed at its end.
//
// Run: node bench/ui/instruments.mjs [rounds]   (after tools/setup-ui.sh)

import { engineFixture, readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';

const rounds = Number(process.argv[2]) || 300;
const FIXTURE = engineFixture();

function percentile(xs, p) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * p))];
}
const line = (name, xs) => `${name}: median ${percentile(xs, 0.5).toFixed(3)} ms, p99 ${percentile(xs, 0.99).toFixed(3)} ms`;

const harness = await startHarness();
try {
  const { page, native } = await openPage(harness, { viewport: { width: 1360, height: 860 } });
  if (!(await native.offerReady(readyPayload()))) throw new Error('the page did not take the ready payload');
  await native.emitToPage('fxMeters', FIXTURE.fxMeters);
  const result = await page.evaluate(async ({ n, analysis, meterFrame }) => {
    const app = await import('./app.js');
    const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
    const timed = async (view) => {
      app.setScopeView(view);
      const script = [];
      const flushed = [];
      for (let i = 0; i < n; i += 1) {
        // A new window each round (the drawers redraw once per new frame whatever it holds).
        const frame = { ...analysis, prePeak: [0.2 + 0.001 * (i % 50), 0.2] };
        await nextFrame();
        const t0 = performance.now();
        window.orvaneFromHost.analysis(frame);
        app.runHinge('animationFrame');
        const t1 = performance.now();
        void document.body.offsetHeight;
        const t2 = performance.now();
        script.push(t1 - t0);
        flushed.push(t2 - t0);
      }
      return { script, flushed };
    };
    const scope = await timed('scope');
    const spectrum = await timed('spectrum');

    // Every slot on, the levels moving each round.
    const H = 18;
    const S = 20;
    const meters = { script: [], flushed: [] };
    const pictures = { script: [], flushed: [], drawn: 0 };
    document.querySelector('.fx-viz[data-kind="tape"]').scrollIntoView({ block: 'center' });
    for (let i = 0; i < n; i += 1) {
      const v = meterFrame.slice();
      v[6] = 0;
      for (let s = 0; s < 11; s += 1) {
        const at = H + S * s;
        v[at + 1] = 0;
        for (const k of [3, 4, 10, 11]) v[at + k] = -30 + 20 * Math.sin(i * 0.1 + s + k);
      }
      await nextFrame();
      const t0 = performance.now();
      window.orvaneFromHost.fxMeters({ frame: v });
      const t1 = performance.now();
      void document.body.offsetHeight;
      const t2 = performance.now();
      meters.script.push(t1 - t0);
      meters.flushed.push(t2 - t0);
      const t3 = performance.now();
      pictures.drawn += app.fxVizDrain();
      const t4 = performance.now();
      void document.body.offsetHeight;
      const t5 = performance.now();
      pictures.script.push(t4 - t3);
      pictures.flushed.push(t5 - t3);
    }
    return { scope, spectrum, meters, pictures, rails: Object.keys(app.fxMeterState().rails).length };
  }, { n: rounds, analysis: FIXTURE.analysis, meterFrame: FIXTURE.fxMeters.frame });
  console.log(`instruments, ${rounds} rounds each`);
  console.log(line('analysis frame, meter and scope', result.scope.script));
  console.log(line('  with style and layout flushed', result.scope.flushed));
  console.log(line('analysis frame, meter and spectrum', result.spectrum.script));
  console.log(line('  with style and layout flushed', result.spectrum.flushed));
  console.log(line(`meter frame, decoded and painted on ${result.rails} rails`, result.meters.script));
  console.log(line('  with style and layout flushed', result.meters.flushed));
  console.log(line(`effect pictures drawn (${(result.pictures.drawn / rounds).toFixed(1)} a frame)`, result.pictures.script));
  console.log(line('  with style and layout flushed', result.pictures.flushed));
} finally {
  await harness.close();
}
