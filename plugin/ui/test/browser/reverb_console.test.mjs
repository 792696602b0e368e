// The reverb console, its pictures, the mapping generator's surface and the combiner's formula
// in headless Chromium, as a player meets them: the algorithm pills pressed and the host
// answering, the module at three and two columns, the engine's meter payloads arriving for
// the pictures (on screen and off), knobs turned under the pictures, a stroke painted over the
// mapping generator's steps and undone with Ctrl+Z, and the combiner's mode chosen from its
// menu. What the page sent is read from the stand-in's "setParam" messages.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { engineFixture, engineParams, readyPayload } from '../support/fixture.mjs';
import {
  nextFrames, openPage, startHarness, waitInPage,
} from '../support/browser.mjs';

const FIXTURE = engineFixture();
const SHAPE_FORM = FIXTURE.fxMeters;
const IDS = SHAPE_FORM.ids;
const H = 18;
const S = 20;

let harness;
before(async () => {
  harness = await startHarness();
});
after(async () => {
  await harness?.close();
});

async function consolePage({ width = 1600, height = 1000, params, page: pageKey } = {}) {
  const storage = pageKey ? { 'orvane-page': pageKey } : undefined;
  const opened = await openPage(harness, { viewport: { width, height }, storage });
  assert.equal(await opened.native.offerReady(readyPayload(params ? { params } : {})), true);
  return opened;
}

const pictures = (page) => page.evaluate(async () => (await import('./app.js')).velmVizState());
const mapState = (page) => page.evaluate(async () => (await import('./app.js')).mapEditorState());
const undoModel = (page) => page.evaluate(async () => (await import('./app.js')).undoModel());

// The engine's meter frame with the reverb's slot set: {bypassed, inDb, outDb} on both channels.
function reverbFrame({ bypassed = false, inDb, outDb } = {}) {
  const v = SHAPE_FORM.frame.slice();
  const at = H + S * IDS.indexOf('plate');
  v[at + 1] = bypassed ? 1 : 0;
  if (inDb !== undefined) [v[at + 3], v[at + 4], v[at + 7], v[at + 8]] = [inDb, inDb, inDb, inDb];
  if (outDb !== undefined) [v[at + 10], v[at + 11], v[at + 14], v[at + 15]] = [outDb, outDb, outDb, outDb];
  return v;
}

async function showReverb(page) {
  await page.click('.page-tab[data-page="fx"]');
  await page.locator('[data-rail="plate"] .calderine-deck').scrollIntoViewIfNeeded();
  await waitInPage(page, async () => (await import('./app.js')).velmVizState().pending.length === 0);
}

