// The effect pictures in Node: each kind's model and words as tables over known knobs and
// measurements, the two engine tables and the feedback curve against the fixture, what each
// kind draws in each of the six states (through a recording canvas), the stage pair's gain
// matching on the drawn paths, and bad measurements, none of which may put a NaN into a path,
// a label or a title.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineFixture } from '../support/fixture.mjs';
import { recordingContext } from '../support/canvas_recorder.mjs';
import { callStep, declareHinges } from '../../src/util/hinge.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { state } from '../../src/registry/page_state.js';
import { FX_VIZ_KINDS } from '../../src/data/fx_viz_params.js';
import {
  adoptFxMeters, fxMeterBlocks, fxMeterFrame, resetFxMeters,
} from '../../src/displays/fx_meter_frame.js';
import {
  FX_TAPE_COLS, FX_VIZ_LOOK, fbVizLevel, fxTapeHistory, fxVizLevels, fxVizModel, noteFbVizMeters, noteFxVizMeters,
  resetFxVizLevels,
} from '../../src/displays/fx_viz_model.js';
import { registerFxPictureSteps } from '../../src/displays/fx_pictures.js';
import { fxChoice, fxNorm, fxRange, fxValue } from '../../src/displays/fx_params.js';
import {
  fxAlpha, fxDbY, fxMix, fxScopePeak, fxStageGain,
} from '../../src/displays/fx_draw.js';
import { FB_SAT_LABELS, fbSatCurve } from '../../src/displays/fx_fbsat.js';
import { compCurve } from '../../src/displays/fx_comp.js';
import { fatCurve } from '../../src/displays/fx_fat.js';
import { modfxResponse } from '../../src/displays/fx_modfx.js';
import { tapeAudibleRepeats } from '../../src/displays/fx_tape.js';
import { cabDriverGrid } from '../../src/displays/fx_cab.js';
import { cabRoomLatticeTaps, cabRoomMorphTaps } from '../../src/displays/fx_cabroom.js';
import { eqSpectrumBars } from '../../src/displays/fx_eq.js';
import { CAB_ROOM_ARCHETYPES, CAB_ROOM_MAX_TAPS } from '../../src/data/cab_room_archetypes.js';

const FIXTURE = engineFixture();
const SHAPE_FORM = FIXTURE.fxMeters;
// Every role its own colour, so a test can tell heat from hot and signal from fx.
const PALETTE = Object.freeze({
  fx: '#5a80f2', util: '#57d18b', line: '#24303a', muted: '#85939d', heat: '#ff9436', hot: '#ff5a36',
  signal: '#3ddc97', text: '#e6edf3', inset: '#131a20',
});
const STATES = Object.keys(FX_VIZ_LOOK);
const near = (a, b, tol = 1e-9) => Math.abs(a - b) <= tol;

beforeEach(() => {
  declareHinges({ fxVizFields: FX_VIZ_KINDS, fxVizPictures: FX_VIZ_KINDS });
  registerFxPictureSteps();
  resetFxMeters();
  resetFxVizLevels();
  adoptRegistry(FIXTURE.params);
});

function setValues(values) {
  Object.assign(state.values, values);
}

// The engine's meter payload with every slot switched on, decoded and noted.
function adoptEngineFrame(edit = (v) => v) {
  const v = SHAPE_FORM.frame.slice();
  for (let i = 0; i < SHAPE_FORM.ids.length; i += 1) v[18 + 20 * i + 1] = 0;
  const f = adoptFxMeters({ ...SHAPE_FORM, frame: edit(v) });
  assert.ok(f, 'the frame is accepted');
  noteFxVizMeters(f, () => {}, () => false);
  noteFbVizMeters(f, () => {}, () => false);
  return f;
}

// Sets a rail's measurement record: known, awake, not bypassed, a live output, then `fields`.
function measure(rail, fields = {}) {
  const lvl = fxVizLevels.get(rail);
  Object.assign(lvl, {
    known: true, idle: false, bypassed: false, outDb: -12, inDb: -12, outOver: false, inRmsDb: -20, outRmsDb: -20,
  }, fields);
  if (fields.aux) lvl.aux = fields.aux.slice();
}

// Draws kind on a recording canvas at 2x, its state as modelled or forced.
function draw(kind, forced) {
  const model = fxVizModel(kind);
  if (forced) model.state = forced;
  const look = FX_VIZ_LOOK[model.state];
  const g = recordingContext();
  const said = callStep('fxVizPictures', kind, {
    g, w: 380, h: 76, dpr: 2, palette: PALETTE, model, look, shape: PALETTE[look.shape],
  });
  return { model, g, said };
}

test('the engine\'s tables: the feedback curve to 1e-6 in its five modes, the five air rooms row for row', () => {
  assert.deepEqual(FB_SAT_LABELS, ['MIXER', 'TAPE', 'TUBE', 'DIODE', 'FOLD']);
  assert.deepEqual(fxRange('feedback_sat'), { min: 0, max: FB_SAT_LABELS.length - 1 });
  assert.equal(FIXTURE.fbSatCurve.length, 5);
  FIXTURE.fbSatCurve.forEach((row, mode) => {
    assert.equal(row.length, 25);
    row.forEach((y, i) => {
      const x = -3 + 0.25 * i;
      assert.ok(near(fbSatCurve(mode, x), y, 1e-6), `${FB_SAT_LABELS[mode]} at ${x}: ${fbSatCurve(mode, x)} against ${y}`);
    });
  });
  for (const mode of [0, 1, 2, 3, 4, 7]) for (const x of [NaN, Infinity, -Infinity]) assert.equal(fbSatCurve(mode, x), 0);
  assert.equal(fbSatCurve(7, 2.5), 2.5, 'a mode outside the list reads as MIXER');

  assert.deepEqual(CAB_ROOM_ARCHETYPES.map((r) => ({ ...r, dims: [...r.dims], cab: [...r.cab], mic: [...r.mic] })),
    FIXTURE.airRooms);
});

