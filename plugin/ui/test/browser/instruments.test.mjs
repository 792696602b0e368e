// The instruments in headless Chromium, driven as the editor drives them: the fixture's ready
// payload, the engine's own analysis push, and the player's clicks on SCOPE, SPEC, CLIP and
// the time base. The master meter shows the pushed output and latches CLIP; the panel switches
// views and tells the native side; each drawer draws once per new frame and never while the
// page is hidden; a rebuilt console paints the meter at once and takes the canvases along.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, readyPayload } from '../support/fixture.mjs';
import { nextFrames, openPage, startHarness } from '../support/browser.mjs';

const FIXTURE = engineFixture();
const ANALYSIS = FIXTURE.analysis;
const WIDE = { width: 1360, height: 860 };

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage(options = {}) {
  const opened = await openPage(harness, { viewport: WIDE, ...options });
  assert.equal(await opened.native.offerReady(readyPayload()), true);
  return opened;
}

// What the instruments show, read back through the page's own functions.
function shown(page) {
  return page.evaluate(async () => {
    const app = await import('./app.js');
    const hidden = (id) => document.getElementById(id).hidden;
    return {
      meter: app.meterGeometry(),
      scope: app.scopeDrawState(),
      spectrum: app.spectrumDrawState(),
      caption: document.getElementById('scope-caption').textContent,
      hidden: {
        scope: hidden('scope'), spectrum: hidden('spectrum'), zoom: hidden('scope-zoom'), scale: hidden('scope-scale'),
      },
      voices: document.getElementById('voice-count').textContent,
      hostInPanel: Boolean(document.getElementById('scope-host').closest('.control-module--scope')),
      buttons: [...document.querySelectorAll('.control-module--scope .seg-btn')].map((b) => [b.textContent, b.getAttribute('aria-pressed')]),
    };
  });
}

async function analysisViews(native) {
  return (await native.events()).filter((e) => e.payload.type === 'analysisView').map((e) => e.payload);
}

const peakOf = (samples) => samples.reduce((m, x) => Math.max(m, Math.abs(x)), 0);
const percentOf = (peak) => Number((Math.min(1, Math.max(0, (20 * Math.log10(peak) + 60) / 84)) * 100).toFixed(2));

test('the engine\'s analysis push moves the master meter, draws the scope once and counts the voices', async () => {
  const { page, native, errors } = await consolePage();
  await nextFrames(page);
  const idle = await shown(page);
  assert.ok(idle.hostInPanel, 'the canvases moved into the panel');
  assert.deepEqual(idle.meter.rows, [], 'no output yet: no rows');
  assert.equal(idle.voices, '0 voices');
  assert.deepEqual(idle.buttons, [['SCOPE', 'true'], ['SPEC', 'false']]);
  assert.equal(idle.caption, 'Master · scope');

  await native.push('analysis', ANALYSIS);
  await nextFrames(page);
  const one = await shown(page);
  assert.deepEqual(one.meter.rows.map((r) => r.name), ['L', 'R']);
  assert.deepEqual(one.meter.rows.map((r) => r.fill), ANALYSIS.scope.map((ch) => percentOf(peakOf(ch))));
  assert.ok(one.meter.rows.every((r) => r.fill > 0 && r.hold === r.fill && r.title === 'Output level'));
  assert.equal(one.voices, '1 voice');
  // 20 ms at the pushed 44.1 kHz, from the trigger.
  assert.equal(one.scope.span, Math.round(0.02 * ANALYSIS.sampleRate));
  assert.equal(one.scope.channels, 2);
  assert.equal(one.scope.draws, idle.scope.draws + 1, 'one drawing for one frame');
  // The automatic scale puts the drawn peak at 92 % of the half height.
  const half = one.scope.height / 2;
  const reach = Math.max(half - one.scope.top, one.scope.bottom - half) / half;
  assert.ok(Math.abs(reach - 0.92) < 0.02, `trace reaches ${reach}`);
  await nextFrames(page);
  const still = await shown(page);
  assert.deepEqual([still.scope.draws, still.meter.draws], [one.scope.draws, one.meter.draws], 'nothing new, nothing drawn');

  await native.push('analysis', { ...ANALYSIS, voices: 2, sampleRate: 96000 });
  await nextFrames(page);
  const fast = await shown(page);
  assert.equal(fast.voices, '2 voices');
  assert.equal(fast.scope.span, 1920, '20 ms at 96 kHz');

  // A hidden page draws nothing, and catches up once shown.
  await page.evaluate(() => Object.defineProperty(document, 'hidden', { value: true, configurable: true }));
  await native.push('analysis', ANALYSIS);
  await nextFrames(page);
  const hidden = await shown(page);
  assert.deepEqual([hidden.scope.draws, hidden.meter.draws], [fast.scope.draws, fast.meter.draws]);
  await page.evaluate(() => delete document.hidden);
  await nextFrames(page);
  const back = await shown(page);
  assert.deepEqual([back.scope.draws, back.meter.draws], [fast.scope.draws + 1, fast.meter.draws + 1]);
  assert.deepEqual(errors, []);
});

