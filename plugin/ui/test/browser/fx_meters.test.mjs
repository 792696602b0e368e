// The effect meters and the effect pictures' machinery in headless Chromium: the engine's
// meter payload in its shape form and then frames alone, as the editor sends them, drive the
// rail meters (born hidden, hidden at once when a slot is switched off, dimmed while the
// chain sleeps), the saturation ring on the Saturation knob, and the pictures' queue, states
// and signal strips.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, readyPayload } from '../support/fixture.mjs';
import { nextFrames, openPage, startHarness } from '../support/browser.mjs';

const FIXTURE = engineFixture();
const SHAPE_FORM = FIXTURE.fxMeters;
const IDS = SHAPE_FORM.ids;
const WIDE = { width: 1360, height: 860 };
const H = 18;
const S = 20;

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// The engine's frame with changes: slots {id: {bypassed, in: [l, r], out: [l, r], pair}},
// the chain asleep or awake, the head's levels.
function frameWith({ slots = {}, sleeping = false, headIn, headOut } = {}) {
  const v = SHAPE_FORM.frame.slice();
  v[6] = sleeping ? 1 : 0;
  if (headIn !== undefined) v[8] = headIn;
  if (headOut !== undefined) v[9] = headOut;
  for (const [id, s] of Object.entries(slots)) {
    const at = H + S * IDS.indexOf(id);
    if (s.bypassed !== undefined) v[at + 1] = s.bypassed ? 1 : 0;
    if (s.pair !== undefined) v[at + 2] = s.pair ? 3 : 0;
    if (s.in) [v[at + 3], v[at + 4], v[at + 7], v[at + 8]] = [...s.in, ...s.in];
    if (s.out) [v[at + 10], v[at + 11], v[at + 14], v[at + 15]] = [...s.out, ...s.out];
  }
  return v;
}

async function consolePage() {
  const opened = await openPage(harness, { viewport: WIDE });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  return opened;
}

const meters = (page) => page.evaluate(async () => (await import('./app.js')).fxMeterState());
const pictures = (page) => page.evaluate(async () => (await import('./app.js')).fxVizState());
const percentOf = (db) => Number((Math.min(1, Math.max(0, (db + 60) / 84)) * 100).toFixed(2));

test('rail meters: born hidden, an active slot shows its levels, switched off it hides at once, asleep it dims', async () => {
  const { page, native, errors } = await consolePage();
  const born = await meters(page);
  const rails = ['wah', 'stomp', 'amp', 'cab', 'comp', 'eq', 'fat', 'modfx', 'tape', 'plate'];
  assert.deepEqual(Object.keys(born.rails).sort(), rails.slice().sort());
  assert.ok(Object.values(born.rails).every((r) => r.bypassed && !r.visible), 'every meter is born hidden');
  const boxHeight = await page.evaluate(() => document.querySelector('.control-module--tape .fx-meter').getBoundingClientRect().height);
  assert.ok(boxHeight > 0, 'a hidden meter keeps its box');

  await native.emitToPage('fxMeters', SHAPE_FORM);
  let s = await meters(page);
  assert.deepEqual([s.seq, s.rejects, s.slots], [1, 0, 11]);
  assert.match(s.rails.tape.title, /^Tape, chain position 10 \(bypassed\)\nin {3}-8\.5 dBFS {2}hold -\d+\.\d dBFS\nout {2}-8\.5 dBFS {2}hold -\d+\.\d dBFS$/);

  await native.emitToPage('fxMeters', {
    frame: frameWith({ slots: { tape: { bypassed: false, in: [-12, -12], out: [-6, -7.5], pair: true }, stomp: { bypassed: false } } }),
  });
  s = await meters(page);
  assert.equal(s.seq, 2);
  assert.deepEqual(s.rails.tape.in, { fill: percentOf(-12), hold: percentOf(-12), over: false });
  assert.deepEqual(s.rails.tape.out, { fill: percentOf(-6), hold: percentOf(-6), over: false });
  assert.deepEqual([s.rails.tape.visible, s.rails.tape.idle, s.rails.tape.opacity], [true, false, 1]);
  assert.equal(s.rails.tape.title,
    'Tape, chain position 10\nin   -12.0 dBFS  hold -12.0 dBFS\nout  -6.0 dBFS / -7.5 dBFS  hold -6.0 dBFS');
  assert.equal(s.rails.amp.visible, false, 'a slot still switched off stays hidden');

  await native.emitToPage('fxMeters', {
    frame: frameWith({ slots: { tape: { bypassed: true, in: [-3, -3], out: [-3, -3] }, stomp: { bypassed: false } } }),
  });
  s = await meters(page);
  assert.deepEqual([s.rails.tape.visible, s.rails.tape.in.fill, s.rails.tape.out.hold], [false, 0, 0], 'painted at the floor and hidden');
  assert.equal(await page.evaluate(() => document.querySelector('.control-module--tape .fx-meter').getBoundingClientRect().height), boxHeight);

  await native.emitToPage('fxMeters', { frame: frameWith({ sleeping: true, slots: { stomp: { bypassed: false } } }) });
  s = await meters(page);
  assert.deepEqual([s.sleeping, s.rails.stomp.idle, s.rails.stomp.opacity], [true, true, 0.35]);
  assert.match(s.rails.stomp.title, / — chain idle\n/);

  // A frame one value short is refused and counted; the meters keep the last frame.
  const before = s;
  await native.emitToPage('fxMeters', { frame: SHAPE_FORM.frame.slice(0, 1197) });
  s = await meters(page);
  assert.deepEqual([s.seq, s.rejects], [before.seq, 1]);
  assert.deepEqual(s.rails, before.rails);
  assert.deepEqual(errors, []);
});