test('stomp: measured gain and excursion from the circuit\'s levels, else the knobs\' guess', () => {
  const unmeasured = fxVizModel('stomp');
  const drive = Math.log(1 / 0.0199999996) / Math.log(100 / 0.0199999996);
  assert.ok(near(unmeasured.drive, drive));
  assert.ok(near(unmeasured.gain, 1 + 18 * drive) && near(unmeasured.hard, 0.45 * drive));
  assert.deepEqual([unmeasured.measured, unmeasured.excursion, unmeasured.inDb], [false, 0, -60]);

  const rows = [
    // aux, gain, excursion, hard, measured
    [[-12, 0.3, 6], 10 ** 0.9, 10 ** -0.6, 0.3, true],
    [[-12, 1.7, 80], 400, 2.4 / 400, 1, true], // gain clamped to 400, the swing to the span
    [[-70, 0.3, 6], 1 + 18 * drive, 0, 0.45 * drive, false], // the input below -60: not measured
    [[-12, 0.3, -60], 1 + 18 * drive, 0, 0.45 * drive, false],
  ];
  for (const [aux, gain, excursion, hard, measured] of rows) {
    measure('stomp', { aux });
    const m = fxVizModel('stomp');
    assert.equal(m.measured, measured, String(aux));
    assert.ok(near(m.gain, gain, 1e-9), `${aux}: gain ${m.gain}`);
    assert.ok(near(m.excursion, excursion, 1e-9), `${aux}: excursion ${m.excursion}`);
    assert.ok(near(m.hard, hard), `${aux}: hard ${m.hard}`);
  }
  measure('stomp', { aux: [-12, 0.3, 6] });
  const m = fxVizModel('stomp');
  assert.equal(Number(m.gain.toFixed(2)), 7.94);
  assert.equal(Number(m.excursion.toFixed(2)), 0.25);
});

test('amp: the clip latch holds 0.019 only after being hot; the rail reads 1 until measured above 0; the glow', () => {
  measure('amp', { aux: [-13, 0.05, 0.6] });
  let m = fxVizModel('amp');
  assert.deepEqual([m.hot, m.state, m.clip], [true, 'hot', 0.05]);
  measure('amp', { aux: [-13, 0.019, 0.6] });
  assert.equal(fxVizModel('amp').hot, true, 'a clip of 0.019 after being hot stays hot');
  resetFxVizLevels();
  measure('amp', { aux: [-13, 0.019, 0.6] });
  m = fxVizModel('amp');
  assert.deepEqual([m.hot, m.state], [false, 'live'], 'a fresh 0.019 is not hot');
  // drive 0.5, hit (−13 + 40) / 54 = 0.5, rail 0.6.
  assert.ok(near(m.glow, (0.3 * 0.5 + 0.5 * (0.25 + 0.75 * 0.5)) * (0.55 + 0.45 * 0.6)));
  assert.ok(near(m.hit, 0.5));

  const rails = [[0.6, 0.6], [0.1, 0.2], [1.5, 1], [0, 1], [-0.3, 1]];
  for (const [aux2, rail] of rails) {
    measure('amp', { aux: [-13, 0, aux2] });
    assert.equal(fxVizModel('amp').rail, rail, `aux2 ${aux2}`);
  }
  resetFxVizLevels();
  assert.equal(fxVizModel('amp').rail, 1, 'unmeasured');
  measure('amp', { outOver: true, aux: [-13, 0, 1] });
  assert.equal(fxVizModel('amp').hot, true, 'an over output is hot');
});

test('compressor: 12.5 dB of reduction is hot in bar, caption and box; the caption from 0.05 dB; the 6 dB knee', () => {
  measure('comp', { aux: [-12.5, -20, 0] });
  let d = draw('comp');
  assert.deepEqual([d.model.gr, d.model.hot, d.model.state, d.model.knee], [12.5, true, 'hot', 6]);
  assert.deepEqual(d.g.texts.map((t) => [t.text, t.style]), [['-12.5 dB', PALETTE.hot]]);
  const bar = d.g.painted.filter((op) => op.op === 'fillRect' && op.style === PALETTE.hot && op.rect[2] === 12);
  assert.equal(bar.length, 1, 'the bar fills in the hot colour');
  assert.ok(near(bar[0].rect[3], (76 - 12) * (12.5 / 24)));

  measure('comp', { aux: [-0.05, -20, 0] });
  d = draw('comp');
  assert.deepEqual([d.model.hot, d.model.state, d.g.texts.length], [false, 'live', 0], 'no caption at 0.05 dB');
  measure('comp', { aux: [-0.06, -20, 0] });
  assert.deepEqual(draw('comp').g.texts.map((t) => [t.text, t.style]), [['-0.1 dB', PALETTE.text]]);
  measure('comp', { bypassed: true, aux: [-20, -20, -20] });
  assert.deepEqual([fxVizModel('comp').gr, fxVizModel('comp').bandGr], [0, 0], 'bypassed: no reduction');

  // The knee: the unity line up to thresh - 3, the ratio's line from thresh + 3, a parabola between.
  const rows = [[-30, -20, 4, -30], [-23, -20, 4, -23], [-17, -20, 4, -20 + 3 / 4], [-20, -20, 4, -20 + ((0.25 - 1) * 9) / 12],
    [0, -20, 4, -15]];
  for (const [x, t, r, y] of rows) assert.ok(near(compCurve(x, t, r), y), `${x} over ${t} at ${r}:1`);
});