test('SPEC shows the spectrum and tells the native side; the meter keeps moving; SCOPE and the time base switch back', async () => {
  const { page, native, errors } = await consolePage();
  await native.push('analysis', ANALYSIS);
  await nextFrames(page);
  const before = await shown(page);
  assert.deepEqual(await analysisViews(native), [{ type: 'analysisView', view: 'scope', windowMs: 20 }]);

  await page.click('.control-module--scope .seg-btn[aria-label="Show spectrum"]');
  const spec = await shown(page);
  assert.deepEqual(spec.hidden, { scope: true, spectrum: false, zoom: true, scale: true });
  assert.equal(spec.caption, 'Master · 20 Hz – 20 kHz');
  assert.deepEqual(spec.buttons, [['SCOPE', 'false'], ['SPEC', 'true']]);
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane-scope-view')), 'spectrum');
  assert.deepEqual((await analysisViews(native)).at(-1), { type: 'analysisView', view: 'spectrum', windowMs: 20 });

  await nextFrames(page);
  const drawnOnce = await shown(page);
  assert.equal(drawnOnce.spectrum.draws, before.spectrum.draws + 1, 'switching forces a drawing');
  assert.equal(drawnOnce.spectrum.sampleRate, ANALYSIS.sampleRate);
  assert.ok(drawnOnce.spectrum.columns > 100);
  assert.ok(drawnOnce.spectrum.markers.length >= 2, 'middle C\'s harmonics are marked');
  assert.ok(drawnOnce.spectrum.curve.some((db) => db > -60), 'the note stands above the floor');
  await native.push('analysis', { ...ANALYSIS, prePeak: [0.3, 0.3] });
  await nextFrames(page);
  const moving = await shown(page);
  assert.equal(moving.meter.draws, drawnOnce.meter.draws + 1, 'the meter keeps moving on the spectrum view');
  assert.equal(moving.scope.draws, drawnOnce.scope.draws, 'the hidden scope does not draw');

  await page.click('.control-module--scope .seg-btn[aria-label="Show oscilloscope"]');
  await page.selectOption('#scope-zoom', '50');
  const views = await analysisViews(native);
  assert.deepEqual(views.slice(-2), [
    { type: 'analysisView', view: 'scope', windowMs: 20 }, { type: 'analysisView', view: 'scope', windowMs: 50 },
  ]);
  assert.equal(await page.evaluate(() => localStorage.getItem('orvane-scope-ms')), '50');
  await nextFrames(page);
  const wide = await shown(page);
  assert.equal(wide.scope.span, 2048 - wide.scope.start, '50 ms draws what the window holds after the trigger');
  await page.selectOption('#scope-scale', '8');
  await nextFrames(page);
  const pinned = await shown(page);
  assert.deepEqual([pinned.scope.scale, pinned.scope.gain], [8, 8]);
  assert.deepEqual(errors, []);
});