test('the reverb console: its head, its pills pressed and relit by the host, its core, deck and sub-panels, at three and two columns', async () => {
  const { context, page, native, errors } = await consolePage();
  await page.click('.page-tab[data-page="fx"]');
  const rail = page.locator('[data-rail="plate"]');
  await rail.scrollIntoViewIfNeeded();
  const built = await rail.evaluate((el) => ({
    classes: [...el.classList],
    width: el.getBoundingClientRect().width,
    head: [...el.querySelector('.calderine-head').children].map((c) => c.getAttribute('class')),
    title: el.querySelector('.calderine-head .module-title').textContent,
    badge: el.querySelector('.calderine-badge').textContent,
    actions: [...el.querySelectorAll('.calderine-head > .ctl--head')].map((c) => c.dataset.param),
    groups: [...el.querySelectorAll('.calderine-group')].map((g) => ({
      name: g.getAttribute('aria-label'),
      width: g.getBoundingClientRect().width,
      pills: [...g.querySelectorAll('.calderine-pill')].map((p) => [p.textContent, p.title]),
    })),
    core: el.querySelector('.calderine-core').getAttribute('aria-label'),
    corePicture: el.querySelector('.calderine-core .fx-viz')?.dataset.kind,
    coreKnobs: [...el.querySelectorAll('.calderine-core .knob[data-param]')].map((k) => k.dataset.param),
    deck: [...el.querySelectorAll('.calderine-deck > .calderine-card')].map((c) => [
      c.querySelector('.calderine-card-title').textContent, c.querySelector('.calderine-tag').textContent,
      c.querySelector('.velm-viz').dataset.kind, c.classList.contains('calderine-card--wide')]),
    panels: [...el.querySelectorAll('.calderine-panel')].map((p) => [
      p.getAttribute('aria-label'), [...p.querySelectorAll('.knob-cluster')].map((c) => c.dataset.cluster)]),
    plan: [...el.querySelector('.knob-cluster[data-cluster="Room"]').querySelectorAll('.calderine-card-title, .calderine-tag, .velm-viz')]
      .map((n) => n.dataset.kind || n.textContent),
  }));
  assert.ok(built.classes.includes('control-module--calderine'));
  assert.equal(built.width, 646);
  assert.deepEqual(built.head.slice(0, 5), ['calderine-mark', 'module-title', 'calderine-badge', 'fx-meter', 'calderine-spacer']);
  assert.deepEqual([built.title, built.badge], ['Calderine', 'SPECTRAL REVERB']);
  assert.deepEqual(built.actions, ['plate_velm_mode', 'plate_fx_bus', 'plate_on', 'plate_velm_freeze']);
  assert.deepEqual(built.groups.map((g) => [g.name, g.pills.map(([label]) => label)]), [
    ['Natural algorithms', ['Room', 'Hall', 'Ambience']],
    ['Character algorithms', ['Plate', 'Bloom', 'Tape Chamber', 'Chorus Space']],
    ['Cinematic algorithms', ['Deep Space', 'Gated', 'Reverse']],
  ]);
  const [n, c, k] = built.groups.map((g) => g.width);
  assert.ok(Math.abs(n / c - 3 / 4) < 0.01 && Math.abs(k / c - 3 / 4) < 0.01 && Math.abs(n - k) < 0.5,
    `the groups share the width 3 : 4 : 3 (${n}, ${c}, ${k})`);
  assert.equal(built.groups[0].pills[0][1],
    'Natural studio room with physically scaled reflections, realistic distance cues, and a short material-shaped tail.');
  assert.equal(built.core, 'Reverb Tank Core');
  assert.equal(built.corePicture, 'plate');
  assert.deepEqual(built.coreKnobs, ['plate_decay', 'plate_size', 'plate_damping', 'plate_diffusion', 'plate_mix', 'plate_width']);
  assert.deepEqual(built.deck, [
    ['Decay timeline', 'IN vs OUT', 'decay', true], ['Tone spectrum', 'XOVER', 'tone', false],
    ['Shimmer paths', 'PITCH', 'shimmer', false], ['Motion orbit', 'LFO', 'motion', false],
    ['Ducking detector', 'THRESHOLD', 'duck', false],
  ]);
  assert.deepEqual(built.panels, [
    ['Space & Tone', ['Pre-Delay', 'Color & Early', 'Room', 'Decay Multipliers & Filters']],
    ['Motion & Ducking', ['Chorus Motion', 'Clarity & Presence', 'Dynamic Ducking']],
    ['Advanced Harmonics & Output', ['Shimmer Voices', 'Levels']],
  ]);
  assert.deepEqual(built.plan, ['Plan', 'SHAPE', 'room']);

  // Every control is registered as a rail's are: in builtCtlById, and a destination's knob
  // is its anchor with sockets.
  const reg = await page.evaluate(async () => {
    const a = await import('./app.js');
    const plate = a.GROUPS.find((g) => g.key === 'plate');
    const ids = [...plate.ids, ...plate.toggles];
    return {
      missing: ids.filter((id) => !a.builtCtlById.has(id) || !a.builtCtlById.get(id).closest('[data-rail="plate"]')),
      anchors: ['plate_decay', 'plate_velm_shimmer', 'plate_velm_duck_thresh'].map((id) => a.destAnchorEls.has(id)),
    };
  });
  assert.deepEqual(reg.missing, []);
  assert.deepEqual(reg.anchors, [true, true, true]);

  // Room pressed: the write, the lit pill in Natural, its description, the head selector.
  const cursor = { count: 0 };
  await native.paramsSince(cursor);
  await page.click('.calderine-pill[data-mode="9"]');
  assert.deepEqual(await native.paramsSince(cursor), [['plate_velm_mode', 9]]);
  const modeUi = () => page.evaluate(async () => {
    const a = await import('./app.js');
    const st = a.velmModeUiState();
    const lit = [...document.querySelectorAll('.calderine-pill.active')].map((p) => [p.closest('.calderine-group').dataset.group,
      p.textContent, p.getAttribute('aria-pressed')]);
    return {
      lit, description: st.description, head: document.querySelector('.calderine-head > [data-param="plate_velm_mode"] .ctl-select').textContent,
    };
  });
  assert.deepEqual(await modeUi(), {
    lit: [['Natural', 'Room', 'true']],
    description: 'Natural studio room with physically scaled reflections, realistic distance cues, and a short material-shaped tail.',
    head: 'ROOM',
  });
  // The host writes another mode: the pills relight; a mode no pill has lights none.
  await native.push('paramsChanged', { plate_velm_mode: 4 });
  const plate = await modeUi();
  assert.deepEqual(plate.lit, [['Character', 'Plate', 'true']]);
  assert.match(plate.description, /^Bright steel plate/);
  await native.push('paramsChanged', { plate_velm_mode: 12 });
  assert.deepEqual((await modeUi()).lit, []);
  assert.equal((await modeUi()).description, '');
  assert.equal(await page.locator('.calderine-pill[aria-pressed="true"]').count(), 0);
  assert.deepEqual(await native.paramsSince(cursor), [], 'host writes send nothing back');

  // Two columns wide: the core and the deck stack, the sub-panels run two to a row.
  await page.setViewportSize({ width: 1024, height: 800 });
  await page.waitForFunction(() => document.querySelector('[data-rail="plate"]').dataset.span === '2');
  const narrow = await rail.evaluate((el) => {
    const tracks = (sel) => getComputedStyle(el.querySelector(sel)).gridTemplateColumns.split(' ').length;
    return { width: el.getBoundingClientRect().width, main: tracks('.calderine-main'), body: tracks('.calderine-body') };
  });
  assert.deepEqual(narrow, { width: 428, main: 1, body: 2 });
  // One column (the smallest window at 200 %, where the console is laid out 450 px wide):
  // everything stacks, the pill groups too.
  await page.setViewportSize({ width: 900, height: 800 });
  await page.evaluate(async () => (await import('./app.js')).setUiScale(2, false));
  await page.waitForFunction(() => document.querySelector('[data-rail="plate"]').dataset.span === '1');
  const single = await rail.evaluate((el) => {
    const tracks = (sel) => getComputedStyle(el.querySelector(sel)).gridTemplateColumns.split(' ').length;
    return {
      width: el.offsetWidth, pills: tracks('.calderine-pills'), main: tracks('.calderine-main'), body: tracks('.calderine-body'),
    };
  });
  assert.deepEqual(single, { width: 210, pills: 1, main: 1, body: 1 });
  assert.deepEqual(errors, []);
  await context.close();
});