test('wah: the envelope law unless the corner reads above 20 Hz; Q clamped, 0.7 while it reads 0.1 or less', () => {
  setValues({ wah_mode: 1 });
  measure('wah', { aux: [0.1, 15, 2] });
  let m = fxVizModel('wah');
  assert.equal(m.follows, true);
  assert.ok(near(m.env, 20 / 54));
  assert.ok(near(m.hz, 400 * 5.5 ** (20 / 54)), `the envelope law, not 15 Hz: ${m.hz}`);
  measure('wah', { aux: [0.1, 640, 2] });
  assert.equal(fxVizModel('wah').hz, 640);
  setValues({ wah_mode: 0, wah_pedal: 1 });
  measure('wah', { aux: [0.1, 0, 2] });
  assert.ok(near(fxVizModel('wah').hz, 2200), 'the pedal law');
  for (const [aux2, q] of [[0.1, 0.7], [0.05, 0.7], [0.2, 0.3], [5, 5], [100, 40]]) {
    measure('wah', { aux: [0, 0, aux2] });
    assert.equal(fxVizModel('wah').q, q, `aux2 ${aux2}`);
  }
  measure('wah', { aux: [0, 0, 0] });
  assert.equal(fxVizModel('wah').envDb, -120);
});

test('fat: the hot latch follows clamp((stage / knee - 0.9) x 0.2, 0, 1), the knee 1 - shape / 3 in SQUASH', () => {
  const stageDb = 20 * Math.log10(0.9);
  setValues({ fat_mode: 3, fat_shape: 0.6 });
  measure('fat', { aux: [-2, stageDb, 0] });
  let m = fxVizModel('fat');
  assert.ok(near(m.knee, 0.8) && near(m.hotLevel, (0.9 / 0.8 - 0.9) * 0.2));
  assert.deepEqual([m.modeName, m.hot, m.state], ['SQUASH', true, 'hot']);
  setValues({ fat_mode: 0 });
  m = fxVizModel('fat');
  assert.deepEqual([m.knee, m.hotLevel, m.hot], [1, 0, false], 'the same peak under TAPE\'s knee');
  resetFxVizLevels();
  measure('fat', { aux: [-2, 20 * Math.log10(1.09), 0] }); // (1.09 - 0.9) x 0.2 = 0.038
  assert.equal(fxVizModel('fat').hot, true);
  measure('fat', { aux: [-2, 20 * Math.log10(0.97), 0] }); // 0.014: held
  assert.equal(fxVizModel('fat').hot, true);
  // The mode curves: IRON's fold normalised to its peak, SQUASH's blend.
  assert.ok(near(fatCurve(2, 1e-12, 0), 1e-12 / 1.2533));
  assert.ok(near(fatCurve(2, Math.sqrt(Math.PI / 2), 0), 1 / Math.sqrt(Math.PI / 2) / 1.2533));
  assert.ok(near(fatCurve(3, 2, 0.5), 0.5 * 1 + 0.5 * 1));
  assert.ok(near(fatCurve(3, 0.5, 0), 1.5 * (0.5 - 0.125 / 3)));
  assert.equal(fatCurve(1, NaN, 0.5), 0);
});

test('feedback saturation: the mode labels, the squash latch at 1.0 dB held from 0.6 dB, "not measured by this engine"', () => {
  const rows = [
    // feedback_sat, in, out, idle, hot, caption
    [0, -6, -7, false, true, 'MIXER −1.0 dB'],
    [1, -6, -6.7, false, true, 'TAPE −0.7 dB'],
    [2, -6, -6.5, false, false, 'TUBE −0.5 dB'],
    [3, -6, -6.9, false, false, 'DIODE −0.9 dB'],
    [4, -6, -7.2, false, true, 'FOLD −1.2 dB'],
    [4, -6, -7.2, true, false, ''],
    [4, -6, -6.7, false, false, 'FOLD −0.7 dB'],
  ];
  for (const [mode, inDb, outDb, idle, hot, caption] of rows) {
    setValues({ feedback_sat: mode, feedback: 0.42 });
    Object.assign(fbVizLevel, { known: true, idle, inDb, outDb });
    const d = draw('fbsat');
    assert.equal(d.model.hot, hot, `${mode} ${inDb} ${outDb} ${idle}`);
    assert.equal(d.g.texts.map((t) => t.text).join(), caption);
    assert.equal(d.said.label, `Feedback ${FB_SAT_LABELS[mode]}: 42%${caption ? `, return -6.0 dB, squash ${(inDb - outDb).toFixed(1)} dB` : ''}`);
  }
  setValues({ feedback_sat: 9 });
  assert.equal(fxVizModel('fbsat').modeLabel, 'FOLD', 'clamped to the list');

  // An engine whose frame header stops before the feedback return.
  resetFxMeters();
  resetFxVizLevels();
  adoptRegistry(FIXTURE.params);
  assert.ok(!draw('fbsat').said.title.includes('not measured'), 'no frame yet: nothing said about the engine');
  const short = [17, 17, 1, 48000, 800, 1, 0, 1, -10, -10, 0, 0, 0, 0, 0, -120, -120];
  short.push(...[0, 0, 0, -20, -20, -30, -30, -20, -20, 0, -20, -20, -30, -30, -20, -20, 0]);
  const f = adoptFxMeters({ frame: short, ids: ['stomp'], posParams: ['stomp_pos'] });
  noteFbVizMeters(f, () => {}, () => false);
  const { said, model } = draw('fbsat');
  assert.deepEqual([model.known, model.state], [false, 'unmeasured']);
  assert.equal(said.title.split('\n')[0], 'Feedback MIXER: 0% — not measured by this engine');
  assert.equal(said.title.split('\n')[1], 'The curve the return is saturated by, the band of it the loop is sweeping '
    + '(lit by how hard it squashes), the squash bar, and the return\'s waveform into and out of the stage');
});

