// The effect pictures in headless Chromium, as a player meets them: the engine's meter
// payloads arrive, effects are switched on from their rails, the next frames carry them
// running, and each picture shows its state and its words; a slot switched off dims its box
// to 30 % without moving its rail; a write of any parameter a picture is drawn from redraws
// that picture, and only it, and a knob drag on the room size redraws the cabinet's two.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, readyPayload } from '../support/fixture.mjs';
import { nextFrames, openPage, startHarness, waitInPage } from '../support/browser.mjs';

const FIXTURE = engineFixture();
const SHAPE_FORM = FIXTURE.fxMeters;
const IDS = SHAPE_FORM.ids;
const PARAMS = new Map(FIXTURE.params.map((p) => [p.id, p]));
const H = 18;
const S = 20;

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

// The engine's frame with slots switched on: {id: {out, aux}} (levels in dBFS on both
// channels, aux as the frame carries them).
function frameWith(slots) {
  const v = SHAPE_FORM.frame.slice();
  for (const [id, s] of Object.entries(slots)) {
    const at = H + S * IDS.indexOf(id);
    v[at + 1] = 0;
    if (s.out !== undefined) [v[at + 10], v[at + 11], v[at + 14], v[at + 15]] = [s.out, s.out, s.out, s.out];
    if (s.aux) [v[at + 17], v[at + 18], v[at + 19]] = s.aux;
  }
  return v;
}

// The console with the FX tab shown, every effect picture drawn once.
async function fxPage() {
  const opened = await openPage(harness, { viewport: { width: 1600, height: 1000 } });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  await opened.native.emitToPage('fxMeters', SHAPE_FORM);
  await opened.page.click('.page-tab[data-page="fx"]');
  await waitInPage(opened.page, async () => (await import('./app.js')).fxVizState().pending.length === 0);
  return opened;
}

const pictures = (page) => page.evaluate(async () => (await import('./app.js')).fxVizState());
const words = (page, kind) => page.evaluate((k) => {
  const host = document.querySelector(`.fx-viz[data-kind="${k}"]`);
  return { label: host.querySelector('canvas').getAttribute('aria-label'), title: host.title };
}, kind);

test('effects switched on from their rails: each picture takes its state and words from the frames that follow', async () => {
  const { page, native, errors } = await fxPage();
  let p = await pictures(page);
  assert.deepEqual(p.kinds.slice().sort(), ['amp', 'cab', 'cabroom', 'comp', 'eq', 'fat', 'fbsat', 'modfx', 'plate', 'stomp', 'tape', 'wah']);
  for (const kind of ['amp', 'cab', 'comp', 'tape']) assert.equal(p.states[kind], 'bypassed', `${kind}: the engine has it off`);
  assert.equal(p.states.fbsat, 'quiet', 'the feedback return is measured, silent');
  assert.equal((await words(page, 'amp')).label, 'Amp CLEAN: clean, -120.0 dB in');

  // The player switches the amplifier, the cabinet and the compressor on.
  const cursor = { count: 0 };
  await native.paramsSince(cursor);
  for (const id of ['amp_on', 'cab_on', 'comp_on']) {
    await page.locator(`button[data-param="${id}"]`).scrollIntoViewIfNeeded();
    await page.click(`button[data-param="${id}"]`);
  }
  assert.deepEqual(await native.paramsSince(cursor), [['amp_on', 1], ['cab_on', 1], ['comp_on', 1]]);

  // The engine's next frames carry them running: the amp clipping, the compressor squeezing.
  const running = frameWith({
    amp: { out: -6, aux: [-8, 0.12, 0.85] },
    cab: { out: -10, aux: [-14, -120, 0] },
    comp: { out: -12, aux: [-13, -9, 0] },
  });
  await native.emitToPage('fxMeters', { frame: running });
  await nextFrames(page);
  const before = p.draws;
  p = await pictures(page);
  assert.deepEqual([p.states.amp, p.states.cab, p.states.comp, p.states.tape], ['hot', 'live', 'hot', 'bypassed']);
  for (const kind of ['amp', 'cab', 'comp']) assert.equal(p.draws[kind], before[kind] + 1, `${kind} drawn once`);
  assert.equal(p.draws.tape, before.tape, 'a slot still off is not drawn again');
  assert.deepEqual([p.models.amp.clip, p.models.amp.rail, p.models.cab.drivers, p.models.comp.gr], [0.12, 0.85, 4, 13]);
  assert.deepEqual(await words(page, 'amp'), {
    label: 'Amp CLEAN: clipping 12% of the time, -8.0 dB in',
    title: 'CLEAN — drive 50%, -8.0 dB in, 12% clipped, rail 85%',
  });
  assert.equal((await words(page, 'comp')).title, 'VCA — 1.0:1 over 0.0 dB — 13.0 dB reduction, detector -9.0 dB');
  assert.equal((await words(page, 'cab')).title, '4X12 — 4x12, STOCK on Cap, close — low band -14.0 dB');

  // The amplifier switched off: its box dims to 30 % and its rail keeps its height.
  const railHeight = () => page.evaluate(() => document.querySelector('.fx-viz[data-kind="amp"]')
    .closest('.control-module').getBoundingClientRect().height);
  const height = await railHeight();
  const off = frameWith({ cab: { out: -10, aux: [-14, -120, 0] } });
  await native.emitToPage('fxMeters', { frame: off });
  await nextFrames(page);
  p = await pictures(page);
  assert.deepEqual([p.states.amp, p.states.cab], ['bypassed', 'live']);
  const opacity = await page.evaluate(() => getComputedStyle(document.querySelector('.fx-viz[data-kind="amp"]')).opacity);
  assert.equal(opacity, '0.3');
  assert.equal(await railHeight(), height);
  assert.deepEqual(errors, []);
});