test('a stored view that is neither view opens on the scope; a stored time base and scale are read back', async () => {
  const { page } = await consolePage({
    storage: { 'orvane-scope-view': 'oscilloscope', 'orvane-scope-ms': '5', 'orvane-scope-scale': '0.5' },
  });
  const s = await shown(page);
  assert.deepEqual(s.buttons, [['SCOPE', 'true'], ['SPEC', 'false']]);
  assert.deepEqual([s.scope.view, s.scope.windowMs, s.scope.scale], ['scope', 5, 0.5]);
  const options = await page.evaluate(() => ({
    zoom: [...document.querySelectorAll('#scope-zoom option')].map((o) => o.textContent),
    scale: [...document.querySelectorAll('#scope-scale option')].map((o) => o.textContent),
    chosen: [document.getElementById('scope-zoom').value, document.getElementById('scope-scale').value],
  }));
  assert.deepEqual(options.zoom, ['1 ms', '2 ms', '5 ms', '10 ms', '20 ms', '50 ms', '100 ms']);
  assert.deepEqual(options.scale, ['AUTO', '0.25x', '0.5x', '1x', '2x', '4x', '8x']);
  assert.deepEqual(options.chosen, ['5', '0.5']);
});

test('a full-scale pre-clip peak latches CLIP until the player clicks it; a mono feed shows one SUM row; a rebuild paints at once', async () => {
  const { page, native, errors } = await consolePage();
  await native.push('analysis', { ...ANALYSIS, prePeak: [1.0, 0.2] });
  await nextFrames(page);
  let s = await shown(page);
  assert.deepEqual(s.meter.clip, {
    active: true,
    pressed: true,
    title: 'The output went past full scale since this was last reset — click to clear. Orvane passes it through unclipped, so turn the master or the track down.',
  });
  assert.equal(s.meter.rows[0].title,
    'Over: the output reached 1.00 (0.0 dBFS), past full scale. Orvane passes it through unclipped; turn the master or the track down');
  assert.deepEqual([s.meter.rows[0].over, s.meter.rows[1].over], [true, false]);

  await native.push('analysis', { ...ANALYSIS, prePeak: [0.2, 0.2] });
  await nextFrames(page);
  s = await shown(page);
  assert.equal(s.meter.clip.active, true, 'the latch outlives the over');
  assert.equal(s.meter.rows[0].over, false);
  await page.click('.meter-clip');
  s = await shown(page);
  assert.deepEqual([s.meter.clip.active, s.meter.clip.pressed], [false, false]);

  await native.push('analysis', { ...ANALYSIS, scope: [ANALYSIS.scope[0]], prePeak: [0.2] });
  await nextFrames(page);
  s = await shown(page);
  assert.deepEqual(s.meter.rows.map((r) => r.name), ['SUM']);

  // The ready payload again: a new console whose meter shows the same state before any frame.
  const rowsBefore = s.meter.rows;
  assert.equal(await native.offerReady(readyPayload({ host: { version: '0.5.0', format: 'VST3', outputClip: true } })), true);
  s = await shown(page);
  assert.ok(s.hostInPanel, 'the canvases moved into the new panel');
  assert.deepEqual(s.meter.rows.map((r) => [r.name, r.fill, r.hold]), rowsBefore.map((r) => [r.name, r.fill, r.hold]));
  assert.equal(s.meter.softClip, true);
  assert.match(s.meter.clip.title, /The rail turns amber while the soft clip is merely limiting\.$/);
  // With the soft clip on, 0.8 limits without latching.
  await native.push('analysis', { ...ANALYSIS, prePeak: [0.8, 0.1] });
  await nextFrames(page);
  s = await shown(page);
  assert.deepEqual([s.meter.rows[0].knee, s.meter.rows[0].over, s.meter.clip.active], [true, false, false]);
  assert.equal(s.meter.rows[0].title, 'Limiting: the output stage was handed 0.80, above its 0.75 threshold');
  const knee = await page.evaluate(() => document.querySelector('.meter-row').classList.contains('meter-row--knee'));
  assert.equal(knee, true);
  assert.deepEqual(errors, []);
});