test('tape: audible repeats, MULTI\'s taps, the live time, REVERSE\'s detune', () => {
  for (const [fb, taps] of [[0.5, 7], [0.995, 24], [0.999, 24], [1, 24], [0.01, 1], [0, 1], [0.35, 5]]) {
    assert.equal(tapeAudibleRepeats(fb), taps, `feedback ${fb}`);
  }
  setValues({ tape_feedback: 0.5 });
  assert.equal(fxVizModel('tape').taps, 7);
  for (const [wow, n] of [[1, 8], [0, 2], [0.5, 5]]) {
    setValues({ tape_wow: wow });
    const { multi } = fxVizModel('tape');
    assert.equal(multi.n, n, `wow ${wow}`);
    assert.equal(multi.at[n - 1], 1, 'the last tap at the span');
    assert.ok(multi.at.every((a, k) => k === 0 || a > multi.at[k - 1]));
  }
  setValues({ tape_speed: 15, tape_wow: 1 });
  const fast = fxVizModel('tape').multi;
  assert.ok(near(fast.at[1] - fast.at[0], (fast.at[0]) / 2), 'at twice the speed each gap is half the one before');

  setValues({ tape_time: 420 });
  assert.deepEqual([fxVizModel('tape').liveMs, fxVizModel('tape').timeMs], [420, 420], 'unmeasured: the set time');
  measure('tape', { aux: [431.5, -20, 0] });
  assert.equal(fxVizModel('tape').liveMs, 431.5);
  measure('tape', { aux: [0, -20, 0] });
  assert.equal(fxVizModel('tape').liveMs, 420, 'a measured 0 is no time');
  setValues({ tape_sync: 1, tape_note: 9, tempo: 100 });
  assert.equal(fxVizModel('tape').timeMs, 600, 'synced: a quarter at 100 bpm');

  setValues({ tape_mode: 2 });
  for (const [speed, cents] of [[15, 1200], [3.75, -1200], [10, Math.round(1200 * Math.log2(10 / 7.5))], [7.5, 0], [40, 1200]]) {
    setValues({ tape_speed: speed });
    assert.equal(fxVizModel('tape').detuneCents, cents, `speed ${speed}`);
  }
});

test('modulation: the rate in Hz or mHz, ENSEMBLE\'s live delay, PHASER\'s notches', () => {
  const rates = [[2.5, '2.50 Hz'], [1, '1.00 Hz'], [0.25, '250 mHz'], [0.0199999996, '20 mHz']];
  for (const [rate, text] of rates) {
    setValues({ modfx_rate: rate, modfx_mode: 0 });
    assert.equal(draw('modfx').said.label, `CHORUS: ${text}, depth 50%`);
  }
  setValues({ modfx_mode: 3, modfx_rate: 2.5 });
  measure('modfx', { aux: [0.3, -20, 12.34] });
  let d = draw('modfx');
  assert.deepEqual(d.g.texts.map((t) => t.text), ['12.3 ms']);
  assert.equal(d.said.title, 'Three voices — 2.50 Hz, depth 50%, spread 100% — 12.34 ms now');
  measure('modfx', { aux: [0.3, -20, 0] });
  assert.deepEqual(draw('modfx').g.texts.map((t) => t.text), ['2.50 Hz'], 'no delay measured: the rate');

  setValues({ modfx_mode: 2, modfx_depth: 1 });
  for (const [stages, notches] of [[0, 2], [1, 3], [2, 4], [3, 6]]) {
    setValues({ modfx_stages: stages });
    const m = fxVizModel('modfx');
    assert.equal(m.notches, notches);
    // Count the response's dips across the picture.
    const ys = Array.from({ length: 801 }, (_, i) => modfxResponse(m, i / 800, 0));
    const dips = ys.filter((y, i) => i > 0 && i < 800 && y < ys[i - 1] && y <= ys[i + 1]).length;
    assert.equal(dips, notches, `${m.stages} stages`);
    assert.match(draw('modfx').said.title, new RegExp(`^PHASER — 2.50 Hz, depth 100%, ${m.stages} stages`));
  }
});

test('cabinet: drivers from the model\'s spec (one 12-inch without it), the grid, the response, the words', () => {
  for (const [n, cols, rows] of [[1, 1, 1], [2, 2, 1], [4, 2, 2], [8, 4, 2], [16, 4, 4], [40, 4, 4]]) {
    assert.deepEqual(cabDriverGrid(n), { n: Math.min(16, n), cols, rows }, `${n} drivers`);
  }
  adoptEngineFrame();
  setValues({ cab_ir: 7 });
  let d = draw('cab');
  assert.deepEqual([d.model.drivers, d.model.coneIn, d.model.cols, d.model.rows], [4, 10, 2, 2]);
  assert.equal(d.said.label, 'Cab BASS810: 4x10 with STOCK');
  const response = d.g.painted.filter((op) => op.op === 'stroke' && op.subpaths.length === 1 && op.subpaths[0].length === 32);
  assert.equal(response.length, 1, 'the 32 measured values as one line');
  const floorY = 6 + 64;
  const ys = response[0].subpaths[0].map(([, y]) => y);
  FIXTURE.fxMeters.frame.slice(1038, 1070).forEach((db, i) => {
    assert.ok(near(ys[i], 6 + fxDbY(db, 64, 0, -48, 12)), `band ${i}`);
  });
  assert.ok(ys.every((y) => y <= floorY));

  // A shape without this model's spec, and a frame without the cabinet block.
  resetFxMeters();
  const frame = [8, 17, 1, 48000, 800, 1, 0, 1, 0, 0, 0, -20, -20, -30, -30, -20, -20, 0, -20, -20, -30, -30, -20, -20, 0];
  adoptFxMeters({ frame, ids: ['cab'], posParams: ['cab_pos'], cabSpecs: [[4, 12]] });
  noteFxVizMeters(fxMeterFrame(), () => {}, () => false);
  setValues({ cab_ir: 3 });
  d = draw('cab');
  assert.deepEqual([d.model.drivers, d.model.coneIn, d.model.respDb], [1, 12, null]);
  const flat = d.g.painted.filter((op) => op.op === 'stroke' && op.subpaths.length === 1 && op.subpaths[0].length === 2
    && op.subpaths[0][0][1] === op.subpaths[0][1][1]);
  assert.ok(flat.some((op) => near(op.subpaths[0][0][1], 6 + fxDbY(0, 64, 0, -48, 12))), 'a flat 0 dB line');

  const words = [
    [{ cab_mic_pos: 0, cab_mic_dist: 0.39 }, 'Cap, close'],
    [{ cab_mic_pos: 1.5, cab_mic_dist: 0.4 }, '45 mm · Edge/Cone, mid'],
    [{ cab_mic_pos: 3.5, cab_mic_dist: 0.75 }, 'Cone Edge › 23°, far'],
  ];
  for (const [values, said] of words) {
    setValues(values);
    assert.equal(draw('cab').said.title, `BASS410 — 1x12, STOCK on ${said} — low band -12.0 dB`.replace('-12.0', String(fxVizModel('cab').lowDb.toFixed(1))));
  }
  setValues({ cab_air: 1.2, cab_room_width: 0.5, cab_room_size: 1.5, cab_mic_pos: 0, cab_mic_dist: 0 });
  measure('cab', { aux: [-18, -3.5, 0] });
  assert.equal(draw('cab').said.title,
    'BASS410 — 1x12, STOCK on Cap, close, room 1.20 (room mic) width 0.50 x1.50 (-3.5 dB) — low band -18.0 dB');
  setValues({ cab_air: 0.5, cab_room_width: 0, cab_room_size: 1 });
  assert.match(draw('cab').said.title, /, room 0\.50 mono \(-3\.5 dB\) — /);
});