test('a registry without a reverb parameter builds the console without it', async () => {
  const params = engineParams().filter((p) => p.id !== 'plate_velm_shim_delay');
  const { context, page, errors } = await consolePage({ params });
  await page.click('.page-tab[data-page="fx"]');
  const seen = await page.evaluate(() => {
    const el = document.querySelector('[data-rail="plate"]');
    const shimmer = el.querySelector('.knob-cluster[data-cluster="Shimmer Voices"]');
    return {
      calderine: el.classList.contains('control-module--calderine'),
      delay: el.querySelectorAll('[data-param="plate_velm_shim_delay"]').length,
      shimmer: [...shimmer.querySelectorAll('[data-param]')].map((c) => c.dataset.param),
    };
  });
  assert.deepEqual(seen, {
    calderine: true,
    delay: 0,
    shimmer: ['plate_velm_shimmer', 'plate_velm_shim_pitch', 'plate_velm_shim_pitch2', 'plate_velm_shim_scale',
      'plate_velm_shim_tone', 'plate_velm_shim_jitter', 'plate_velm_shim_sync', 'plate_velm_shim_note'],
  });
  assert.deepEqual(errors, []);
  await context.close();
});

test('the reverb pictures: waiting, bypassed, filling while off screen, drawn once seen; knobs redraw only their picture; the motion dot runs', async () => {
  const { context, page, native, errors } = await consolePage();
  // The Voice page at its top: the reverb's module lies below the pane's view.
  await nextFrames(page);
  let p = await pictures(page);
  assert.deepEqual(p.kinds, ['decay', 'tone', 'shimmer', 'motion', 'duck', 'room']);
  assert.deepEqual(p.pending.slice().sort(), [...p.kinds].sort(), 'pictures out of the pane\'s view stay queued');
  assert.deepEqual(p.draws, {});
  assert.equal(p.models.decay.message, 'Decay Timeline · Waiting for audio');
  assert.equal(p.models.duck.reading, 'no reading');

  await showReverb(page);
  p = await pictures(page);
  assert.deepEqual(p.shown.decay, {
    state: 'idle', label: 'Velm decay: waiting for audio', title: 'Level into the reverb against level out of it\nwaiting for audio',
  });
  assert.equal(await page.locator('.velm-viz[data-kind="decay"]').getAttribute('data-state'), 'idle');
  assert.match(p.shown.duck.label, /level into the reverb no reading, threshold -24\.0 dB/);
  const sizes = await page.evaluate(() => [...document.querySelectorAll('.velm-viz canvas')].map((c) => [
    c.width === Math.round(c.clientWidth * devicePixelRatio), c.clientHeight]));
  assert.ok(sizes.every(([fits, h]) => fits && h > 30), JSON.stringify(sizes));

  // The engine's payload with the reverb off and silent, then off with a note passing by it.
  await native.emitToPage('fxMeters', { ...SHAPE_FORM, frame: reverbFrame({ bypassed: true, inDb: -120, outDb: -120 }) });
  await waitInPage(page, async () => (await import('./app.js')).velmVizState().shown.decay.label !== 'Velm decay: waiting for audio');
  p = await pictures(page);
  assert.equal(p.models.decay.message, 'Reverb bypassed (Enable Reverb to activate)');
  assert.equal(p.shown.decay.label, 'Velm decay: in --, out --');
  assert.match(p.shown.decay.title, /\nreverb bypassed$/);
  assert.match(p.shown.duck.label, /level into the reverb reverb bypassed,/);
  await native.emitToPage('fxMeters', SHAPE_FORM);
  await waitInPage(page, async () => (await import('./app.js')).velmVizState().shown.decay.label !== 'Velm decay: in --, out --');
  p = await pictures(page);
  assert.equal(p.models.decay.message, '');
  assert.equal(p.shown.decay.label, 'Velm decay: in -8.5 dBFS, out -8.5 dBFS');
  assert.equal(p.shown.decay.state, 'idle');

  // Scrolled away, the frames keep the timeline filling; nothing is drawn until it is seen.
  await page.click('.page-tab[data-page="voice"]');
  await nextFrames(page);
  const before = (await pictures(page)).draws.decay;
  for (let i = 0; i < 125; i += 1) await native.emitToPage('fxMeters', { frame: reverbFrame({ inDb: -12, outDb: -18 }) });
  await nextFrames(page);
  p = await pictures(page);
  assert.equal(p.models.decay.count, 120);
  assert.equal(p.draws.decay, before, 'not drawn off screen');
  assert.ok(p.pending.includes('decay') && p.pending.includes('duck'));
  await showReverb(page);
  p = await pictures(page);
  assert.equal(p.shown.decay.label, 'Velm decay: in -12.0 dBFS, out -18.0 dBFS');
  assert.equal(p.shown.decay.state, 'live');
  assert.equal(p.shown.duck.state, 'over', '-12 dBFS is over the -24 dB threshold');

  // Knobs turned as a player turns them: the shimmer's tone filter redraws nothing, its
  // jitter only the shimmer picture, the room shape only the room plan.
  const drag = async (id) => {
    const dial = page.locator(`.knob[data-param="${id}"] .k-dial`);
    await dial.scrollIntoViewIfNeeded();
    const box = await dial.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2 - 30, { steps: 3 });
    await page.mouse.up();
  };
  // The motion picture redraws on its own while its depth moves it: stop it first.
  await native.push('paramsChanged', { plate_velm_mod_depth: 0 });
  await nextFrames(page);
  const counts = async () => {
    await nextFrames(page);
    return (await pictures(page)).draws;
  };
  const moved = (a, b) => Object.keys(b).filter((k) => b[k] !== a[k]);
  const cursor = { count: 0 };
  await native.paramsSince(cursor);
  let was = await counts();
  await drag('plate_velm_shim_tone');
  let now = await counts();
  assert.ok((await native.paramsSince(cursor)).every(([id]) => id === 'plate_velm_shim_tone'));
  assert.deepEqual(moved(was, now), []);
  was = now;
  await drag('plate_velm_shim_jitter');
  now = await counts();
  assert.deepEqual(moved(was, now), ['shimmer']);
  was = now;
  await drag('plate_velm_shape');
  now = await counts();
  assert.deepEqual(moved(was, now), ['room']);
  assert.match((await pictures(page)).shown.room.label, /^Velm room plan: shape 0\.\d\d, STUDIO → CORRIDOR · \d+%/);

  // The motion dot: still at depth 0; moving on every frame with depth.
  const dots = async (n) => {
    const out = [];
    for (let i = 0; i < n; i += 1) {
      await nextFrames(page);
      out.push((await pictures(page)).shown.motion);
    }
    return out;
  };
  let seen = await dots(3);
  assert.ok(seen.every((s) => s.dot === null));
  assert.equal(new Set(seen.map(() => 0)).size, 1);
  const still = (await pictures(page)).draws.motion;
  await nextFrames(page);
  assert.equal((await pictures(page)).draws.motion, still, 'not redrawn at depth 0');
  await native.push('paramsChanged', { plate_velm_mod_depth: 0.6 });
  seen = await dots(4);
  const places = new Set(seen.map((s) => `${s.dot.x.toFixed(3)},${s.dot.y.toFixed(3)}`));
  assert.equal(places.size, 4, 'the dot moves on every display frame');
  assert.ok((await pictures(page)).draws.motion >= still + 4);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the mapping generator: a stroke paints the steps it crosses, Shift erases, a double-click zeroes, one Ctrl+Z undoes the stroke', async () => {
  const { context, page, native, errors } = await consolePage({ page: 'arp' });
  await native.push('paramsChanged', { map_steps: 16 });
  const surface = page.locator('canvas.map-editor');
  await surface.scrollIntoViewIfNeeded();
  await waitInPage(page, async () => (await import('./app.js')).mapEditorState().steps === 16);
  const look = await surface.evaluate((c) => {
    const cs = getComputedStyle(c);
    const rail = c.closest('[data-rail="mapgen"]');
    return {
      label: c.getAttribute('aria-label'), height: c.getBoundingClientRect().height, radius: cs.borderTopLeftRadius, cursor: cs.cursor,
      railWidth: rail.getBoundingClientRect().width, controls: [...rail.querySelectorAll('.map-editor-row [data-param]')].map((e) => e.dataset.param),
      beside: c.previousElementSibling?.classList.contains('module-knobs'),
    };
  });
  assert.equal(look.label, 'Mapping generator values — drag to draw');
  assert.equal(look.height, 96);
  assert.equal(look.radius, '6px');
  assert.equal(look.cursor, 'crosshair');
  assert.ok(look.railWidth >= 400);
  assert.deepEqual(look.controls, ['map_mode', 'map_steps', 'map_source']);
  assert.equal(look.beside, true);
  // Drawn at the device's pixels.
  const backing = () => surface.evaluate((c) => [c.width, Math.round(c.clientWidth * devicePixelRatio), c.height,
    Math.round(c.clientHeight * devicePixelRatio)]);
  let [w, wantW, h, wantH] = await backing();
  assert.deepEqual([w, h], [wantW, wantH]);
  await page.evaluate(() => Object.defineProperty(window, 'devicePixelRatio', { configurable: true, get: () => 2 }));
  await native.push('paramsChanged', { map_v1: 0.25 });
  await nextFrames(page);
  [w, wantW, h, wantH] = await backing();
  assert.deepEqual([w, h], [wantW, wantH]);
  assert.equal(h, Math.round(look.height - 2) * 2, 'twice the surface inside its border');

  const box = await surface.boundingBox();
  const inner = await surface.evaluate((c) => ({ left: c.clientLeft, top: c.clientTop, w: c.clientWidth, h: c.clientHeight }));
  // A point at step s (counting from 1) and value v.
  const at = (s, v) => ({
    x: box.x + inner.left + ((s - 0.5) / 16) * inner.w,
    y: box.y + inner.top + inner.h / 2 - v * (inner.h / 2) * 0.94,
  });
  const cursor = { count: 0 };
  await native.paramsSince(cursor);

  // From step 2 to step 9 in one move.
  const a = at(2, -0.5);
  const b = at(9, 0.9);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move(b.x, b.y);
  await page.mouse.up();
  const sent = await native.paramsSince(cursor);
  assert.deepEqual(sent.map(([id]) => id), ['map_v2', 'map_v3', 'map_v4', 'map_v5', 'map_v6', 'map_v7', 'map_v8', 'map_v9']);
  const [v2, v9] = [sent[0][1], sent[7][1]];
  assert.ok(Math.abs(v2 + 0.5) < 0.03 && Math.abs(v9 - 0.9) < 0.03, `${v2}, ${v9}`);
  sent.slice(1, 7).forEach(([id, v], i) => {
    assert.ok(Math.abs(v - (v2 + ((v9 - v2) * (i + 1)) / 7)) < 1e-9, `${id} on the line: ${v}`);
  });
  await nextFrames(page);
  let drawn = await mapState(page);
  assert.equal(drawn.steps, 16);
  assert.deepEqual(drawn.values.slice(1, 9), sent.map(([, v]) => v));
  // One undo step, still settling or (on a slow machine, past the settle time) settled.
  const model = await undoModel(page);
  assert.deepEqual([model.undoDepth, model.redoDepth], [1, 0]);
  if (model.pendingSig !== null) assert.equal(model.pendingSig, 'map');

  // One Ctrl+Z restores every step the stroke wrote.
  await page.keyboard.press('Control+z');
  const undone = await native.paramsSince(cursor);
  assert.deepEqual(undone.map(([id, v]) => `${id}=${v}`).sort(),
    ['map_v2', 'map_v3', 'map_v4', 'map_v5', 'map_v6', 'map_v7', 'map_v8', 'map_v9'].map((id) => `${id}=0`).sort());
  assert.deepEqual((await undoModel(page)).undoDepth, 0);

  // Dragged above the surface the pointer keeps painting at full scale (clamped); Shift erases.
  const top = at(4, 0);
  await page.mouse.move(top.x, top.y);
  await page.mouse.down();
  await page.mouse.move(at(6, 0).x, box.y - 80, { steps: 2 });
  await page.mouse.up();
  const high = await native.paramsSince(cursor);
  assert.deepEqual(high.at(-1), ['map_v6', 1]);
  assert.ok(high.every(([, v]) => v >= -1 && v <= 1));
  await page.keyboard.down('Shift');
  await page.mouse.move(at(3, 0.5).x, at(3, 0.5).y);
  await page.mouse.down();
  await page.mouse.move(at(7, 0.5).x, at(7, 0.5).y, { steps: 4 });
  await page.mouse.up();
  await page.keyboard.up('Shift');
  const erased = await native.paramsSince(cursor);
  assert.ok(erased.length > 0 && erased.every(([, v]) => v === 0), JSON.stringify(erased));
  drawn = await mapState(page);
  assert.deepEqual(drawn.values.slice(2, 7), [0, 0, 0, 0, 0]);

  // A double-click writes 0 under the pointer.
  await native.push('paramsChanged', { map_v12: 0.7 });
  await page.mouse.dblclick(at(12, 0.3).x, at(12, 0.3).y);
  const clicked = await native.paramsSince(cursor);
  assert.deepEqual(clicked.at(-1), ['map_v12', 0]);

  // A cancelled stroke, and one whose capture was refused leaving the surface, end without a
  // stray write.
  await page.mouse.move(at(14, 0.2).x, at(14, 0.2).y);
  await page.mouse.down();
  await surface.evaluate((c) => c.dispatchEvent(new PointerEvent('pointercancel', { pointerId: 1, bubbles: true })));
  await page.mouse.move(at(16, -0.8).x, at(16, -0.8).y, { steps: 2 });
  await page.mouse.up();
  const cancelled = await native.paramsSince(cursor);
  assert.deepEqual(cancelled.map(([id]) => id), ['map_v14']);
  await surface.evaluate((c) => {
    c.setPointerCapture = () => { throw new DOMException('refused', 'NotFoundError'); };
  });
  await page.mouse.move(at(10, 0.4).x, at(10, 0.4).y);
  await page.mouse.down();
  await page.mouse.move(at(11, 0.4).x, at(11, 0.4).y);
  await page.mouse.move(at(11, 0.4).x, box.y + box.height + 60, { steps: 2 });
  await page.mouse.move(at(15, -0.4).x, at(15, -0.4).y, { steps: 2 });
  await page.mouse.up();
  const refused = await native.paramsSince(cursor);
  assert.deepEqual([...new Set(refused.map(([id]) => id))], ['map_v10', 'map_v11'],
    'painting went on without the capture, and ended where it left the surface');
  assert.equal((await mapState(page)).stroking, false);
  assert.deepEqual(errors, []);
  await context.close();
});

