// The reverb console, its six pictures, the mapping generator's surface and the combiner's
// formula in Node: the algorithm table and its pills' groups, the module's layout against a
// registry, the room table and the early taps against the engine's own (the fixture), the
// stroke's arithmetic, the decay and ducking models from meter frames, every picture's words
// as a table over known knobs, the tone curve inside its box at every setting, what the
// drawings paint on a recording canvas, and bad values, none of which may reach a label, a
// title or a path as NaN.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineFixture } from '../support/fixture.mjs';
import { recordingContext } from '../support/canvas_recorder.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { state } from '../../src/registry/page_state.js';
import { GROUPS } from '../../src/data/rails.js';
import { resolveRail } from '../../src/console/rail_resolve.js';
import { VELM_MODE_GROUPS, VELM_MODES } from '../../src/data/velm_modes.js';
import { VELM_OBJECT_Z, VELM_SHAPE_ARCHETYPES } from '../../src/data/velm_shape_archetypes.js';
import { VELM_TIMELINE_COLS, VELM_VIZ_KIND_BY_PARAM, VELM_VIZ_KINDS } from '../../src/data/velm_viz_params.js';
import { calderineLayout, velmModeView } from '../../src/console/calderine_model.js';
import {
  mapBarRect, mapStepAt, mapStepCount, mapStrokeWrites, mapValueAt,
} from '../../src/console/map_stroke.js';
import { combinerFormulaView } from '../../src/console/combiner_formula.js';
import { noteVelmMeters, resetVelmLevels, velmTimeline } from '../../src/displays/velm_levels.js';
import { drawVelmDecay, velmDecayModel, velmDecayWords } from '../../src/displays/velm_decay.js';
import { drawVelmDuck, velmDuckModel, velmDuckWords } from '../../src/displays/velm_duck.js';
import { drawVelmTone, velmToneCurve, velmToneModel, velmToneWords } from '../../src/displays/velm_tone.js';
import { drawVelmShimmer, velmShimmerModel, velmShimmerWords } from '../../src/displays/velm_shimmer.js';
import {
  drawVelmMotion, velmMotionModel, velmMotionPhase, velmMotionWords,
} from '../../src/displays/velm_motion.js';
import { drawVelmRoom, velmRoomModel, velmRoomWords } from '../../src/displays/velm_room.js';
import { velmShapeBankTaps, velmShapeGeometry } from '../../src/displays/velm_room_geometry.js';

const FIXTURE = engineFixture();
const PALETTE = Object.freeze({ wet: '#5a80f2', shim: '#b98cff', line: '#24303a', muted: '#85939d' });
const near = (a, b, tol = 1e-9) => Math.abs(a - b) <= tol * Math.max(1, Math.abs(b));
const PLATE = GROUPS.find((g) => g.key === 'plate');

beforeEach(() => {
  adoptRegistry(FIXTURE.params);
  resetVelmLevels();
});

// A decoded meter frame carrying the reverb slot ({in, out} dB on both channels), as the
// decoder hands it to the hinge.
function frame({ inDb = -60, outDb = -60, bypassed = false, sleeping = false, enabled = true, rail = 'plate' } = {}) {
  return {
    sleeping,
    enabled,
    slots: [
      { rail: 'tape', bypassed: false, inPeak: [0, 0], outPeak: [0, 0] },
      { rail, bypassed, inPeak: [inDb, inDb - 3], outPeak: [outDb - 1, outDb] },
    ],
  };
}