test('room plan: TRACKING at 0 with an empty reflectogram, TUNNEL at 1, the rooms between, 18 taps at unit energy', () => {
  const energy = (taps) => taps.reduce((e, t) => e + t.gain * t.gain, 0);
  for (let k = 0; k < CAB_ROOM_ARCHETYPES.length; k += 1) {
    for (const channel of [0, 1]) {
      const taps = cabRoomLatticeTaps(k, channel);
      assert.ok(taps.length > 0 && taps.length <= CAB_ROOM_MAX_TAPS, `${k}/${channel}: ${taps.length}`);
      assert.ok(near(energy(taps), 1, 1e-9));
      assert.ok(taps.every((t) => t.delay > 34 / 48 && t.delay < 250 / 3));
      assert.equal(cabRoomLatticeTaps(k, channel), taps, 'cached');
    }
    assert.notDeepEqual(cabRoomLatticeTaps(k, 0), cabRoomLatticeTaps(k, 1), 'each microphone hears its own room');
  }
  assert.ok(near(energy(cabRoomMorphTaps(1, 0.3)), 1, 1e-9));

  const ink = (d) => d.g.painted.filter((op) => op.op === 'stroke' && op.alpha > 0 && op.subpaths.length >= 1
    && op.subpaths.every((s) => s.length === 2 && s[0][0] === s[1][0]) && op.subpaths.length === d.model.taps.length);
  const rows = [
    // shape, k, u, dims, caption
    [0, 0, 0, CAB_ROOM_ARCHETYPES[0].dims, 'the tracking room'],
    [1, 3, 1, CAB_ROOM_ARCHETYPES[4].dims, 'WAREHOUSE → TUNNEL · 100%'],
    [0.375, 1, 0.5, [5.4, 5.2, 5.45], 'TILED BATH → CISTERN · 50%'],
    [0.05, 0, 0.2, null, 'TRACKING → TILED BATH · 20%'],
  ];
  adoptEngineFrame();
  for (const [shape, k, u, dims, caption] of rows) {
    setValues({ cab_room_shape: shape });
    const d = draw('cabroom');
    assert.deepEqual([d.model.k, d.model.caption], [k, caption], `shape ${shape}`);
    assert.ok(near(d.model.u, u), `u at ${shape}`);
    if (dims) d.model.geometry.dims.forEach((v, i) => assert.ok(near(v, dims[i]), `dims at ${shape}`));
    assert.equal(d.said.label.split(', ')[1], caption);
    const bars = ink(d);
    if (shape === 0) assert.equal(bars.length, 0, 'an empty reflectogram');
    else assert.equal(bars.length, 1, `${shape}: the reflectogram`);
  }
  setValues({ cab_room_shape: 1 });
  const tunnel = fxVizModel('cabroom').taps;
  const own = cabRoomLatticeTaps(4, 0);
  assert.equal(tunnel.length, own.length, 'at 1 only TUNNEL\'s own reflections');
  setValues({ cab_room_shape: 0.375, cab_room_size: 2 });
  assert.equal(draw('cabroom').said.title,
    'Room shape 0.38 — TILED BATH → CISTERN · 50%\n5.4 × 5.2 × 5.4 m, reflectivity 0.93, size ×2.00\n'
    + `${fxVizModel('cabroom').taps.length} reflections, the loudest 18 of each room`);
});

test('EQ: the axis spans at least 6 dB each way; bypassed or without a spectrum the curve only; 32 bars with one', () => {
  assert.equal(fxVizModel('eq').spanDb, 15);
  adoptEngineFrame((v) => {
    for (let i = 1006; i < 1038; i += 1) v[i] = -40;
    return v;
  });
  measure('eq', { aux: [-20, -18, -16] });
  let d = draw('eq');
  const bars = eqSpectrumBars(d.model);
  assert.equal(bars.length, 32);
  assert.ok(near(bars[0].loHz, 20) && near(bars[31].hiHz, 20000, 1e-6) && near(bars[0].hiHz, 20 * 1000 ** (1 / 32)));
  assert.ok(bars.every((b) => near(b.level, 0.6)));
  const spectrum = (g) => g.painted.filter((op) => op.op === 'fillRect' && op.style === PALETTE.signal && near(op.alpha, 0.38));
  assert.equal(spectrum(d.g).length, 32);
  assert.equal(spectrum(draw('eq', 'bypassed').g).length, 0, 'bypassed: the curve only');
  resetFxMeters();
  adoptFxMeters({ frame: [8, 17, 1, 48000, 800, 1, 0, 1, ...new Array(17).fill(0)], ids: ['eq'], posParams: ['eq_pos'] });
  d = draw('eq');
  assert.deepEqual([d.model.spec, spectrum(d.g).length], [null, 0], 'no spectrum: the curve only');

  // A gain range narrower than 6 dB still spans 6.
  adoptRegistry(FIXTURE.params.map((p) => (p.id === 'eq_low_gain' ? { ...p, min: -3, max: 3 } : p)));
  assert.equal(fxVizModel('eq').spanDb, 6);
});