// A value in the parameter's range other than the one it holds.
function otherValue(id, now) {
  const p = PARAMS.get(id);
  if (p.choices) return (Math.round(now) + 1) % p.choices.length;
  const v = p.min + 0.37 * (p.max - p.min);
  return Math.abs(v - now) > 1e-6 ? v : p.min + 0.61 * (p.max - p.min);
}

test('a write of any parameter a picture is drawn from redraws that picture at once, and no other', async () => {
  const { page, native, errors } = await fxPage();
  const byParam = await page.evaluate(async () => [...(await import('./app.js')).FX_VIZ_KIND_BY_PARAM]);
  assert.ok(byParam.length > 50);
  const values = await page.evaluate(async () => ({ ...(await import('./app.js')).state.values }));
  for (const [id, kinds] of byParam) {
    const before = (await pictures(page)).draws;
    await native.push('paramsChanged', { [id]: otherValue(id, values[id]) });
    await nextFrames(page);
    const p = await pictures(page);
    for (const kind of p.kinds) {
      assert.equal(p.draws[kind], before[kind] + (kinds.includes(kind) ? 1 : 0), `${id}: ${kind}`);
    }
  }
  assert.deepEqual(errors, []);
});

test('a knob drag on the room size redraws the cabinet\'s two pictures and no other', async () => {
  const { page, native, errors } = await fxPage();
  const dial = page.locator('.knob[data-param="cab_room_size"] .k-dial');
  await dial.scrollIntoViewIfNeeded();
  await nextFrames(page);
  const before = (await pictures(page)).draws;
  const box = await dial.boundingBox();
  const cursor = { count: 0 };
  await native.paramsSince(cursor);
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 30, { steps: 6 });
  await page.mouse.up();
  await nextFrames(page);
  const writes = await native.paramsSince(cursor);
  assert.ok(writes.length > 0 && writes.every(([id]) => id === 'cab_room_size'), JSON.stringify(writes));
  const p = await pictures(page);
  for (const kind of p.kinds) {
    if (kind === 'cab' || kind === 'cabroom') assert.ok(p.draws[kind] > before[kind], `${kind} redrawn`);
    else assert.equal(p.draws[kind], before[kind], `${kind} not redrawn`);
  }
  assert.ok(p.models.cabroom.size > 1, `the plan drawn at the new size: ${p.models.cabroom.size}`);
  assert.deepEqual(errors, []);
});