test('the ten algorithms and their three pill groups, as the panel lists them', () => {
  const rows = [
    [0, 'hall', 'Hall', 'Natural', 'Balanced concert hall with smooth modulation and an immediate, dense tail.'],
    [1, 'bloom', 'Bloom', 'Character', 'Slow-building wash whose density rises behind the source.'],
    [2, 'cosmic', 'Deep Space', 'Cinematic', 'Huge, dark non-physical space with long echoes that dissolve into a wash.'],
    [3, 'chorus', 'Chorus Space', 'Character', 'Bright, pitch-mobile 1980s-style modulation for pads and synths.'],
    [4, 'plate', 'Plate', 'Character', 'Bright steel plate: instant density, no discrete reflections, fast subtle shimmer of modulation.'],
    [5, 'vintage', 'Tape Chamber', 'Character', 'Warm chamber with in-loop bandwidth loss, quantization, and slow wow.'],
    [6, 'room', 'Ambience', 'Natural', 'Compact room with early reflections for natural placement and everyday glue.'],
    [7, 'gated', 'Gated', 'Cinematic', 'Dense, punchy ambience with a sharply sculpted tail for drums and rhythmic sources.'],
    [8, 'reverse', 'Reverse', 'Cinematic', 'A slow-rising, reverse-like swell that blooms toward the source instead of away from it.'],
    [9, 'realRoom', 'Room', 'Natural', 'Natural studio room with physically scaled reflections, realistic distance cues, and a short material-shaped tail.'],
  ];
  assert.deepEqual(VELM_MODES.map((m) => [m.id, m.key, m.label, m.group, m.description]), rows);
  assert.deepEqual(VELM_MODE_GROUPS.map((g) => [g.label, [...g.modes]]),
    [['Natural', [9, 0, 6]], ['Character', [4, 1, 5, 3]], ['Cinematic', [2, 7, 8]]]);
  // Every mode in exactly one group, the group its row names.
  for (const g of VELM_MODE_GROUPS) for (const id of g.modes) assert.equal(VELM_MODES[id].group, g.label);
  assert.equal(VELM_MODE_GROUPS.flatMap((g) => g.modes).length, 10);
  // The engine's selector has the same ten algorithms in the same order.
  assert.equal(FIXTURE.params.find((p) => p.id === 'plate_velm_mode').choices.length, VELM_MODES.length);

  for (const [value, mode] of [[9, 9], [8.6, 9], [0.4, 0], [-0.4, 0], [12, -1], [-1, -1], [NaN, -1], [undefined, -1]]) {
    const view = velmModeView(value);
    assert.equal(view.mode, mode, `mode value ${value}`);
    assert.equal(view.description, mode >= 0 ? VELM_MODES[mode].description : '');
  }
});

test('the module\'s layout places every member of the rail once, and leaves out what the registry lacks', () => {
  const order = FIXTURE.params.map((p) => p.id);
  const resolved = (has) => {
    const r = resolveRail(PLATE, order, has);
    return new Set([...r.ids, ...r.toggles]);
  };
  const all = resolved((id) => order.includes(id));
  const layout = calderineLayout(all);
  assert.deepEqual(layout.head, ['plate_velm_mode', 'plate_fx_bus', 'plate_on', 'plate_velm_freeze']);
  assert.deepEqual(layout.core, ['plate_decay', 'plate_size', 'plate_damping', 'plate_diffusion', 'plate_mix', 'plate_width']);
  assert.deepEqual(layout.rest, [], 'every member of the rail has its place');
  assert.deepEqual(layout.panels.map((p) => [p.title, p.clusters.map((c) => c.label)]), [
    ['Space & Tone', ['Pre-Delay', 'Color & Early', 'Room', 'Decay Multipliers & Filters']],
    ['Motion & Ducking', ['Chorus Motion', 'Clarity & Presence', 'Dynamic Ducking']],
    ['Advanced Harmonics & Output', ['Shimmer Voices', 'Levels']],
  ]);
  const cluster = (label) => layout.panels.flatMap((p) => p.clusters).find((c) => c.label === label);
  assert.deepEqual(cluster('Color & Early').switches, ['plate_velm_early_bypass']);
  assert.deepEqual(cluster('Dynamic Ducking').rows, [
    ['plate_velm_duck', 'plate_velm_duck_thresh', 'plate_velm_duck_attack'],
    ['plate_velm_duck_release', 'plate_velm_duck_spectral', 'plate_velm_duck_freq'],
  ]);
  assert.deepEqual(cluster('Room').picture, { kind: 'room', title: 'Plan', tag: 'SHAPE' });
  const placed = [...layout.head, ...layout.core,
    ...layout.panels.flatMap((p) => p.clusters.flatMap((c) => [...c.rows.flat(), ...c.switches]))];
  assert.equal(new Set(placed).size, placed.length, 'no control placed twice');
  assert.deepEqual(new Set(placed), all);

  // Without the shimmer delay its row keeps the rest; without both levels the cluster goes;
  // a member the layout does not know is kept for a row of its own.
  const fewer = calderineLayout(new Set([...all].filter((id) => !['plate_velm_shim_delay', 'plate_velm_wet_gain',
    'plate_velm_output'].includes(id)).concat('plate_velm_new_knob')));
  const shimmer = fewer.panels[2].clusters.find((c) => c.label === 'Shimmer Voices');
  assert.deepEqual(shimmer.rows[2], ['plate_velm_shim_sync', 'plate_velm_shim_note']);
  assert.deepEqual(fewer.panels[2].clusters.map((c) => c.label), ['Shimmer Voices']);
  assert.deepEqual(fewer.rest, ['plate_velm_new_knob']);
});