test('reverb slot: two decays over at least 10 s, the decay as its caption, a dot at the tail when measured', () => {
  let d = draw('plate', 'quiet');
  assert.equal(d.model.spanS, 10);
  assert.deepEqual(d.g.texts.map((t) => t.text), ['2.20 s']);
  const decays = d.g.painted.filter((op) => op.op === 'stroke' && op.subpaths[0]?.length === 97);
  assert.deepEqual(decays.map((op) => op.style), [PALETTE.muted, PALETTE.fx], 'the damped highs, then the decay');
  assert.equal(d.g.calls.filter(([name]) => name === 'arc').length, 0, 'no tail measured: no dot');
  measure('plate', { aux: [-20, -26, -30] });
  d = draw('plate');
  const dots = d.g.calls.filter(([name]) => name === 'arc');
  assert.equal(dots.length, 1);
  const t = (-Math.log10(40 / 84) * 2.20000005) / 3;
  assert.ok(near(dots[0][1], 6 + (t / 10) * (380 - 12), 1e-6), 'the dot where the tail has decayed to');
  assert.equal(d.said.title, 'HALL — 2.20 s, damping 35%, size 1.00x — tail -20.0 dB, tank -26.0 dB');
});

// The words of each kind over a known model: the defaults before any frame, then measured.
test('labels and titles: each kind\'s words before any frame and once measured', () => {
  const before = {
    amp: ['Amp CLEAN: clean, no signal measured yet', 'CLEAN — drive 50%, no signal measured yet'],
    comp: ['Compressor VCA: threshold 0.0 dB, ratio 1.0:1, 0.0 dB reduction', 'VCA — 1.0:1 over 0.0 dB — no signal measured yet'],
    tape: ['Delay: tape, 350 ms between repeats, 5 audible', 'TAPE, 350 ms — feedback 35%, 5 audible repeats, ping-pong'],
    stomp: ['Stomp SCREAM: drive 46%', 'SCREAM — drive 46%, tone 50%'],
    wah: ['Wah WAH VOX BANDPASS: corner at 938 Hz', 'WAH VOX — BANDPASS, 938 Hz, Q 0.7 (pedal 50%)'],
    plate: ['Calderine HALL: 2.20 s decay', 'HALL — 2.20 s, damping 35%, size 1.00x'],
    modfx: ['CHORUS: 500 mHz, depth 50%', 'CHORUS — 500 mHz, depth 50%'],
    cab: ['Cab 4X12: 1x12 with STOCK', '4X12 — 1x12, STOCK on Cap, close'],
    eq: ['EQ: 0.0, 0.0, 0.0 dB', '120 Hz +0.0 · 1.0k Hz +0.0 · 6.0k Hz +0.0 dB'],
    fat: ['Fat TAPE: drive +6.2 dB', 'TAPE — drive +6.2 dB, shape 50%, density 30%, auto gain'],
    fbsat: ['Feedback MIXER: 0%', null],
    cabroom: ['Cab room plan: shape 0.00, the tracking room, 4.7 by 3.6 metres', null],
  };
  for (const kind of FX_VIZ_KINDS) {
    const { said } = draw(kind);
    assert.equal(said.label, before[kind][0], kind);
    if (before[kind][1] !== null) assert.equal(said.title, before[kind][1], kind);
  }

  const measured = [
    ['amp', {}, [-13, 0.12, 0.8], 'Amp CLEAN: clipping 12% of the time, -13.0 dB in',
      'CLEAN — drive 50%, -13.0 dB in, 12% clipped, rail 80%'],
    ['comp', { comp_multiband: 1, comp_thresh: -24, comp_ratio: 4 }, [-6.25, -12, -7],
      'Compressor VCA (multiband): threshold -24.0 dB, ratio 4.0:1, 6.3 dB reduction',
      'VCA — 4.0:1 over -24.0 dB — 6.3 dB reduction, detector -12.0 dB'],
    ['stomp', { stomp_circuit: 2 }, [-12, 0.3, 6], 'Stomp RAT: drive 46%, 30% clipped, -12.0 dB into the circuit',
      'RAT — drive 46%, tone 50% — -12.0 dB after Input, 30% clipped'],
    ['wah', { wah_mode: 1, wah_sens: -0.5, wah_response: 0 }, [0.2, 1234, 3], 'Wah WAH VOX LOWPASS: corner at 1.23 kHz',
      'WAH VOX — LOWPASS, 1.23 kHz, Q 3.0 (following the signal, inverted, envelope 48%)'],
    ['fat', { fat_auto: 0 }, [-3.25, -4, 2], 'Fat TAPE: drive +6.2 dB, gain -3.3 dB',
      'TAPE — drive +6.2 dB, shape 50%, density 30%; the stage peaks at -4.0 dBFS, gain change -3.3 dB'],
    ['tape', { tape_feedback: 0.005, tape_pingpong: 0 }, [351.26, -20, 0.4], 'Delay: tape, 350 ms between repeats, 1 audible',
      'TAPE, 350 ms — feedback 1%, 1 audible repeat — running 351.3 ms, record saturation 40%'],
    ['tape', { tape_mode: 1, tape_time: 1250 }, [1249.5, -20, 0.4], 'Delay: digital, 1.25 s between repeats, 5 audible',
      'DIGITAL, 1.25 s — feedback 35%, 5 audible repeats, ping-pong — running 1249.5 ms'],
    ['tape', { tape_mode: 2, tape_speed: 15, tape_sync: 1, tape_note: 9 }, [500, -20, 0.4],
      'Delay: reverse, 500 ms (1/4 synced) window, detuned +1200 ct',
      'REVERSE, 500 ms (1/4 synced) window — an event returns between 0 and 1000 ms, read backwards at +1200 ct; '
      + 'seam smear 71.3 ms, feedback 35%, ping-pong'],
    ['tape', { tape_mode: 3, tape_wow: 1 }, [350, -20, 0], 'Delay: multi-tap, 8 taps in 350 ms, 40 drawn',
      'MULTI, 8 taps inside 350 ms — the last at the span, feedback 35% repeats the pattern, taps alternating left and right'],
    ['modfx', { modfx_mode: 1, modfx_rate: 0.8 }, [0.2, -20, 3.456], 'FLANGER: 800 mHz, depth 50%',
      'FLANGER — 800 mHz, depth 50%, 3.46 ms delay now'],
    ['eq', { eq_low_gain: 3.25, eq_mid_freq: 2500, eq_mid_gain: -4, eq_high_freq: 12000 }, [-20, -20, -20],
      'EQ: 3.3, -4.0, 0.0 dB', '120 Hz +3.3 · 2.5k Hz -4.0 · 12.0k Hz +0.0 dB'],
  ];
  for (const [kind, values, aux, label, title] of measured) {
    resetFxVizLevels();
    adoptRegistry(FIXTURE.params);
    setValues(values);
    measure(kind, { aux });
    const { said } = draw(kind);
    assert.deepEqual([said.label, said.title], [label, title], kind);
  }
});

