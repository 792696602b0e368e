// The voice rails' pictures in headless Chromium: the boxes the style sheet gives them, the
// envelope's live dot from the engine's mod frame, which writes redraw which picture (the
// draws counted), the LFO's dot and colour; and the measured filter curves: the requests a
// knob turned by the player sends, the engine's replies drawn, the live slide, and a
// measurement kept across a console rebuild.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, readyPayload } from '../support/fixture.mjs';
import { openPage, startHarness } from '../support/browser.mjs';
import { filterCurveDbAt, filterCurveY } from '../../src/displays/filter_curve_model.js';

const FIXTURE = engineFixture();
const [REPLY1, REPLY2] = FIXTURE.filterResponses;
const WIDE = { width: 1360, height: 860 };
const S = 50;
const D = 216;
const ENV = 2 + S + 2 * D; // first envelope field of the mod frame
const CUTOFF = 0;

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage() {
  const opened = await openPage(harness, { viewport: WIDE });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  return opened;
}

function nextFrames(page) {
  return page.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(resolve));
  }));
}

// The fixture's mod frame with the given amounts, sources and envelope/LFO fields.
function modFrame({ amount = {}, sources = {}, tail = {} } = {}) {
  const flat = FIXTURE.modFrame.slice();
  for (const [d, v] of Object.entries(amount)) flat[2 + S + Number(d)] = v;
  for (const [s, v] of Object.entries(sources)) flat[2 + Number(s)] = v;
  for (const [i, v] of Object.entries(tail)) flat[ENV + Number(i)] = v;
  return flat;
}

const pictures = (page) => page.evaluate(async () => (await import('./app.js')).voicePictureState());
const envelopes = (page) => page.evaluate(async () => (await import('./app.js')).envelopeGeometry());
const filters = (page) => page.evaluate(async () => (await import('./app.js')).filterResponseState());
const draws = async (page) => {
  const p = await pictures(page);
  return Object.fromEntries(['envelope', 'wave', 'lfo'].map((k) => [k, p[k].map((x) => x.draws)]));
};
const requests = async (native) => (await native.events())
  .filter((e) => e.id === 'orvane' && e.payload.type === 'filterResponse').map((e) => e.payload.slot);

