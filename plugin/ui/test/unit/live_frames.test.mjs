// The live mod and arp frames as the page adopts them, and the models the display loop
// draws from them: frame decoding (good and bad frames in one table), the non-numbers that
// read 0, the rings, the performance bar, the sustain cell and the rails' motion.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { defsById, state } from '../../src/registry/page_state.js';
import { MOD_DESTINATIONS } from '../../src/data/mod_destinations.js';
import { knobNorm } from '../../src/registry/value_scale.js';
import { declareHinges, registerStep } from '../../src/util/hinge.js';
import { driveModDisplay } from '../../src/displays/display_loop.js';
import { arpDisplayModel } from '../../src/displays/arp_display_model.js';
import {
  adoptArpState, adoptModSnapshot, arpStateModel, modSnapshotLength, modSnapshotState, resetLiveFrames,
} from '../../src/modulation/live_frames.js';
import {
  modRingModel, perfBarModel, railMotionModel, railMotionPick, sustainIndicatorModel,
} from '../../src/modulation/live_models.js';

const FIXTURE = engineFixture();
const S = 50;
const D = 216;
const ENV = 2 + S + 2 * D; // first envelope field
const CUTOFF = 0; // destination index of the filter's cutoff
const AMP_LEVEL = 10; // a destination drawn in "level" mode
const SRC = { env2: 2, pitchBend: 7, modWheel: 8, macro1: 22, pedal: 48 };

// A mod frame: every value 0 but those given ({index: value} per block).
function modFrame({ sources = {}, amount = {}, live = [], tail = {} } = {}) {
  const flat = new Array(modSnapshotLength(S, D)).fill(0);
  for (const [i, v] of Object.entries(sources)) flat[2 + Number(i)] = v;
  for (const [i, v] of Object.entries(amount)) flat[2 + S + Number(i)] = v;
  for (const i of live) flat[2 + S + D + i] = 1;
  for (const [i, v] of Object.entries(tail)) flat[ENV + Number(i)] = v;
  return flat;
}

// An arp frame with header H and S steps, header fields given by index.
function arpFrame(H = 20, steps = 32, fields = {}, length = H + 2 * steps) {
  const flat = new Array(length).fill(-1);
  flat[0] = H;
  flat[1] = steps;
  for (let i = 2; i < Math.min(H, length); i += 1) flat[i] = fields[i] ?? 0;
  return flat;
}

beforeEach(() => {
  adoptRegistry(engineParams());
  resetLiveFrames();
});

test('the frame lengths follow the page tables and match the engine; the engine\'s own frames are accepted', () => {
  assert.equal(modSnapshotLength(), FIXTURE.modFrameSize);
  assert.equal(FIXTURE.modFrame.length, FIXTURE.modFrameSize);
  assert.equal(FIXTURE.arpFrame.length, FIXTURE.arpFrameSize);
  const mod = adoptModSnapshot(FIXTURE.modFrame);
  assert.ok(mod, 'the mod frame is accepted');
  assert.equal(mod.sounding, true, 'the held note sounds');
  assert.equal(mod.live[CUTOFF], true, 'the default patch modulates the cutoff');
  assert.ok(adoptArpState(FIXTURE.arpFrame), 'the arp frame is accepted');
  assert.deepEqual([modSnapshotState().rejects, arpStateModel().rejects, modSnapshotState().coerced], [0, 0, 0]);
});

test('good frames are adopted and counted; bad ones are refused, counted, and the previous frame stays', () => {
  const good = modFrame({ sources: { [SRC.modWheel]: 0.25 } });
  const cases = [
    ['mod', 'the full length', good, true],
    ['mod', 'one value short', good.slice(1), false],
    ['mod', 'one value long', [...good, 0], false],
    ['mod', 'null', null, false],
    ['mod', 'a string', JSON.stringify(good), false],
    ['mod', 'an object with a length', { length: good.length }, false],
    ['arp', 'header 20, 32 steps, 84 values', arpFrame(20, 32), true],
    ['arp', 'header 20, 32 steps, 85 values', arpFrame(20, 32, {}, 85), false],
    ['arp', 'header 12 and 12 + 2S values', arpFrame(12, 36), false],
    ['arp', 'no steps', arpFrame(20, 0), false],
    ['arp', 'a header that is a string', ['20', 32, ...arpFrame(20, 32).slice(2)], false],
    ['arp', 'one value', [20], false],
    ['arp', 'header 16.9 read as 16 with 16 + 2S values', arpFrame(16.9, 4, {}, 24), true],
  ];
  for (const [kind, name, flat, accepted] of cases) {
    const adopt = kind === 'mod' ? adoptModSnapshot : adoptArpState;
    const read = kind === 'mod' ? modSnapshotState : arpStateModel;
    const before = read();
    const result = adopt(flat);
    const after = read();
    assert.equal(result !== null, accepted, name);
    assert.equal(after.seq, before.seq + (accepted ? 1 : 0), `${name}: sequence`);
    assert.equal(after.rejects, before.rejects + (accepted ? 0 : 1), `${name}: refusals`);
    assert.equal(after.frame, accepted ? result : before.frame, `${name}: the frame shown`);
  }
});