test('captions, moving parts and the backdrop\'s colours only in the quiet, live and hot states', () => {
  adoptEngineFrame();
  setValues({ feedback: 0.5, feedback_sat: 2, cab_room_shape: 0.5 });
  const aux = {
    amp: [-6, 0.3, 0.7], comp: [-14, -6, -3], tape: [352, -20, 0.6], stomp: [-12, 0.3, 6], wah: [0.3, 900, 2],
    plate: [-20, -26, -30], modfx: [0.25, -20, 4], cab: [-10, -6, 0], eq: [-20, -18, -16], fat: [-3, -1, 2],
  };
  for (const [rail, a] of Object.entries(aux)) measure(rail, { aux: a, outOver: true });
  Object.assign(fbVizLevel, { known: true, idle: false, inDb: -3, outDb: -6 });
  const captioned = new Set(['amp', 'comp', 'tape', 'stomp', 'wah', 'plate', 'modfx', 'fat', 'fbsat']);
  for (const kind of FX_VIZ_KINDS) {
    const asleep = draw(kind, 'asleep').g.painted.length;
    for (const st of STATES) {
      const { g } = draw(kind, st);
      if (FX_VIZ_LOOK[st].overlay) {
        assert.equal(g.texts.length, captioned.has(kind) ? 1 : 0, `${kind} ${st}: its caption`);
        if (kind !== 'cabroom') assert.ok(g.painted.length > asleep, `${kind} ${st}: its moving parts`);
      } else {
        // Unmeasured, asleep or bypassed: the shape alone, in the line and muted colours.
        assert.deepEqual(g.texts, [], `${kind} ${st}: no caption`);
        const lit = g.painted.filter((op) => ![PALETTE.line, PALETTE.muted].includes(op.style) && op.alpha > 0);
        assert.deepEqual(lit.map((op) => [op.op, op.style]), [], `${kind} ${st}: only the shape`);
      }
    }
  }
});

test('the stage pair: equal signals overlap exactly on the drawn paths, at any gain the slot applied', () => {
  const f = adoptEngineFrame();
  const amp = f.slots.find((s) => s.rail === 'amp');
  const { cols, scopeMin, scopeMax } = fxMeterBlocks();
  const inAt = amp.position * cols;
  const outAt = (amp.position + 1) * cols;
  const drawnPair = (inRmsDb, outRmsDb) => {
    measure('amp', { inRmsDb, outRmsDb, aux: [-13, 0, 1] });
    const { g } = draw('amp', 'live');
    const outline = g.painted.find((op) => op.op === 'stroke' && op.style === PALETTE.muted && op.alpha === 0.75);
    const band = g.painted.find((op) => op.op === 'fill' && op.style === PALETTE.fx && op.alpha === 0.45);
    assert.ok(outline && band, 'the input outline and the output band');
    // The outline's maxima, and the band's top edge (drawn along the maxima first).
    return { maxima: outline.subpaths[0], top: band.subpaths.flat().slice(0, cols) };
  };
  // The engine's frame carries one waveform at every boundary: in and out are equal.
  for (let c = 0; c < cols; c += 1) assert.equal(scopeMax[inAt + c], scopeMax[outAt + c]);
  for (const [inRmsDb, outRmsDb] of [[-20, -20], [-70, -70]]) {
    const { maxima, top } = drawnPair(inRmsDb, outRmsDb);
    assert.deepEqual(top, maxima, `RMS in ${inRmsDb}, out ${outRmsDb}: the output exactly over the input`);
  }
  // The slot doubles the signal: drawn at the input's scale times its gain, it still overlaps.
  for (let c = 0; c < cols; c += 1) {
    scopeMax[outAt + c] = 2 * scopeMax[inAt + c];
    scopeMin[outAt + c] = 2 * scopeMin[inAt + c];
  }
  for (const [inRmsDb, outRmsDb] of [[-20, -20 + 20 * Math.log10(2)], [-70, -70]]) {
    const { maxima, top } = drawnPair(inRmsDb, outRmsDb);
    top.forEach(([x, y], i) => assert.ok(x === maxima[i][0] && near(y, maxima[i][1], 1e-9), `column ${i}`));
  }
  // A slot that flattens the tops at the same RMS: what differs is the shape.
  const knee = 0.5 * fxScopePeak({ base: inAt, cols });
  for (let c = 0; c < cols; c += 1) {
    scopeMax[outAt + c] = Math.min(scopeMax[inAt + c], knee);
    scopeMin[outAt + c] = scopeMin[inAt + c];
  }
  const { maxima, top } = drawnPair(-20, -20);
  top.forEach(([, y], i) => {
    if (scopeMax[inAt + i] > knee) assert.ok(y > maxima[i][1] + 1, `column ${i}: the clipped top inside the outline`);
    else assert.equal(y, maxima[i][1], `column ${i}: below the knee, on the outline`);
  });
  assert.equal(fxStageGain(-70, -70, 0.5, 0.25), 0.5, 'without RMS: the peaks\' ratio');
  assert.equal(fxStageGain(-70, -70, 0, 0.25), 1, 'no input: unity');
});