test('the four rooms are the engine\'s, field for field, and the taps of a shape are the engine\'s taps', () => {
  assert.equal(VELM_SHAPE_ARCHETYPES.length, FIXTURE.velmRooms.length);
  VELM_SHAPE_ARCHETYPES.forEach((room, k) => {
    const e = FIXTURE.velmRooms[k];
    assert.deepEqual([...room.dims], e.dims, `${room.name} dims`);
    assert.deepEqual([...room.source], e.source, `${room.name} source`);
    assert.deepEqual([...room.listener], e.listener, `${room.name} listener`);
    assert.equal(room.reflectivity, e.reflectivity, `${room.name} reflectivity`);
    assert.deepEqual(room.objects.map((o) => [o.x, o.y, o.gain]), e.objects, `${room.name} objects`);
  });
  assert.deepEqual(VELM_SHAPE_ARCHETYPES.map((r) => r.name), ['STUDIO', 'CORRIDOR', 'CHAMBER', 'HALL']);
  assert.equal(VELM_OBJECT_Z, 1.4);

  assert.ok(FIXTURE.velmShapeTaps.length >= 2);
  for (const bank of FIXTURE.velmShapeTaps) {
    const taps = velmShapeBankTaps(velmShapeGeometry(bank.shape));
    assert.equal(taps.length, 49);
    taps.forEach((t, i) => {
      const row = [t.tL, t.tR, t.gLL, t.gLR, t.gRL, t.gRR, t.absorb];
      row.forEach((v, f) => assert.ok(near(v, bank.taps[i][f], 1e-12), `shape ${bank.shape}, tap ${i}, field ${f}: ${v} against ${bank.taps[i][f]}`));
    });
  }
});

test('room geometry: which rooms a shape stands between, how far, and the share of the early field', () => {
  const rows = [
    // shape, k, u, from, to, blend, caption
    [0, 0, 0, 'STUDIO', 'CORRIDOR', 0, 'the algorithm\'s own room'],
    [0.1, 0, 0.3, 'STUDIO', 'CORRIDOR', 2 / 3, 'STUDIO → CORRIDOR · 30%'],
    [1 / 3, 1, 0, 'CORRIDOR', 'CHAMBER', 1, 'CORRIDOR → CHAMBER · 0%'],
    [0.5, 1, 0.5, 'CORRIDOR', 'CHAMBER', 1, 'CORRIDOR → CHAMBER · 50%'],
    [1, 2, 1, 'CHAMBER', 'HALL', 1, 'CHAMBER → HALL · 100%'],
  ];
  for (const [shape, k, u, from, to, blend, caption] of rows) {
    const g = velmShapeGeometry(shape);
    assert.equal(g.k, k, `k at ${shape}`);
    assert.ok(near(g.u, u, 1e-12), `u at ${shape}: ${g.u}`);
    assert.deepEqual([g.nearest.from, g.nearest.to], [from, to]);
    assert.ok(near(g.blend, blend, 1e-12), `blend at ${shape}`);
    state.values.plate_velm_shape = shape;
    assert.equal(velmRoomModel().caption, caption);
  }
  // Halfway from the corridor to the chamber, every field is the mean of the two.
  const [a, b] = [VELM_SHAPE_ARCHETYPES[1], VELM_SHAPE_ARCHETYPES[2]];
  const half = velmShapeGeometry(0.5);
  half.dims.forEach((d, i) => assert.ok(near(d, (a.dims[i] + b.dims[i]) / 2, 1e-12)));
  assert.ok(near(half.objects[0].gain, (a.objects[0].gain + b.objects[0].gain) / 2, 1e-12));
  // The hall at 1 is the hall itself; outside 0..1 and not a number clamp.
  assert.deepEqual(velmShapeGeometry(1).dims, [...VELM_SHAPE_ARCHETYPES[3].dims]);
  assert.deepEqual(velmShapeGeometry(7).dims, velmShapeGeometry(1).dims);
  assert.deepEqual(velmShapeGeometry(NaN).dims, velmShapeGeometry(0).dims);

  // The bank: 46 images of orders 1..3 and three objects; the louder ear's energy is 0.58^2.
  for (const shape of [0, 0.2, 0.5, 0.9, 1]) {
    const taps = velmShapeBankTaps(velmShapeGeometry(shape));
    assert.equal(taps.length, 49);
    const orders = taps.map((t) => t.order);
    assert.deepEqual([1, 2, 3].map((n) => orders.slice(0, 46).filter((o) => o === n).length), [6, 16, 24]);
    assert.deepEqual(orders.slice(46), [1, 1, 1]);
    const eL = taps.reduce((s, t) => s + t.gLL ** 2 + t.gLR ** 2, 0);
    const eR = taps.reduce((s, t) => s + t.gRL ** 2 + t.gRR ** 2, 0);
    assert.ok(near(Math.max(eL, eR), 0.58 ** 2, 1e-12), `energy at ${shape}`);
    assert.ok(taps.every((t) => t.absorb <= 0.82 && t.tL > 0 && t.tR > 0));
  }
});