test('fields are read as the layout says, held to their ranges; non-numbers read 0 and are counted', () => {
  const mod = adoptModSnapshot(modFrame({
    sources: { 0: Number.NaN, 1: 'x', [SRC.env2]: 0.4 },
    amount: { [CUTOFF]: Infinity, 1: null, 2: -0.5 },
    live: [2],
    tail: { 0: 7.2, 1: -1, 2: 2.5, 3: -0.3, 4: 1.4, 5: 'half', 6: Number.NaN, 7: 0.25 },
  }));
  assert.deepEqual(mod.sources.slice(0, 3), [0, 0, 0.4]);
  assert.deepEqual(mod.amount.slice(0, 3), [0, 0, -0.5]);
  assert.deepEqual(mod.live.slice(0, 3), [false, false, true]);
  assert.deepEqual(mod.envelopes, [{ stage: 5, progress: 0 }, { stage: 0, progress: 1 }, { stage: 3, progress: 0 }]);
  assert.deepEqual(mod.lfos.map((l) => l.phase), [0, 0.25, 0]);
  assert.equal(modSnapshotState().coerced, 6);

  const arp = adoptArpState(arpFrame(20, 32, {
    2: 1, 3: 0.4, 4: 40, 5: -3, 6: -1, 7: 2.9, 9: 0, 10: -2, 11: 1, 12: 0, 13: 1.5, 14: 'x', 15: -0.2,
  }));
  assert.deepEqual(
    [arp.running, arp.gateOpen, arp.stepCount, arp.patternCount, arp.stepIndex, arp.heldCount, arp.ratchetCount,
      arp.ratchetIndex, arp.pedal, arp.rest, arp.gate, arp.swing, arp.stepPhase],
    [true, false, 32, 0, -1, 2, 1, 0, true, false, 1, 0, 0],
  );
  assert.equal(arp.notes.length, 32);
  assert.equal(arp.held.length, 32);
});

test('before the first frame no ring is live, every meter reads 0 and the sustain cell is unknown', () => {
  const rings = modRingModel();
  assert.ok(rings.length > 150, 'every registered destination knob has a row');
  assert.ok(rings.every((r) => !r.live && r.amount === 0));
  assert.ok(perfBarModel().every((r) => r.value === 0));
  for (const rows of railMotionModel().values()) assert.ok(rows.every((r) => r.value === 0));
  assert.deepEqual(sustainIndicatorModel(), { key: 'sustain', name: 'Sustain', down: false, known: false });
});

test('a ring runs from the knob\'s base to the modulated value on the knob\'s own taper', () => {
  const cutoff = defsById.get('cutoff');
  const level = defsById.get('outa_level');
  const rows = [
    // [destination, its knob's value, amount, value shown, tBase]
    [CUTOFF, 1000, 1, 2000, knobNorm(cutoff, 1000)],
    [CUTOFF, 1000, 10, cutoff.max, knobNorm(cutoff, 1000)],
    [CUTOFF, 1000, -20, cutoff.min, knobNorm(cutoff, 1000)],
    [AMP_LEVEL, 1, 0.5, 0.5, 0],
    [AMP_LEVEL, 1, 9, level.max, 0],
    [1, 0.5, 0.2, 0.7, knobNorm(defsById.get('osc1_pw'), 0.5)],
  ];
  for (const [dest, base, amount, value, tBase] of rows) {
    const anchor = modRingModel().find((r) => r.dest === dest).anchor;
    state.values[anchor] = base;
    adoptModSnapshot(modFrame({ amount: { [dest]: amount }, live: [dest] }));
    const row = modRingModel().find((r) => r.dest === dest);
    const d = defsById.get(anchor);
    assert.equal(row.name, MOD_DESTINATIONS[dest]);
    assert.equal(row.live, true);
    assert.ok(Math.abs(row.value - value) < 1e-9, `${row.name} ${amount}: ${row.value}`);
    assert.ok(Math.abs(row.tBase - tBase) < 1e-12, `${row.name} tBase`);
    assert.equal(row.tMod, knobNorm(d, row.value), `${row.name}: the ring and the knob share the taper`);
  }
});