test('the combiner prints the operation it runs: chosen from its menu, pushed by the host, unknown', async () => {
  const { context, page, native, errors } = await consolePage();
  const line = page.locator('[data-rail="combiner"] .module-formula');
  await line.scrollIntoViewIfNeeded();
  const read = () => line.evaluate((el) => ({
    text: el.textContent, title: el.title, unknown: el.classList.contains('module-formula--unknown'),
    live: el.getAttribute('aria-live'), last: el === el.parentElement.lastElementChild,
  }));
  assert.deepEqual(await read(), {
    text: 'A + B', title: 'Out = A + B. The operation this module is running, printed rather than inferred.',
    unknown: false, live: 'polite', last: true,
  });
  const cursor = { count: 0 };
  await native.paramsSince(cursor);
  await page.click('[data-rail="combiner"] .ctl[data-param="comb_mode"] .ctl-select');
  await page.click('#choice-menu .choice-menu-item >> text="AMP"');
  assert.deepEqual(await native.paramsSince(cursor), [['comb_mode', 3]]);
  assert.deepEqual(await read(), {
    text: 'A * clamp(B,0,1)', title: 'Out = A * clamp(B,0,1). The operation this module is running, printed rather than inferred.',
    unknown: false, live: 'polite', last: true,
  });
  await native.push('paramsChanged', { comb_mode: 7 });
  const unknown = await read();
  assert.deepEqual([unknown.text, unknown.title, unknown.unknown],
    ['—', 'This build\'s combiner has a mode the panel has no formula for.', true]);
  assert.notEqual(await line.evaluate((el) => getComputedStyle(el).color),
    await page.evaluate(() => getComputedStyle(document.querySelector('.module-title')).color));
  await native.push('paramsChanged', { comb_mode: 5 });
  assert.deepEqual([(await read()).text, (await read()).unknown], ['min(A, B)', false]);
  assert.deepEqual(errors, []);
  await context.close();
});