test('a stroke\'s arithmetic: the step and value under the pointer, and the line a fast move draws', () => {
  // Step under x of n steps; value under y on a 96 px surface (0.94 of the half height is 1).
  for (const [x, n, step] of [[0, 16, 0], [0.999, 16, 15], [1, 16, 15], [1.5, 16, 15], [-0.2, 16, 0], [0.5, 16, 8],
    [0.5, 128, 64], [NaN, 16, 0]]) {
    assert.equal(mapStepAt(x, n), step, `x ${x} of ${n}`);
  }
  for (const [y, erase, value] of [[48, false, 0], [0, false, 1], [96, false, -1], [48 - 0.94 * 24, false, 0.5],
    [-40, false, 1], [200, false, -1], [10, true, 0], [NaN, false, 0]]) {
    assert.ok(near(mapValueAt(y, 96, erase), value, 1e-12), `y ${y}${erase ? ' erasing' : ''}`);
  }

  // From step 2 to step 9 (counting from 1: indices 1 and 8) in one move: 3..8 on the line.
  const writes = mapStrokeWrites({ step: 1, value: -0.4 }, 8, 1);
  assert.deepEqual(writes.map(([s]) => s), [2, 3, 4, 5, 6, 7, 8]);
  writes.forEach(([s, v]) => assert.ok(near(v, -0.4 + (1.4 * (s - 1)) / 7, 1e-12), `step ${s}: ${v}`));
  // Backwards, adjacent, the same step, the first position, values beyond the range.
  assert.deepEqual(mapStrokeWrites({ step: 5, value: 1 }, 2, 0.4).map(([s]) => s), [4, 3, 2]);
  assert.ok(near(mapStrokeWrites({ step: 5, value: 1 }, 2, 0.4)[0][1], 0.8, 1e-12));
  assert.deepEqual(mapStrokeWrites({ step: 3, value: 0.2 }, 4, 0.5), [[4, 0.5]]);
  assert.deepEqual(mapStrokeWrites({ step: 3, value: 0.2 }, 3, -0.5), [[3, -0.5]]);
  assert.deepEqual(mapStrokeWrites(null, 7, 3), [[7, 1]]);
  assert.deepEqual(mapStrokeWrites({ step: 0, value: 0 }, 2, NaN), [[1, 0], [2, 0]]);

  // Bars: 16 steps on 320 x 96 device pixels, from the centre line.
  assert.deepEqual(mapBarRect(0, 16, 1, 320, 96), { x: 1, width: 18, y: 48 - 48 * 0.94, height: 48 * 0.94 });
  const low = mapBarRect(15, 16, -0.5, 320, 96);
  assert.deepEqual([low.x, low.width, low.y], [301, 18, 48]);
  assert.ok(near(low.height, 24 * 0.94, 1e-12));
  assert.equal(mapBarRect(3, 16, 0, 320, 96).height, 0);
  assert.equal(mapBarRect(0, 128, 0.5, 100, 96).width, 1, 'at least a pixel wide');

  // The steps in use: the value held, its registry default while unset, clamped to 2..128.
  for (const [held, n] of [[16, 16], [15.6, 16], [1, 2], [500, 128], [undefined, 128], [NaN, 128]]) {
    state.values.map_steps = held;
    assert.equal(mapStepCount(), n, `map_steps ${held}`);
  }
});

test('the combiner prints the formula of its mode, and says so when it has none', () => {
  const formulas = ['A + B', 'A - B', 'A * B', 'A * clamp(B,0,1)', 'A <-> B', 'min(A, B)', 'max(A, B)'];
  formulas.forEach((text, mode) => {
    assert.deepEqual(combinerFormulaView(mode), {
      text, known: true, title: `Out = ${text}. The operation this module is running, printed rather than inferred.`,
    });
  });
  assert.equal(combinerFormulaView(3).title, 'Out = A * clamp(B,0,1). The operation this module is running, printed rather than inferred.');
  assert.equal(combinerFormulaView(2.6).text, 'A * clamp(B,0,1)');
  for (const mode of [7, -1, 99, NaN, undefined]) {
    assert.deepEqual(combinerFormulaView(mode), {
      text: '—', known: false, title: 'This build\'s combiner has a mode the panel has no formula for.',
    });
  }
});