// Waits (generously) until `probe` returns a truthy value; returns it.
async function waitFor(probe, what, limitMs = 10000) {
  const until = Date.now() + limitMs;
  for (;;) {
    const got = await probe();
    if (got) return got;
    assert.ok(Date.now() < until, `waited in vain for ${what}`);
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function dragKnob(page, id, up) {
  const box = await page.locator(`.knob[data-param="${id}"] .k-dial`).boundingBox();
  const c = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x, c.y - up, { steps: 6 });
  await page.mouse.up();
}

test('the boxes: the wave picture 74 x 52 under its selector, the LFO row unwrapped, every picture drawn', async () => {
  const { page, context, errors } = await consolePage();
  await nextFrames(page);
  const boxes = await page.evaluate(() => {
    const rect = (el) => {
      const r = el.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height };
    };
    const pick = document.querySelector('.control-module--osc1 .wave-row__pick');
    const lfoRow = document.querySelector('.control-module--lfo1 .wave-row');
    return {
      wave: rect(pick.querySelector('.wave-curve')),
      select: rect(pick.querySelector('.ctl')),
      column: rect(pick),
      lfo: rect(document.querySelector('.control-module--lfo1 .wave-row__pick > .lfo-curve')),
      lfoWrap: getComputedStyle(lfoRow).flexWrap,
      lfoRowTops: [...lfoRow.children].map((c) => c.getBoundingClientRect().top),
      env: rect(document.querySelector('.control-module--env1 > .env-curve')),
      filter: rect(document.querySelector('.control-module--filter > .filter-curve')),
    };
  });
  assert.deepEqual([boxes.wave.w, boxes.wave.h], [74, 52]);
  assert.equal(boxes.wave.x, boxes.column.x, 'in the wave row\'s first column');
  assert.ok(boxes.wave.y >= boxes.select.y + boxes.select.h, 'under the wave selector');
  assert.deepEqual([boxes.lfo.w, boxes.lfo.h, boxes.lfoWrap], [74, 52, 'nowrap']);
  assert.equal(new Set(boxes.lfoRowTops).size, 1, 'the LFO row\'s two columns side by side');
  assert.equal(boxes.env.h, 42);
  assert.equal(boxes.filter.h, 40);
  const drawn = await pictures(page);
  assert.deepEqual(['envelope', 'wave', 'lfo'].map((k) => drawn[k].length), [3, 4, 3]);
  for (const k of ['envelope', 'wave', 'lfo']) assert.ok(drawn[k].every((p) => p.draws > 0 && p.width > 0), k);
  assert.deepEqual(drawn.wave.map((p) => p.label), [1, 2, 3, 4].map((n) => `Osc ${n} waveform: SAW`));
  assert.equal(drawn.wave[0].values[0], 1, 'the default saw starts at the top');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the envelope\'s dot follows the frame; each write redraws only its own picture; a hidden canvas is not drawn', async () => {
  const { page, native, context, errors } = await consolePage();
  await nextFrames(page);
  // The player picks SNAP on Env 1's personality.
  await page.click('.control-module--env1 .ctl[data-param="env_personality"] .seg-btn[data-index="1"]');
  await native.push('mod', modFrame({ tail: { 0: 3, 3: 0.5 } })); // Env 1 in its decay, halfway
  await nextFrames(page);
  let [env1, env2] = await envelopes(page);
  assert.equal(env1.label, 'Envelope 1: Snap shape; live stage decay');
  assert.equal(env1.stage, 'decay');
  // SNAP: 13 attack points, the hold point, then decay points at t = i/14: t = 0.5 is the 7th.
  assert.equal(env1.points.length, 43);
  assert.ok(Math.abs(env1.dot.x - env1.points[20][0]) < 1e-9 && Math.abs(env1.dot.y - env1.points[20][1]) < 1e-9,
    JSON.stringify([env1.dot, env1.points[20]]));
  assert.equal(env1.dot.r, 2.7);
  // Env 2 in the engine's frame: in its decay too, at its own progress, under ANALOG.
  assert.equal(env2.label, 'Envelope 2: Analog shape; live stage decay');
  assert.ok(env2.dot && Math.abs(env2.model.dot.x - (env2.model.segments.decay[0]
    + FIXTURE.modFrame[ENV + 4] * (env2.model.segments.decay[1] - env2.model.segments.decay[0]))) < 1e-6);

  // A frame whose voice is not sounding hides the dot.
  const silent = modFrame({ tail: { 0: 3, 3: 0.5 } });
  silent[1] = 0;
  await native.push('mod', silent);
  await nextFrames(page);
  [env1] = await envelopes(page);
  assert.equal(env1.dot, null);

  // Writes: each redraws only the picture that reads it; an unrelated id redraws none.
  const write = (id, value) => page.evaluate(async ([pid, v]) => {
    const app = await import('./app.js');
    app.setParam(app.defsById.get(pid), v);
  }, [id, value]);
  const rows = [
    ['lfo2_smooth', 0.6, { envelope: [0, 0, 0], wave: [0, 0, 0, 0], lfo: [0, 1, 0] }],
    ['osc2_pw', 0.3, { envelope: [0, 0, 0], wave: [0, 0, 0, 0], lfo: [0, 0, 0] }], // a plain saw shows no width
    ['osc2_wave', 3, { envelope: [0, 0, 0], wave: [0, 1, 0, 0], lfo: [0, 0, 0] }],
    ['osc2_pw', 0.7, { envelope: [0, 0, 0], wave: [0, 1, 0, 0], lfo: [0, 0, 0] }],
    ['macro1', 0.5, { envelope: [0, 0, 0], wave: [0, 0, 0, 0], lfo: [0, 0, 0] }],
    ['env3_s', 0.2, { envelope: [0, 0, 1], wave: [0, 0, 0, 0], lfo: [0, 0, 0] }],
  ];
  for (const [id, value, want] of rows) {
    const before = await draws(page);
    await write(id, value);
    const now = await draws(page);
    const diff = Object.fromEntries(Object.keys(now).map((k) => [k, now[k].map((c, i) => c - before[k][i])]));
    assert.deepEqual(diff, want, id);
  }
  // The player drags Env 1's Punch: Env 1 redraws, no other picture does.
  const before = await draws(page);
  await dragKnob(page, 'env_punch', 30);
  const now = await draws(page);
  assert.ok(now.envelope[0] > before.envelope[0]);
  assert.deepEqual([now.envelope.slice(1), now.wave, now.lfo], [before.envelope.slice(1), before.wave, before.lfo]);

  // A picture whose box is not laid out is not drawn, by a frame or by a write.
  await page.evaluate(() => {
    document.querySelector('.control-module--lfo1 .lfo-curve').style.display = 'none';
  });
  const hidden = await draws(page);
  await write('lfo_shape', 4);
  await native.push('mod', modFrame({ tail: { 6: 0.5 } }));
  await nextFrames(page);
  await page.evaluate(async () => (await import('./app.js')).applyModDisplay(true));
  assert.equal((await draws(page)).lfo[0], hidden.lfo[0]);
  assert.ok((await draws(page)).lfo[1] > hidden.lfo[1], 'the others still draw');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the LFO\'s dot sits at the frame\'s phase and its source\'s value held to -1..1, in the LFO colour', async () => {
  const { page, native, context, errors } = await consolePage();
  const LFO1 = 0;
  await native.push('mod', modFrame({ sources: { [LFO1]: 1.8 }, tail: { 6: 0.25 } }));
  await nextFrames(page);
  const lfo1 = (await pictures(page)).lfo[0];
  const { width: w, height: h } = lfo1;
  assert.ok(Math.abs(lfo1.dot.x - 0.25 * w) < 1e-9);
  assert.ok(Math.abs(lfo1.dot.y - (h / 2 - 0.38 * h)) < 1e-9, 'held to +1');
  const famLfo = await page.evaluate(() => getComputedStyle(document.documentElement).getPropertyValue('--fam-lfo').trim());
  assert.equal(lfo1.colour, famLfo);
  assert.equal(lfo1.label, 'LFO 1 shape: SINE, live');
  assert.ok(Math.abs(lfo1.values[24] - 1) < 1e-12, 'the sine\'s crest a quarter across');
  assert.deepEqual(errors, []);
  await context.close();
});

test('the filter curves: measuring until the engine answers, a knob turned asks again, the slide, a rebuild', async () => {
  const { page, native, context, errors } = await consolePage();
  // Built: both slots asked for within the first window, and shown as measuring meanwhile.
  const first = await filters(page);
  assert.deepEqual([first.slots[1].painted.badge, first.slots[1].painted.ys], ['measuring', null]);
  assert.equal(first.slots[1].title, 'Filter 1 response — measuring…');
  await waitFor(async () => (await requests(native)).length >= 2, 'the first two requests');
  assert.deepEqual((await requests(native)).sort(), [1, 2]);

  await native.emitToPage('filterResponse', REPLY1);
  await native.emitToPage('filterResponse', REPLY2);
  let state = await filters(page);
  assert.deepEqual([state.seq, state.rejects], [2, 0]);
  const slot1 = state.slots[1];
  assert.equal(slot1.dark, false);
  assert.equal(slot1.points, 128);
  assert.ok(slot1.painted.ys.length >= 65, 'the curve is drawn');
  assert.match(slot1.title, /^Filter 1 response, measured\. /);
  assert.equal(slot1.label, `Filter 1 response curve. ${slot1.title}`);

  // The player turns Cutoff 2: slot 2 alone is measured again.
  await dragKnob(page, 'cutoff2', 20);
  await waitFor(async () => (await requests(native)).length >= 3, 'a request after the drag');
  await page.waitForTimeout(300);
  assert.deepEqual((await requests(native)).slice(2).filter((s) => s !== 2), [], 'slot 1 was not asked');

  // With the cutoff at 1000 Hz and one octave of modulation the curve slides right by one
  // octave and every printed frequency doubles.
  await native.push('paramsChanged', { cutoff: 1000 });
  const printed = (await filters(page)).slots[1].readout;
  await native.push('mod', modFrame({ amount: { [CUTOFF]: 1 } }));
  await nextFrames(page);
  state = await filters(page);
  const slid = state.slots[1];
  assert.equal(slid.painted.shift, 1);
  assert.ok(Math.abs(slid.painted.shiftGrid - 1 / Math.log2(1000)) < 1e-12);
  const hz = (text) => [...text.matchAll(/([\d.]+)(k?)Hz/g)].map(([, n, k]) => Number(n) * (k ? 1000 : 1));
  const doubled = hz(printed.title).map((f) => 2 * f);
  hz(slid.readout.title).forEach((f, i) => assert.ok(Math.abs(f - doubled[i]) <= doubled[i] * 0.01, slid.readout.title));
  // The painted curve at t is the measured curve an octave to the left, held at the edge.
  const db = Float32Array.from(REPLY1.db);
  const ys = slid.painted.ys;
  const n = ys.length - 1;
  ys.forEach((y, k) => assert.ok(Math.abs(y - filterCurveY(filterCurveDbAt(db, k / n, slid.painted.shiftGrid))) < 1e-9, `point ${k}`));
  assert.equal(ys[0], filterCurveY(db[0]), 'slid past the left edge, the first points hold the edge value');

  await native.push('paramsChanged', { cutoff: 20000 });
  await native.push('mod', modFrame({ amount: { [CUTOFF]: 1.5 } }));
  await nextFrames(page);
  assert.equal((await filters(page)).slots[1].painted.shift, 0, 'at the top of its range the cutoff slides no further');

  // Refused replies are counted: slot 3, and an axis that starts at 0 (the curve is kept).
  await native.emitToPage('filterResponse', { ...REPLY1, slot: 3 });
  await native.emitToPage('filterResponse', { ...REPLY1, loHz: 0 });
  state = await filters(page);
  assert.deepEqual([state.rejects, state.slots[1].points, state.slots[1].dark], [2, 128, false]);

  // A rebuild keeps the measurements and asks again within the window.
  const asked = (await requests(native)).length;
  await page.evaluate(async () => (await import('./app.js')).buildSections());
  state = await filters(page);
  assert.equal(state.slots[1].dark, false);
  assert.ok(state.slots[1].painted.ys, 'the rebuilt picture draws the kept curve at once');
  await waitFor(async () => (await requests(native)).length >= asked + 2, 'the rebuilt pictures\' requests');
  assert.deepEqual(errors, []);
  await context.close();
});
