// The reverb console and the mapping generator in headless Chromium, 1600 x 1000:
// - the six reverb pictures, each drawn once at its box's size (model, canvas, words), timed
//   per kind over batches of 20 draws (the page's clock ticks in 0.1 ms), with the reverb on
//   and a meter history of 120 frames behind the timeline;
// - the motion picture drawn on each of a run of animation frames, as the display loop draws
//   it while the reverb's modulation moves it;
// - a fast full-width stroke over the mapping generator's 128 steps: one press at the first
//   step and one move to the last (the writes in between interpolated), as the surface's own
//   pointer handlers take it: the "setParam" messages sent, the undo steps it made, the time
//   the handlers take for the move, and the time one paint of the 128 bars takes.
// Prints the median, the fastest and the slowest of the rounds.
//
// Run: node bench/ui/reverb_console.mjs [rounds]   (after tools/setup-ui.sh)

import { engineFixture, readyPayload } from '../../plugin/ui/test/support/fixture.mjs';
import { nextFrames, openPage, startHarness } from '../../plugin/ui/test/support/browser.mjs';
import { summary } from './timing.mjs';

const rounds = Number(process.argv[2]) || 100;
const FIXTURE = engineFixture();
const SHAPE_FORM = FIXTURE.fxMeters;

// The reverb on, its input and output at -12 / -18 dBFS.
function reverbFrame(i) {
  const v = SHAPE_FORM.frame.slice();
  v[6] = 0;
  const at = 18 + 20 * SHAPE_FORM.ids.indexOf('plate');
  v[at + 1] = 0;
  for (const k of [3, 4, 7, 8]) v[at + k] = -12 - (i % 12);
  for (const k of [10, 11, 14, 15]) v[at + k] = -18 - (i % 7);
  return v;
}

const harness = await startHarness();
try {
  const { page, native } = await openPage(harness, { viewport: { width: 1600, height: 1000 } });
  if (!(await native.offerReady(readyPayload()))) throw new Error('the page did not take the ready payload');
  await native.emitToPage('fxMeters', { ...SHAPE_FORM, frame: reverbFrame(0) });
  for (let i = 1; i < 120; i += 1) await native.emitToPage('fxMeters', { frame: reverbFrame(i) });
  await native.push('paramsChanged', {
    plate_on: 1, plate_velm_shimmer: 0.5, plate_velm_shim_pitch2: -5, plate_velm_shape: 0.5, plate_velm_mod_depth: 0.6,
  });
  await page.click('.page-tab[data-page="fx"]');
  await page.locator('[data-rail="plate"] .calderine-deck').scrollIntoViewIfNeeded();
  await nextFrames(page);

  const pictures = await page.evaluate(async ({ n, BATCH }) => {
    const app = await import('./app.js');
    const nextFrame = () => new Promise((r) => { requestAnimationFrame(r); });
    const perKind = {};
    for (const kind of app.velmVizState().kinds) {
      const times = [];
      for (let r = 0; r < n; r += 1) {
        await nextFrame();
        const t0 = performance.now();
        for (let b = 0; b < BATCH; b += 1) app.drawVelmViz(kind);
        times.push((performance.now() - t0) / BATCH);
      }
      perKind[kind] = times;
    }
    // The motion picture as the display loop draws it, once per animation frame.
    const motion = [];
    for (let r = 0; r < n; r += 1) {
      await nextFrame();
      const t0 = performance.now();
      app.drawVelmViz('motion');
      motion.push(performance.now() - t0);
    }
    return { perKind, motion, draws: app.velmVizState().draws };
  }, { n: Math.max(10, Math.round(rounds / 5)), BATCH: 20 });
  for (const [kind, times] of Object.entries(pictures.perKind)) {
    console.log(`reverb picture "${kind}" drawn once: ${summary(times, 3)}`);
  }
  console.log(`motion picture on one animation frame: ${summary(pictures.motion, 3)}`);

  await page.click('.page-tab[data-page="arp"]');
  await page.locator('canvas.map-editor').scrollIntoViewIfNeeded();
  await native.push('paramsChanged', { map_steps: 128 });
  await nextFrames(page);
  const stroke = await page.evaluate(async (n) => {
    const app = await import('./app.js');
    const canvas = document.querySelector('canvas.map-editor');
    const r = canvas.getBoundingClientRect();
    const at = (type, x, y, buttons) => new PointerEvent(type, {
      bubbles: true, cancelable: true, pointerId: 1, pointerType: 'mouse', isPrimary: true, button: 0, buttons,
      clientX: x, clientY: y,
    });
    const sent = () => window.__orvaneEvents.filter((e) => e.payload.type === 'setParam').length;
    const x0 = r.left + 1;
    const x1 = r.right - 1;
    const run = (y) => {
      canvas.dispatchEvent(at('pointerdown', x0, y, 1));
      const t0 = performance.now();
      canvas.dispatchEvent(at('pointermove', x1, y, 1));
      const t1 = performance.now();
      canvas.dispatchEvent(at('pointerup', x1, y, 0));
      return t1 - t0;
    };
    // The first stroke: what it sends and the undo steps it makes.
    const depth = app.undoModel().undoDepth;
    const before = sent();
    run(r.top + r.height * 0.2);
    const messages = sent() - before;
    const undoSteps = app.undoModel().undoDepth - depth;
    // Strokes alternately high and low, so every step changes every time.
    const moves = [];
    const paints = [];
    for (let i = 0; i < n; i += 1) {
      moves.push(run(r.top + r.height * (i % 2 === 0 ? 0.8 : 0.2)));
      const t0 = performance.now();
      app.drawMapEditor();
      paints.push(performance.now() - t0);
    }
    return { messages, undoSteps, moves, paints, steps: app.mapEditorState().steps };
  }, rounds);
  console.log(`stroke across ${stroke.steps} steps in one move: ${stroke.messages} "setParam" messages, `
    + `${stroke.undoSteps} undo step; the move's handlers ${summary(stroke.moves, 3)}`);
  console.log(`one paint of the surface's ${stroke.steps} bars: ${summary(stroke.paints, 3)}`);
} finally {
  await harness.close();
}