test('the decay timeline and the ducking reading follow the reverb slot through the meter frames', () => {
  const queued = [];
  const queue = (k) => queued.push(k);
  // Before any frame: waiting, and no reading.
  let decay = velmDecayModel();
  assert.equal(decay.known, false);
  assert.equal(decay.message, 'Decay Timeline · Waiting for audio');
  assert.equal(velmDuckModel().reading, 'no reading');
  assert.equal(velmDuckModel().over, false);

  // A frame without the reverb's slot changes nothing.
  assert.equal(noteVelmMeters(frame({ rail: null }), queue), false);
  assert.equal(velmTimeline.count, 0);
  assert.deepEqual(queued, []);

  // Bypassed and silent.
  noteVelmMeters(frame({ bypassed: true }), queue);
  assert.deepEqual(queued, ['decay', 'duck']);
  decay = velmDecayModel();
  assert.equal(decay.message, 'Reverb bypassed (Enable Reverb to activate)');
  assert.equal(velmDuckModel().reading, 'reverb bypassed');
  // On and silent.
  noteVelmMeters(frame(), queue);
  assert.equal(velmDecayModel().message, 'Signal vs. Reverb Decay · Ready');
  assert.equal(velmDuckModel().reading, '--');

  // Playing: the louder channel of each side; columns oldest first; the message gives way.
  noteVelmMeters(frame({ inDb: -12, outDb: -20 }), queue);
  decay = velmDecayModel();
  assert.equal(decay.message, '');
  assert.deepEqual([decay.inDb, decay.outDb], [-12, -20]);
  assert.deepEqual(decay.input, [-60, -60, -12]);
  assert.deepEqual(decay.output, [-60, -60, -20]);

  // The history keeps its last 120 frames, the newest last.
  for (let i = 0; i < 130; i += 1) noteVelmMeters(frame({ inDb: -50 + i * 0.1, outDb: -40 }), queue);
  decay = velmDecayModel();
  assert.equal(decay.count, VELM_TIMELINE_COLS);
  assert.equal(decay.input.length, VELM_TIMELINE_COLS);
  assert.ok(near(decay.input.at(-1), -50 + 129 * 0.1, 1e-12));
  assert.ok(near(decay.input[0], -50 + 10 * 0.1, 1e-12));

  // Ducking: a key equal to the threshold reads over; one below does not.
  state.values.plate_velm_duck_thresh = -24;
  for (const [key, over, reading] of [[-24, true, '-24.0 dBFS'], [-24.05, false, '-24.1 dBFS'], [-59.99, false, '--'],
    [-59.98, false, '-60.0 dBFS'], [3.26, true, '3.3 dBFS']]) {
    noteVelmMeters(frame({ inDb: key, outDb: -30 }), queue);
    const duck = velmDuckModel();
    assert.equal(duck.over, over, `key ${key}`);
    assert.equal(duck.reading, reading, `key ${key}`);
  }
});