test('the performance bar fills one-sided meters from the left and bipolar ones from the zero mark', () => {
  adoptModSnapshot(modFrame({ sources: { [SRC.modWheel]: 0.5, [SRC.pitchBend]: -0.5, [SRC.pedal]: 1 } }));
  const bar = (src) => perfBarModel().find((r) => r.source === src);
  assert.deepEqual(
    ['norm', 'bipolar', 'zero', 'label'].map((k) => bar(SRC.modWheel)[k]), [0.5, false, 0, 'MW'],
  );
  assert.deepEqual(['norm', 'bipolar', 'zero', 'label'].map((k) => bar(SRC.pitchBend)[k]), [0.25, true, 0.5, 'PB']);
  assert.equal(bar(SRC.modWheel).key, `src:${SRC.modWheel}`);
  // The pedal follows the mod frame until an arp frame exists, then the arp frame's flag.
  assert.deepEqual([bar(SRC.pedal).value, sustainIndicatorModel().down, sustainIndicatorModel().known], [1, true, true]);
  adoptArpState(arpFrame(20, 32, { 11: 0 }));
  assert.deepEqual([bar(SRC.pedal).value, sustainIndicatorModel().down], [0, false]);
});

test('each rail shows its liveliest source; audio-rate sources have no motion row', () => {
  adoptModSnapshot(modFrame({
    sources: { [SRC.macro1]: 0.2, [SRC.macro1 + 1]: -0.6, [SRC.macro1 + 2]: 0.6, [SRC.env2]: 0.5 },
  }));
  const rails = railMotionModel();
  const macros = rails.get('macros');
  assert.equal(macros.length, 4);
  const pick = railMotionPick(macros);
  assert.deepEqual([pick.source, pick.norm, pick.bipolar], [SRC.macro1 + 1, 0.2, true], 'the first of a tie');
  assert.equal(rails.get('env2')[0].norm, 0.75);
  assert.equal(rails.has('osc1'), false, 'the oscillator is read at audio rate');
  assert.equal(rails.has('perf'), false);
  const oneSided = [{ norm: 0, bipolar: false }, { norm: 0.3, bipolar: false }, { norm: 0.5, bipolar: true }];
  assert.equal(railMotionPick(oneSided), oneSided[1], 'rest is 0 one-sided and 0.5 bipolar');
});

test('the display loop queues the reverb\'s motion picture exactly while its modulation depth is above 0.01', () => {
  // The reverb pictures' queue alone, with a stand-in that records what was queued.
  declareHinges({ reverbPictures: ['queue'] });
  const queued = [];
  registerStep('reverbPictures', 'queue', (kind) => queued.push(kind));
  const saved = state.values.plate_velm_mod_depth;
  for (const [depth, want] of [[0.5, ['motion']], [0.0101, ['motion']], [0.01, []], [0, []], [NaN, []], [undefined, []]]) {
    queued.length = 0;
    state.values.plate_velm_mod_depth = depth;
    driveModDisplay();
    assert.deepEqual(queued, want, `depth ${depth}`);
  }
  state.values.plate_velm_mod_depth = saved;
});

test('the arpeggiator picture: its range, steps, held chord, state and label', () => {
  const frame = (over) => ({
    running: false, gateOpen: false, rest: false, stepCount: 0, stepIndex: -1, stepPhase: 0, ratchetCount: 1,
    chordCount: 0, patternCount: 0, heldCount: 0, gate: 0.5, notes: [-1, -1, -1, -1], held: [-1, -1, -1, -1], ...over,
  });
  // [frame, steps, held, lo, hi, state, label]
  const rows = [
    [null, [], [], 60, 72, 'idle', 'Arpeggiator idle, 0 notes held'],
    [frame({ held: [64, -1, -1, -1], heldCount: 1 }), [], [64], 58, 70, 'held', 'Arpeggiator idle, 1 notes held'],
    [frame({
      running: true, stepCount: 3, stepIndex: 1, notes: [60, -1, 67, 72], held: [60, 64, -1, -1], heldCount: 2,
    }), [60, -1, 67], [60, 64], 60, 67, 'running', 'Arpeggiator: step 2 of 3, 2 notes held'],
  ];
  for (const [f, steps, held, lo, hi, state, label] of rows) {
    const m = arpDisplayModel(f);
    assert.deepEqual([m.steps, m.held, m.lo, m.hi, m.state, m.label], [steps, held, lo, hi, state, label], label);
  }
  assert.equal(arpDisplayModel(null).gate, 0.8);
});