test('the saturation ring: measured drive at full Saturation fills 62 % of the heat arc; asleep only its track shows', async () => {
  const { page, native, errors } = await consolePage();
  await native.push('paramsChanged', { character_warmth: 1 });
  const ring = () => page.evaluate(() => {
    const knob = document.querySelector('.knob[data-param="character_warmth"]');
    const d = (cls) => knob.querySelector(`.${cls}`).getAttribute('d');
    const order = [...knob.querySelector('.k-dial').children].map((c) => c.getAttribute('class'));
    return {
      sat: knob.classList.contains('knob--sat'),
      modRingR: knob.modRingR,
      model: knob.satRing,
      track: d('sat-track'),
      level: d('sat-level'),
      fill: d('sat-fill'),
      trackFirst: order.indexOf('sat-fill') < order.indexOf('k-track'),
    };
  });
  let r = await ring();
  assert.deepEqual([r.sat, r.modRingR, r.trackFirst], [true, 38, true]);
  assert.match(r.track, /^M /);
  assert.deepEqual([r.level, r.fill, r.model.live], ['', '', false], 'no frame yet: only the track');

  await native.emitToPage('fxMeters', { ...SHAPE_FORM, frame: frameWith({ headIn: 0.77, headOut: -2.96 }) });
  r = await ring();
  assert.ok(r.model.live);
  assert.ok(Math.abs(r.model.heat - 3.73 / 6) < 1e-6, `heat ${r.model.heat}`);
  assert.match(r.fill, /^M .* A 35\.00 35\.00 /);
  assert.match(r.level, /^M /);

  await native.emitToPage('fxMeters', { frame: frameWith({ headIn: 0.77, headOut: -2.96, sleeping: true }) });
  r = await ring();
  assert.deepEqual([r.level, r.fill, r.model.live], ['', '', false]);
  assert.match(r.track, /^M /);
  assert.deepEqual(errors, []);
});

// The signal strip's pixels of a picture: the colour at 20 % and at 95 % of its width.
function stripPixels(page, kind) {
  return page.evaluate((k) => {
    const canvas = document.querySelector(`.fx-viz[data-kind="${k}"] canvas`);
    const g = canvas.getContext('2d');
    const dpr = canvas.width / canvas.clientWidth;
    const y = Math.floor(canvas.height - 2.5 * dpr);
    const at = (f) => Array.from(g.getImageData(Math.floor(canvas.width * f), y, 1, 1).data);
    return { fill: at(0.2), end: at(0.95) };
  }, kind);
}

// How many pixels above the strip are painted in the effects' blue (the output waveform
// behind the picture and the live picture's own shape; an asleep picture is drawn in the
// line and muted greys).
function innerInk(page, kind) {
  return page.evaluate((k) => {
    const canvas = document.querySelector(`.fx-viz[data-kind="${k}"] canvas`);
    const dpr = canvas.width / canvas.clientWidth;
    const rows = Math.floor(canvas.height - 7 * dpr);
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, rows).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i + 3] > 0 && data[i + 2] - data[i] > 80) n += 1;
    return n;
  }, kind);
}