test('every picture\'s words, as the panel words them, over known settings', () => {
  const set = (values) => Object.assign(state.values, values);

  // Decay: waiting, live, bypassed, idle.
  assert.deepEqual(velmDecayWords(velmDecayModel()), {
    state: 'idle', label: 'Velm decay: waiting for audio', title: 'Level into the reverb against level out of it\nwaiting for audio',
  });
  const decayRows = [
    [{ inDb: -12.34, outDb: -60 }, 'live', 'in -12.3 dBFS, out --', 'in   -12.3 dBFS\nout  --'],
    [{ inDb: -6, outDb: -9.96, bypassed: true }, 'idle', 'in -6.0 dBFS, out -10.0 dBFS', 'in   -6.0 dBFS\nout  -10.0 dBFS\nreverb bypassed'],
    [{ inDb: -70, outDb: -59.99, sleeping: true }, 'live', 'in --, out --', 'in   --\nout  --\nchain idle'],
    [{ inDb: -3, outDb: -4, enabled: false, bypassed: true }, 'idle', 'in -3.0 dBFS, out -4.0 dBFS', 'in   -3.0 dBFS\nout  -4.0 dBFS\nreverb bypassed'],
  ];
  for (const [f, st, label, title] of decayRows) {
    noteVelmMeters(frame(f));
    assert.deepEqual(velmDecayWords(velmDecayModel()), {
      state: st,
      label: `Velm decay: ${label}`,
      title: `Level into the reverb against level out of it\n${title}`,
    });
  }

  // Ducking.
  resetVelmLevels();
  set({ plate_velm_duck_thresh: -24, plate_velm_duck: 6 });
  assert.deepEqual(velmDuckWords(velmDuckModel()), {
    state: 'idle',
    label: 'Velm ducking: level into the reverb no reading, threshold -24.0 dB, depth 6.0 dB',
    title: 'Level into the reverb, against the ducking threshold\nmeasured  no reading\nthreshold -24.0 dB   depth 6.0 dB',
  });
  noteVelmMeters(frame({ inDb: -18, outDb: -30, sleeping: true }));
  assert.deepEqual(velmDuckWords(velmDuckModel()), {
    state: 'over',
    label: 'Velm ducking: level into the reverb -18.0 dBFS, threshold -24.0 dB, depth 6.0 dB',
    title: 'Level into the reverb, against the ducking threshold\nmeasured  -18.0 dBFS\nthreshold -24.0 dB   depth 6.0 dB\nchain idle',
  });
  noteVelmMeters(frame({ inDb: -30 }));
  assert.equal(velmDuckWords(velmDuckModel()).state, 'live');
  noteVelmMeters(frame({ inDb: -3, bypassed: true }));
  assert.equal(velmDuckWords(velmDuckModel()).state, 'idle');
  assert.match(velmDuckWords(velmDuckModel()).label, /reverb bypassed, threshold/);

  // Tone: defaults, then a bright tilt with a band.
  assert.deepEqual(velmToneWords(velmToneModel()), {
    state: 'live',
    label: 'Velm decay profile: low 1.00 times, high 1.00 times, crossover 800 hertz, band 20 to 20000 hertz',
    title: 'Decay against frequency\nlow 1.00x   high 1.00x   crossover 800 Hz\nband 20 Hz – 20000 Hz',
  });
  set({
    plate_velm_tone: 1, plate_velm_bass_decay: 1.5, plate_velm_treble_decay: 0.5, plate_velm_crossover: 1234.5,
    plate_velm_low_cut: 80.4, plate_velm_high_cut: 9999.5,
  });
  const tilt = 2 ** 0.45;
  assert.deepEqual(velmToneWords(velmToneModel()), {
    state: 'live',
    label: `Velm decay profile: low ${(1.5 / tilt).toFixed(2)} times, high ${(0.5 * tilt).toFixed(2)} times, crossover 1235 hertz, band 80 to 10000 hertz`,
    title: `Decay against frequency\nlow ${(1.5 / tilt).toFixed(2)}x   high ${(0.5 * tilt).toFixed(2)}x   crossover 1235 Hz\nband 80 Hz – 10000 Hz`,
  });

  // Shimmer: off with voice 2 off; on with voice 2 below.
  assert.deepEqual(velmShimmerWords(velmShimmerModel()), {
    state: 'idle',
    label: 'Velm shimmer: voice one +12.0 semitones, voice 2 off, amount 0.00, jitter 0.50',
    title: 'Shimmer voices on a semitone axis\nvoice 1 +12.0 st   voice 2 off\namount 0.00   jitter 0.50\nshimmer is off',
  });
  set({ plate_velm_shimmer: 0.42, plate_velm_shim_pitch: 7, plate_velm_shim_pitch2: -5, plate_velm_shim_jitter: 0 });
  assert.deepEqual(velmShimmerWords(velmShimmerModel()), {
    state: 'live',
    label: 'Velm shimmer: voice one +7.0 semitones, -5.0 st, amount 0.42, jitter 0.00',
    title: 'Shimmer voices on a semitone axis\nvoice 1 +7.0 st   -5.0 st\namount 0.42   jitter 0.00',
  });
  for (const [p2, shown] of [[0.011, true], [0.01, false], [-0.01, false], [-0.02, true], [0, false]]) {
    set({ plate_velm_shim_pitch2: p2 });
    assert.equal(velmShimmerModel().voice2, shown, `pitch 2 at ${p2}`);
  }

  // Motion: defaults; stopped.
  assert.deepEqual(velmMotionWords(velmMotionModel()), {
    state: 'live',
    label: 'Velm modulation path: depth 0.35, randomness 0.50, rate 0.50 hertz',
    title: 'Modulation path over one cycle\ndepth 0.35   randomness 0.50\nrate 0.50 Hz   2.0 s cycle',
  });
  assert.equal(velmMotionWords({ depth: 0, randomness: 0, rate: 0 }).title,
    'Modulation path over one cycle\ndepth 0.00   randomness 0.00\nrate 0.00 Hz   0.0 s cycle');
  assert.equal(velmMotionWords({ depth: 0, randomness: 0, rate: 0 }).state, 'idle');

  // Room: the algorithm's own, halfway, the hall.
  const roomRows = [
    [0, 'idle', 'Velm room plan: shape 0.00, the algorithm\'s own room, 7.4 by 5.8 metres',
      'Room shape 0.00 — the algorithm\'s own room\n7.4 × 5.8 × 3.2 m, reflectivity 0.73\nblend 0% of the early field from this plan'],
    [0.5, 'live', 'Velm room plan: shape 0.50, CORRIDOR → CHAMBER · 50%, 10.2 by 4.7 metres',
      'Room shape 0.50 — CORRIDOR → CHAMBER · 50%\n10.2 × 4.7 × 4.0 m, reflectivity 0.74\nblend 100% of the early field from this plan'],
    [1, 'live', 'Velm room plan: shape 1.00, CHAMBER → HALL · 100%, 18.0 by 13.0 metres',
      'Room shape 1.00 — CHAMBER → HALL · 100%\n18.0 × 13.0 × 8.5 m, reflectivity 0.60\nblend 100% of the early field from this plan'],
  ];
  for (const [shape, st, label, title] of roomRows) {
    set({ plate_velm_shape: shape });
    assert.deepEqual(velmRoomWords(velmRoomModel()), { state: st, label, title });
  }
});