test('bad measurements are clamped or dropped: no picture writes a NaN into a path, a label or a title', () => {
  const rows = [
    ['amp', () => measure('amp', { aux: [NaN, 5, 0.05] }), { clip: 1, rail: 0.2, inDb: -60 }],
    ['amp', () => measure('amp', { aux: [-10, -3, Infinity] }), { clip: 0, rail: 1 }],
    ['wah', () => measure('wah', { aux: [NaN, NaN, 1e9] }), { q: 40, envDb: -120 }],
    ['wah', () => measure('wah', { aux: [-1, 30, NaN] }), { q: 0.7, hz: 30 }],
    ['stomp', () => measure('stomp', { aux: [NaN, NaN, 6] }), { measured: false, clip: 0 }],
    ['comp', () => measure('comp', { aux: [NaN, NaN, NaN] }), { gr: 0, detDb: -60 }],
    ['fat', () => measure('fat', { aux: [NaN, NaN, NaN] }), { gainDb: 0, stagePeakDb: -60, hot: false }],
    ['tape', () => measure('tape', { aux: [NaN, NaN, 7] }), { liveMs: 350, sat: 1 }],
    ['modfx', () => measure('modfx', { aux: [-3, NaN, NaN] }), { phase: 0, delayMs: 0 }],
    ['plate', () => measure('plate', { aux: [NaN, NaN, NaN] }), { tailDb: -60 }],
    ['cab', () => {
      adoptEngineFrame();
      fxMeterBlocks().cab[5] = NaN;
      measure('cab', { aux: [NaN, NaN, 0] });
    }, { excursion: 0, lowDb: -60 }],
    ['eq', () => {
      adoptEngineFrame();
      fxMeterBlocks().spec.fill(-30);
      fxMeterBlocks().spec[3] = NaN;
      measure('eq', { aux: [NaN, -20, -20] });
    }, { bandDb: [-60, -20, -20] }],
    ['fbsat', () => Object.assign(fbVizLevel, { known: true, idle: false, inDb: NaN, outDb: -10 }), { squashDb: 0, excursion: 0 }],
    ['tape', () => {
      measure('tape', { aux: [300, -20, 0] });
      fxTapeHistory.values.fill(-20);
      fxTapeHistory.values[4] = NaN;
      fxTapeHistory.count = FX_TAPE_COLS;
    }, { columns: FX_TAPE_COLS }],
    ['amp', () => {
      // A registry that names fewer choices than its range: the index as text.
      adoptRegistry(FIXTURE.params.map((p) => (p.id === 'amp_model' ? { ...p, choices: ['CLEAN', 'CRUNCH'] } : p)));
      setValues({ amp_model: 5 });
    }, { model: '5' }],
    ['eq', () => setValues({ eq_mid_q: NaN, eq_low_freq: Infinity, eq_mid_gain: 80 }), { midQ: 0.699999988, lowHz: 120, midDb: 15 }],
  ];
  for (const [kind, setUp, expected] of rows) {
    resetFxMeters();
    resetFxVizLevels();
    adoptRegistry(FIXTURE.params);
    setUp();
    for (const st of STATES) {
      const { g, said, model } = draw(kind, st);
      for (const [field, value] of Object.entries(expected)) assert.deepEqual(model[field], value, `${kind}.${field}`);
      assert.deepEqual(g.nonFinite, [], `${kind} ${st}: a number that is not finite reached the canvas`);
      for (const text of [said.label, said.title, ...g.texts.map((t) => t.text)]) assert.doesNotMatch(text, /NaN|Infinity/, kind);
    }
  }
  // The cabinet's response and the spectrum leave the bad value out of their paths.
  resetFxMeters();
  resetFxVizLevels();
  adoptRegistry(FIXTURE.params);
  adoptEngineFrame();
  fxMeterBlocks().cab[5] = NaN;
  const strokes = draw('cab').g.painted.filter((op) => op.op === 'stroke');
  const line = strokes.find((op) => op.subpaths.flat().length === 31);
  assert.ok(line, `the response drawn without its bad band: ${JSON.stringify(strokes.map((op) => op.subpaths.map((sp) => sp.length)))}`);
  assert.deepEqual(line.subpaths.map((s) => s.length), [5, 26]);
});

test('the parameter readers: clamped to the registry, its own value for a bad one, the taper, the choice label', () => {
  setValues({ stomp_drive: 1000, comp_thresh: NaN, cab_ir: 3.4 });
  assert.equal(fxValue('stomp_drive'), 100);
  assert.equal(fxValue('comp_thresh'), 0, 'not a number: the registry\'s own value');
  assert.equal(fxValue('no_such_id'), 0);
  assert.deepEqual(fxRange('no_such_id'), { min: 0, max: 1 });
  assert.equal(fxNorm('stomp_drive'), 1);
  setValues({ stomp_drive: 1 });
  assert.ok(near(fxNorm('stomp_drive'), Math.log(1 / 0.0199999996) / Math.log(100 / 0.0199999996)), 'the knob\'s log taper');
  setValues({ tape_time: 760 });
  assert.ok(near(fxNorm('tape_time'), (760 - 20) / 1480), 'a linear knob');
  assert.equal(fxChoice('cab_ir'), 'BASS410');
  assert.equal(fxChoice('tape_time'), '760', 'no labels: the value as its index');
  assert.equal(fxMix('#000000', '#ffffff', 0.5), '#808080');
  assert.equal(fxMix('rgb(1,2,3)', '#ffffff', 0.5), 'rgb(1,2,3)');
  assert.equal(fxAlpha('#ff9436', 0.5), '#ff943680');
  assert.equal(fxAlpha('red', 0.5), 'red');
  assert.equal(fxDbY(12, 100, 10, -48, 12), 10);
  assert.equal(fxDbY(-100, 100, 10, -48, 12), 90);
  assert.ok(Number.isNaN(fxDbY(NaN, 100, 10, -48, 12)), 'left out of a path');
});