test('pictures: drawn once for several frames, a quiet one only on a 1 dB step, far ones when scrolled near, strips by state', async () => {
  const { page, native, errors } = await consolePage();
  const first = await pictures(page);
  assert.deepEqual(first.kinds.slice().sort(), [
    'amp', 'cab', 'cabroom', 'comp', 'eq', 'fat', 'fbsat', 'modfx', 'plate', 'stomp', 'tape', 'wah',
  ]);
  // The effects lie far below the top of the pane: their pictures wait until scrolled near.
  assert.ok(first.pending.includes('tape'), 'the tape picture waits off screen');
  await page.evaluate(() => document.querySelector('.fx-viz[data-kind="tape"]').scrollIntoView({ block: 'center' }));
  await nextFrames(page);
  let p = await pictures(page);
  assert.ok(!p.pending.includes('tape'), 'drawn once scrolled near');
  assert.equal(p.states.tape, 'unmeasured');
  const drawsBefore = p.draws.tape;

  // Three frames between two paints draw once.
  const live = frameWith({ slots: { tape: { bypassed: false, out: [-10, -10] } } });
  await page.evaluate(({ shape, frame }) => {
    window.orvaneFromHost.fxMeters(shape);
    window.orvaneFromHost.fxMeters({ frame });
    window.orvaneFromHost.fxMeters({ frame });
  }, { shape: SHAPE_FORM, frame: live });
  await nextFrames(page);
  p = await pictures(page);
  assert.equal(p.draws.tape, drawsBefore + 1);
  assert.equal(p.states.tape, 'live');
  assert.equal(p.models.tape.outDb, -10);
  let px = await stripPixels(page, 'tape');
  assert.ok(px.fill[1] > 150 && px.fill[3] === 255, `a live strip is filled in the signal colour: ${px.fill}`);
  assert.ok(await innerInk(page, 'tape') > 100, 'live: the output waveform behind the picture');
  assert.ok(px.end[3] < 255, 'beyond the level only the groove');

  // Asleep: drawn when it falls asleep, then only when the output moves a whole dB.
  const asleep = (db) => frameWith({ sleeping: true, slots: { tape: { bypassed: false, out: [db, db] } } });
  await native.emitToPage('fxMeters', { frame: asleep(-20) });
  await nextFrames(page);
  p = await pictures(page);
  const asleepDraws = p.draws.tape;
  assert.equal(p.states.tape, 'asleep');
  px = await stripPixels(page, 'tape');
  assert.ok(px.fill[3] > 0 && px.fill[1] < 150, `asleep: an empty groove, ${px.fill}`);
  assert.equal(await innerInk(page, 'tape'), 0, 'asleep: no backdrop');
  await native.emitToPage('fxMeters', { frame: asleep(-20.3) });
  await nextFrames(page);
  assert.equal((await pictures(page)).draws.tape, asleepDraws, 'the same 1 dB bucket: not repainted');
  await native.emitToPage('fxMeters', { frame: asleep(-22) });
  await nextFrames(page);
  assert.equal((await pictures(page)).draws.tape, asleepDraws + 1);

  // Switched off: the picture says so and drops its strip.
  await native.emitToPage('fxMeters', { frame: frameWith({ slots: { tape: { bypassed: true } } }) });
  await nextFrames(page);
  p = await pictures(page);
  assert.equal(p.states.tape, 'bypassed');
  px = await stripPixels(page, 'tape');
  assert.deepEqual([px.fill[3], px.end[3]], [0, 0], 'bypassed: no strip');
  assert.deepEqual(errors, []);
});

test('a write of the room size redraws the cabinet\'s two pictures and no other', async () => {
  const { page, native, errors } = await consolePage();
  await page.evaluate(() => document.querySelector('.fx-viz[data-kind="cab"]').scrollIntoView({ block: 'center' }));
  await nextFrames(page);
  await nextFrames(page);
  const before = await pictures(page);
  assert.ok(!before.pending.includes('cab') && !before.pending.includes('cabroom'));
  await native.push('paramsChanged', { cab_room_size: 0.8 });
  await nextFrames(page);
  const after = await pictures(page);
  for (const kind of before.kinds) {
    const more = ['cab', 'cabroom'].includes(kind) ? 1 : 0;
    if (after.pending.includes(kind)) continue;
    assert.equal(after.draws[kind] || 0, (before.draws[kind] || 0) + more, kind);
  }
  assert.deepEqual(errors, []);
});
