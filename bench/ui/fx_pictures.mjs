// The effect pictures in headless Chromium, on the FX tab of a 1600 x 1000 window with every
// effect slot switched on and running (the engine's meter payload, levels and aux values
// set so every picture draws its moving parts):
// - each of the twelve pictures painted once at its box's size (its model, its canvas, the
//   backdrop and the strip), timed per kind over batches of 20 paints (the page's clock ticks
//   in 0.1 ms);
// - one display frame while a knob drag on "cab_room_shape" moves through the five rooms:
//   the knob's write (the parameter seam, which queues the room plan) and the animation
//   frame that repaints it, the reflections of each room cached per room and microphone.
// Prints the median, the fastest and the slowest of the rounds. The drag's slowest frame is
// one that meets a room whose reflections are not cached yet.
//
// Run: node bench/ui/fx_pictures.mjs [rounds]   (after tools/setup-ui.sh)

import { engineFixture, readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 200;
const FIXTURE = engineFixture();
const SHAPE_FORM = FIXTURE.fxMeters;

// Every slot on with a level and aux values each picture draws from.
function runningFrame() {
  const v = SHAPE_FORM.frame.slice();
  v[6] = 0;
  const aux = {
    stomp: [-12, 0.2, 4], amp: [-8, 0.05, 0.9], cab: [-14, -6, 0], comp: [-9, -6, 0], eq: [-20, -18, -16],
    wah: [0.3, 900, 3], fat: [-2, -3, 1], ensemble: [0.3, -20, 8], tape: [352, -20, 0.3], plate: [-20, -26, -30],
    modulation: [0.3, -20, 6],
  };
  SHAPE_FORM.ids.forEach((id, s) => {
    const at = 18 + 20 * s;
    v[at + 1] = 0;
    for (const k of [3, 4, 7, 8, 10, 11, 14, 15]) v[at + k] = -12;
    for (const k of [5, 6, 12, 13]) v[at + k] = -20;
    [v[at + 17], v[at + 18], v[at + 19]] = aux[id];
  });
  for (let i = 1006; i < 1038; i += 1) v[i] = -40 + 10 * Math.sin(i);
  v[15] = -6;
  v[16] = -8;
  return v;
}

const harness = await startHarness();
try {
  const { page, native } = await openPage(harness, { viewport: { width: 1600, height: 1000 } });
  if (!(await native.offerReady(readyPayload()))) throw new Error('the page did not take the ready payload');
  await native.emitToPage('fxMeters', { ...SHAPE_FORM, frame: runningFrame() });
  await page.click('.page-tab[data-page="fx"]');
  await page.waitForFunction(async () => (await import('./app.js')).fxVizState().pending.length === 0);
  await native.push('paramsChanged', { feedback: 0.5, feedback_sat: 2 });

  const result = await page.evaluate(async ({ n, BATCH }) => {
    const app = await import('./app.js');
    const nextFrame = () => new Promise((r) => requestAnimationFrame(r));
    const palette = app.fxVizPalette();
    const kinds = app.fxVizState().kinds;
    const perKind = {};
    for (const kind of kinds) {
      const canvas = document.querySelector(`.fx-viz[data-kind="${kind}"] canvas`);
      const times = [];
      // The page's clock ticks in 0.1 ms: each sample is a batch of paints.
      for (let i = 0; i < n; i += 1) {
        const t0 = performance.now();
        for (let b = 0; b < BATCH; b += 1) app.drawFxViz(kind, palette);
        times.push((performance.now() - t0) / BATCH);
      }
      perKind[kind] = { times, box: `${canvas.clientWidth} x ${canvas.clientHeight}`, state: app.fxVizState().states[kind] };
    }

    // The room-shape knob dragged from 0 to 1 and back, one write per display frame.
    const d = app.defsById.get('cab_room_shape');
    const frame = [];
    const write = [];
    const before = app.fxVizState().draws.cabroom;
    for (let i = 0; i < n; i += 1) {
      await nextFrame();
      const t = (i % 100) / 99;
      const t0 = performance.now();
      app.setParam(d, i % 200 < 100 ? t : 1 - t);
      const t1 = performance.now();
      app.runHinge('animationFrame');
      const t2 = performance.now();
      write.push(t1 - t0);
      frame.push(t2 - t1);
    }
    return { perKind, frame, write, roomDraws: app.fxVizState().draws.cabroom - before };
  }, { n: rounds, BATCH: 20 });

  console.log(`effect pictures, ${rounds} rounds each`);
  for (const [kind, r] of Object.entries(result.perKind)) {
    console.log(`${kind.padEnd(8)} (${r.box} px, ${r.state}): ${summary(r.times, 3)}`);
  }
  console.log(`knob drag on cab_room_shape, the write: ${summary(result.write, 3)}`);
  console.log(`  the display frame that repaints the room plan (${result.roomDraws} paints): ${summary(result.frame, 3)}`);
} finally {
  await harness.close();
}