test('the tone curve stays inside its box at every setting the registry allows', () => {
  const w = 200;
  const h = 42;
  const pad = 4;
  const corners = [];
  for (const tone of [-1, -0.5, 0, 0.5, 1]) {
    for (const bass of [0.25, 1, 2]) {
      for (const treble of [0.25, 1, 2]) corners.push({ tone, bass, treble });
    }
  }
  for (const c of corners) {
    Object.assign(state.values, {
      plate_velm_tone: c.tone, plate_velm_bass_decay: c.bass, plate_velm_treble_decay: c.treble, plate_velm_crossover: 100,
    });
    const m = velmToneModel();
    const span = m.logMax - m.logMin;
    // The multipliers themselves lie within the scale, so nothing is pinned at an edge.
    for (const v of [m.low, m.high]) {
      const t = (Math.log2(v) - m.logMin) / span;
      assert.ok(t >= 0 && t <= 1, `${JSON.stringify(c)}: ${v} on the scale at ${t}`);
    }
    for (const [x, y] of velmToneCurve(m, w, h, pad)) {
      assert.ok(x >= 0 && x <= w && y >= pad && y <= h - pad, `${JSON.stringify(c)}: (${x}, ${y})`);
    }
  }
});

test('what the pictures paint: the timeline as one path, voice 2 only when on, the reflectogram only with a plan, the dot only with depth', () => {
  const paint = (draw, model, extra) => {
    const g = recordingContext();
    const said = draw({ g, w: 240, h: 42, dpr: 1, palette: PALETTE, model }, extra);
    return { g, said };
  };
  // The timeline: before a frame, the waiting text; then 120 bars in one filled path.
  let { g } = paint(drawVelmDecay, velmDecayModel());
  assert.deepEqual(g.texts.map((t) => t.text), ['Decay Timeline · Waiting for audio']);
  for (let i = 0; i < 150; i += 1) noteVelmMeters(frame({ inDb: -10, outDb: -20 }));
  ({ g } = paint(drawVelmDecay, velmDecayModel()));
  assert.deepEqual(g.texts, []);
  const fills = g.painted.filter((p) => p.op === 'fill' && p.style === PALETTE.muted);
  assert.equal(fills.length, 1, 'the input bars are one path with one fill');
  assert.equal(fills[0].subpaths.length, VELM_TIMELINE_COLS);
  const line = g.painted.find((p) => p.op === 'stroke' && p.style === PALETTE.wet);
  assert.equal(line.subpaths[0].length, VELM_TIMELINE_COLS);
  assert.ok(near(line.subpaths[0].at(-1)[0], 240 - 1, 1e-9), 'the newest column at the right edge');

  // Shimmer: one voice, then two.
  const voiceDots = (model) => paint(drawVelmShimmer, model).g.painted.filter((p) => p.op === 'fill' && p.style === PALETTE.shim).length;
  Object.assign(state.values, { plate_velm_shimmer: 0.5, plate_velm_shim_pitch2: 0 });
  assert.equal(voiceDots(velmShimmerModel()), 1);
  Object.assign(state.values, { plate_velm_shim_pitch2: -7 });
  assert.equal(voiceDots(velmShimmerModel()), 2);

  // Room: no tap lines at shape 0, 49 of them with a plan.
  const gram = (shape) => {
    state.values.plate_velm_shape = shape;
    const strokes = paint(drawVelmRoom, velmRoomModel()).g.painted.filter((p) => p.op === 'stroke' && p.subpaths.length === 49);
    return strokes.length;
  };
  assert.equal(gram(0), 0, 'an empty reflectogram for the algorithm\'s own room');
  assert.equal(gram(0.5), 1);

  // Motion: the dot moves with the clock while there is depth, and is not drawn without.
  state.values.plate_velm_mod_depth = 0.5;
  const at = (s) => paint(drawVelmMotion, velmMotionModel(), s).said.dot;
  const [d0, d1] = [at(10), at(10.05)];
  assert.ok(d0 && d1 && (d0.x !== d1.x || d0.y !== d1.y), 'the dot moves between two frames');
  assert.ok(near(velmMotionPhase(3, 0.5), Math.PI, 1e-12));
  state.values.plate_velm_mod_depth = 0;
  assert.equal(at(10), null);
});