test('malformed analysis pushes are refused whole: nothing throws, nothing moves, no NaN is painted', async () => {
  const { page, native, errors } = await consolePage();
  await native.push('analysis', ANALYSIS);
  await nextFrames(page);
  const good = await shown(page);
  const bad = [
    { ...ANALYSIS, scope: 'x' },
    { ...ANALYSIS, scope: [[0.1, 0.2], [0.1]] },
    { ...ANALYSIS, scope: [[0.1, 'a']] },
    { ...ANALYSIS, scope: [0.1, [0.2]] },
    { ...ANALYSIS, spectrum: ANALYSIS.spectrum.slice(1) },
    { ...ANALYSIS, spectrum: ANALYSIS.spectrum.map((x, i) => (i === 5 ? null : x)) },
    { ...ANALYSIS, scope: { 0: [0.1] } },
  ];
  for (const frame of bad) await native.push('analysis', frame);
  await native.push('analysis', { ...ANALYSIS, prePeak: ['x', null], voices: 'many', sampleRate: -1 });
  await nextFrames(page);
  const after = await shown(page);
  assert.equal(after.meter.draws, good.meter.draws + 1, 'only the last, well-formed push was drawn');
  assert.equal(after.voices, '1 voice');
  assert.equal(after.scope.span, good.scope.span, 'a negative rate is not taken');
  const painted = await page.evaluate(() => [...document.querySelectorAll('.meter-row, .meter-fill, .meter-hold')]
    .map((el) => `${el.getAttribute('style') || ''} ${el.getAttribute('title') || ''}`).join('|'));
  assert.doesNotMatch(painted, /NaN/);
  assert.deepEqual(errors, []);
});

test('the panel\'s input jack is its own, never a modulation jack; the parked blocks go home before a rebuild', async () => {
  const { page, native, errors } = await consolePage();
  const jack = await page.evaluate(async () => {
    const app = await import('./app.js');
    const el = document.querySelector('.control-module--scope .jack');
    return {
      key: el.dataset.key,
      jackKey: el.getAttribute('data-jack'),
      classes: el.className,
      title: el.title,
      label: el.getAttribute('aria-label'),
      registered: [...app.jackEls.keys()].some((k) => String(k).startsWith('sig:')),
      source: app.scopeSourceModel(),
      refused: app.setScopeSource('voice 1'),
      again: app.cycleScopeSource(),
    };
  });
  assert.deepEqual(jack, {
    key: 'sig:scope',
    jackKey: null,
    classes: 'jack jack--signal jack--bare fam-util',
    title: 'Scope input — Master bus. Patching an arbitrary module\'s output needs an audio-rate tap in the engine, which does not exist yet; this jack is the seam for it.',
    label: 'Scope input — Master',
    registered: false,
    source: { source: 'master', isDefault: true, sources: [{ key: 'master', name: 'Master' }] },
    refused: false,
    again: true,
  });
  // A rail that borrowed the console preferences: the next build parks them and the canvases
  // before the panes are emptied.
  await page.evaluate(() => document.querySelector('.control-module--mix').append(document.getElementById('console-prefs')));
  assert.equal(await native.offerReady(readyPayload()), true);
  const parked = await page.evaluate(() => ({
    prefs: document.getElementById('console-prefs').parentElement.id,
    canvases: document.querySelectorAll('#scope, #spectrum').length,
    inPanel: Boolean(document.getElementById('scope').closest('.control-module--scope')),
  }));
  assert.deepEqual(parked, { prefs: 'prefs-park', canvases: 2, inPanel: true });
  assert.deepEqual(errors, []);
});