test('bad values never reach a label, a title or a path: each reader falls back as the registry says', () => {
  const ids = [
    'plate_velm_tone', 'plate_velm_bass_decay', 'plate_velm_treble_decay', 'plate_velm_crossover', 'plate_velm_low_cut',
    'plate_velm_high_cut', 'plate_velm_shimmer', 'plate_velm_shim_pitch', 'plate_velm_shim_pitch2', 'plate_velm_shim_jitter',
    'plate_velm_mod_depth', 'plate_velm_mod_rate', 'plate_velm_randomness', 'plate_velm_duck', 'plate_velm_duck_thresh',
    'plate_velm_shape',
  ];
  const models = {
    tone: [velmToneModel, drawVelmTone], shimmer: [velmShimmerModel, drawVelmShimmer], motion: [velmMotionModel, drawVelmMotion],
    duck: [velmDuckModel, drawVelmDuck], room: [velmRoomModel, drawVelmRoom], decay: [velmDecayModel, drawVelmDecay],
  };
  assert.deepEqual(Object.keys(models).sort(), [...VELM_VIZ_KINDS].sort());
  const rows = [
    // what the page holds, the registry it reads, what a reader must give
    ['NaN', (id) => { state.values[id] = NaN; }, FIXTURE.params],
    ['Infinity', (id) => { state.values[id] = Infinity; }, FIXTURE.params],
    ['a string', (id) => { state.values[id] = '0.5'; }, FIXTURE.params],
    ['far out of range', (id) => { state.values[id] = -1e9; }, FIXTURE.params],
    ['unknown to the registry', () => {}, FIXTURE.params.filter((p) => !ids.includes(p.id))],
  ];
  for (const [what, write, registry] of rows) {
    adoptRegistry(registry);
    for (const id of ids) write(id);
    noteVelmMeters(frame({ inDb: NaN, outDb: -Infinity }));
    for (const [kind, [model, draw]] of Object.entries(models)) {
      const g = recordingContext();
      const said = draw({ g, w: 160, h: 42, dpr: 2, palette: PALETTE, model: model() }, 1);
      for (const text of [said.label, said.title, ...g.texts.map((t) => t.text)]) {
        assert.doesNotMatch(text, /NaN|Infinity|undefined/, `${kind} with values ${what}: ${text}`);
      }
      assert.deepEqual(g.nonFinite, [], `${kind} with values ${what}`);
    }
  }
  // Unknown ids read 0 over 0..1: the room at shape 0, the shimmer's axis 0..1.
  adoptRegistry(FIXTURE.params.filter((p) => !ids.includes(p.id)));
  assert.equal(velmRoomModel().shape, 0);
  assert.deepEqual(velmShimmerModel().axis, { min: 0, max: 1 });
  // A value the page holds that is not a number reads the registry's own.
  adoptRegistry(FIXTURE.params);
  state.values.plate_velm_duck_thresh = NaN;
  assert.equal(velmDuckModel().threshold, -24);
});

test('only the parameters a picture is drawn from redraw it', () => {
  const rows = [
    ['plate_velm_shim_jitter', 'shimmer'], ['plate_velm_shim_tone', undefined], ['plate_velm_shim_delay', undefined],
    ['plate_velm_tone', 'tone'], ['plate_velm_high_cut', 'tone'], ['plate_velm_mod_rate', 'motion'],
    ['plate_velm_duck_thresh', 'duck'], ['plate_velm_duck_attack', undefined], ['plate_velm_shape', 'room'],
    ['plate_decay', undefined], ['plate_velm_mode', undefined],
  ];
  for (const [id, kind] of rows) assert.equal(VELM_VIZ_KIND_BY_PARAM.get(id), kind, id);
  // Every parameter named is registered and belongs to the reverb's rail.
  const plateIds = new Set(PLATE.ids);
  for (const id of VELM_VIZ_KIND_BY_PARAM.keys()) assert.ok(plateIds.has(id), id);
});
