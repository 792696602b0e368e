// The voice pictures' models: the envelope's widths, shapes, points and live dot; the
// virtual-analog waveforms with the pulse-width mix; the wavetable spectra and their
// scattered phases against the engine's own hashes; the LFO shapes, their softening and the
// live dot's inputs; and the values that are missing or not numbers.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { MOD_SOURCES, state } from '../../src/registry/page_state.js';
import { adoptModSnapshot, modSnapshotLength, resetLiveFrames } from '../../src/modulation/live_frames.js';
import {
  ENVELOPE_PARAM_IDS, ENVELOPE_SUSTAIN_WIDTH, envelopeCurveModel, envelopeEase, envelopeLabel, envelopeOneModel,
  envelopeSettings,
} from '../../src/displays/envelope_model.js';
import { waveCurveKey, waveCurvePoints, waveCurveShape, waveCurveValue } from '../../src/displays/wave_model.js';
import {
  WT_SHAPE_NAMES, mix64, wtCacheSize, wtCurvePoints, wtCurveValue, wtPeak, wtSpectrum,
} from '../../src/displays/wavetable_model.js';
import { LFO_SHAPE_NAMES, lfoCurveState, lfoCurveValue, lfoPictureValue } from '../../src/displays/lfo_model.js';

const FIXTURE = engineFixture();
const S = 50;
const D = 216;
const ENV = 2 + S + 2 * D; // first envelope field of the mod frame

// A mod frame: 0 everywhere but the given sources, amounts and tail fields; `sounding` is the
// voice's flag.
function modFrame({ sources = {}, amount = {}, tail = {}, sounding = 1 } = {}) {
  const flat = new Array(modSnapshotLength(S, D)).fill(0);
  flat[1] = sounding;
  for (const [i, v] of Object.entries(sources)) flat[2 + Number(i)] = v;
  for (const [i, v] of Object.entries(amount)) flat[2 + S + Number(i)] = v;
  for (const [i, v] of Object.entries(tail)) flat[ENV + Number(i)] = v;
  return flat;
}

const close = (a, b, tol, msg) => assert.ok(Math.abs(a - b) <= tol, `${msg}: ${a} vs ${b}`);
const width = (seg) => seg[1] - seg[0];

beforeEach(() => {
  adoptRegistry(engineParams());
  resetLiveFrames();
});

test('envelope: the box\'s widths, the base shapes, the punch extremes and the points, as a table of settings', () => {
  const base = { attack: 0.4, decay: 0.4, release: 0.4, hold: 0.5, sustain: 0.6, punch: 0, snap: false };
  const rows = [
    ['all three times at their minimum: three equal ramps of the time budget', { attack: 0, decay: 0, release: 0 }, (m) => {
      const budget = 1 - ENVELOPE_SUSTAIN_WIDTH;
      for (const seg of ['attack', 'decay', 'release']) close(width(m.segments[seg]), budget / 3, 1e-12, seg);
      assert.equal(width(m.segments.hold), 0, 'no hold under ANALOG');
    }],
    ['sustain takes 0.18; hold 0.02 + 0.08 x its knob under SNAP', { snap: true, hold: 0.5 }, (m) => {
      close(width(m.segments.sustain), 0.18, 1e-12, 'sustain');
      close(width(m.segments.hold), 0.06, 1e-12, 'hold');
      close(m.segments.release[1], 1, 1e-12, 'the release ends at the box\'s edge');
    }],
    ['SNAP with the hold knob at 0 keeps the 0.02 hold', { snap: true, hold: 0 }, (m) => close(width(m.segments.hold), 0.02, 1e-12, 'hold')],
    ['a minimum attack under SNAP is a near-vertical edge', { snap: true, attack: 0, decay: 0.5, release: 0.5 }, (m) => {
      assert.ok(width(m.segments.attack) < 0.01, `attack ${width(m.segments.attack)}`);
      assert.deepEqual(m.points[12], [m.segments.attack[1], 1], 'the ramp reaches the peak at the attack\'s end');
    }],
    ['punch 0 under SNAP draws the base shapes exactly', { snap: true }, (m) => {
      for (let i = 0; i <= 12; i += 1) assert.equal(m.points[i][1], i / 12, `attack point ${i}`);
      for (let i = 1; i <= 14; i += 1) assert.equal(m.points[13 + i][1], 1 + (0.6 - 1) * envelopeEase(i / 14, true), `decay ${i}`);
    }],
    ['punch 0 under ANALOG draws the base shapes exactly', {}, (m) => {
      const rise = (t) => (1 - Math.exp(-3 * t)) / (1 - Math.exp(-3));
      for (let i = 0; i <= 12; i += 1) assert.equal(m.points[i][1], rise(i / 12), `attack point ${i}`);
      const ease = (t) => (1 - Math.exp(-4 * t)) / (1 - Math.exp(-4));
      for (let i = 1; i <= 14; i += 1) assert.equal(m.points[12 + i][1], 1 + (0.6 - 1) * ease(i / 14), `decay ${i}`);
    }],
    ['punch +1 under ANALOG: the hard decay lands on the sustain level at the segment\'s end', { punch: 1 }, (m) => {
      const decay = m.points.slice(13, 27);
      close(decay[13][1], 0.6, 1e-12, 'the last decay point');
      const plain = envelopeCurveModel({ ...base, punch: 0 }).points.slice(13, 27);
      assert.ok(decay[2][1] < plain[2][1] - 0.05, 'it falls harder than the base shape early on');
      assert.ok(decay.every(([, y]) => y >= 0.6 - 1e-12 && y <= 1 + 1e-12), 'between the peak and the sustain');
    }],
    ['punch -1 under SNAP straightens and eases, ending on sustain', { snap: true, punch: -1 }, (m) => {
      close(m.points[13 + 14][1], 0.6, 1e-12, 'the decay ends on sustain');
      assert.ok(m.points[6][1] < 0.5, 'the attack eases in below the straight ramp');
    }],
    ['ANALOG points: 13 attack, 14 decay, the sustain\'s end, 14 release', {}, (m) => {
      assert.equal(m.points.length, 13 + 14 + 1 + 14);
      assert.deepEqual(m.points[27], [m.segments.sustain[1], 0.6]);
      assert.equal(m.points.at(-1)[1], 0, 'the release falls to 0');
    }],
    ['SNAP points add the hold point at the hold\'s end', { snap: true }, (m) => {
      assert.equal(m.points.length, 13 + 1 + 14 + 1 + 14);
      assert.deepEqual(m.points[13], [m.segments.hold[1], 1]);
    }],
  ];
  for (const [name, change, check] of rows) check(envelopeCurveModel({ ...base, ...change }));
});

test('envelope: the dot follows the frame\'s stage and progress, shown only while a frame\'s voice sounds', () => {
  for (const id of ['env_a', 'env_d', 'env_r']) state.values[id] = 0.3;
  state.values.env_personality = 1; // SNAP
  state.values.env_hold = 2;
  state.values.env_s = 0.5;
  const settings = envelopeSettings(1);
  const plain = envelopeCurveModel(settings);
  assert.deepEqual([plain.dot.stage, plain.dot.visible], ['idle', false], 'no frame: no dot');

  const rows = [
    // [stage index, progress, sounding, stage name, x, y, visible]
    [1, 0.5, 1, 'attack', plain.segments.attack[1] * 0.5, 0.5, true],
    [2, 0.5, 1, 'hold', (plain.segments.hold[0] + plain.segments.hold[1]) / 2, 1, true],
    [3, 0.5, 1, 'decay', (plain.segments.decay[0] + plain.segments.decay[1]) / 2, 0.5 + 0.5 * (1 - envelopeEase(0.5, true)), true],
    [4, 0.9, 1, 'sustain', (plain.segments.sustain[0] + plain.segments.sustain[1]) / 2, 0.5, true],
    [5, 1, 1, 'release', plain.segments.release[1], 0, true],
    [0, 0.5, 1, 'idle', 0, 0, false],
    [3, 0.5, 0, 'decay', (plain.segments.decay[0] + plain.segments.decay[1]) / 2, 0.5 + 0.5 * (1 - envelopeEase(0.5, true)), false],
  ];
  for (const [stage, progress, sounding, name, x, y, visible] of rows) {
    adoptModSnapshot(modFrame({ tail: { 0: stage, 3: progress }, sounding }));
    const { dot } = envelopeOneModel(1);
    assert.equal(dot.stage, name);
    close(dot.x, x, 1e-12, `${name} x`);
    close(dot.y, y, 1e-12, `${name} y`);
    assert.equal(dot.visible, visible, `${name} visible`);
  }
  adoptModSnapshot(modFrame({ tail: { 0: 3, 3: 0.5 } }));
  assert.equal(envelopeLabel(1, envelopeOneModel(1)), 'Envelope 1: Snap shape; live stage decay');
  assert.equal(envelopeLabel(2, envelopeOneModel(2)), 'Envelope 2: Analog shape; live stage idle');
});

test('envelope: the 21 ids, the knob positions of the times, and values that are missing or not numbers', () => {
  assert.equal(ENVELOPE_PARAM_IDS.length, 21);
  assert.ok(ENVELOPE_PARAM_IDS.includes('env3_hold') && ENVELOPE_PARAM_IDS.includes('env_a'));
  state.values.env2_a = 0.0005; // the attack's minimum
  state.values.env2_d = 32; // the decay's maximum
  state.values.env2_hold = 4; // half of 0..8 s
  let s = envelopeSettings(2);
  assert.deepEqual([s.attack, s.decay, s.hold], [0, 1, 0.5]);
  const bad = [
    ['env2_s', Number.NaN, 'sustain', 0],
    ['env2_a', 'x', 'attack', 0],
    ['env2_punch', Infinity, 'punch', 0],
    ['env2_personality', undefined, 'snap', false],
    ['env2_r', -5, 'release', 0],
  ];
  for (const [id, value, key, want] of bad) state.values[id] = value;
  s = envelopeSettings(2);
  for (const [id, , key, want] of bad) assert.equal(s[key], want, id);
  const m = envelopeCurveModel(s, { stage: Number.NaN, progress: 'x', sounding: true });
  assert.ok(m.points.every(([x, y]) => Number.isFinite(x) && Number.isFinite(y)));
  assert.deepEqual([m.dot.stage, m.dot.visible], ['idle', false]);
});

const tri = (t) => (t < 0.5 ? 4 * t - 1 : 3 - 4 * t);

test('waveforms: the four virtual-analog shapes, the width\'s clamp and the saw\'s pulse-width mix', () => {
  const va = (wave, more = {}) => ({ model: 0, wtWave: 0, wave, pw: 0.5, pwDepth: 0, pwMode: 0, pwDc: 0, ...more });
  const [SIN, TRI, SAW, PLS] = [0, 1, 2, 3];
  const rows = [
    // [shape, t, value]
    [va(SIN), 0.25, 1], [va(SIN), 0.75, -1],
    [va(TRI), 0, -1], [va(TRI), 0.5, 1], [va(TRI), 0.875, -0.5],
    [va(SAW), 0, 1], [va(SAW), 0.25, 0.5], [va(SAW), 1, -1],
    [va(PLS, { pw: 0.3 }), 0.29, 1], [va(PLS, { pw: 0.3 }), 0.31, -1],
    [va(PLS, { pw: 0.01 }), 0.04, 1], [va(PLS, { pw: 0.01 }), 0.06, -1], // held to 0.05
    [va(PLS, { pw: 0.99 }), 0.94, 1], [va(PLS, { pw: 0.99 }), 0.96, -1], // held to 0.95
    // The mix at pw 0.3, depth 0.5, t 0.1: the saw 0.8, its shifted copy -0.6.
    [va(SAW, { pw: 0.3, pwDepth: 0.5, pwMode: 0, pwDc: 1 }), 0.1, 0.9], // DIFF less the DC term 0.2, peak 1
    [va(SAW, { pw: 0.3, pwDepth: 0.5, pwMode: 0, pwDc: 0 }), 0.1, 1.1 / 1.2], // DIFF without DC: peak 1.2
    [va(SAW, { pw: 0.3, pwDepth: 0.5, pwMode: 1, pwDc: 1 }), 0.1, 0.5 / 1.2], // SUM: no DC term
    [va(SAW, { pw: 0.3, pwDepth: 0.5, pwMode: 0, pwDc: 0.5 }), 0.1, 1.0 / 1.1], // half the DC term 0.1: peak |-1 + edge| = 1.1
    [va(SAW, { pw: 0.3, pwDepth: 2, pwMode: 1, pwDc: 0 }), 0.1, 0.2 / 1.4], // depth held to 1
  ];
  for (const [shape, t, value] of rows) {
    close(waveCurveValue(t, shape), value, 1e-12, `${['SIN', 'TRI', 'SAW', 'PLS'][shape.wave]} pw ${shape.pw} depth ${shape.pwDepth} t ${t}`);
  }
});

test('waveforms: the shape reads the oscillator\'s values and the live pulse width from the mod frame', () => {
  Object.assign(state.values, { osc2_wave: 3, osc2_pw: 0.4, osc2_model: 0, osc2_pw_depth: 0.25, osc2_pw_mode: 1, osc2_pw_dc: 0.5 });
  assert.deepEqual(waveCurveShape(2), { model: 0, wtWave: 0, wave: 3, pw: 0.4, pwDepth: 0.25, pwMode: 1, pwDc: 0.5 });
  adoptModSnapshot(modFrame({ amount: { 2: 0.2, 1: 0.3 } })); // "Osc 2 PW" and "Osc 1 PW"
  close(waveCurveShape(2).pw, 0.6, 1e-12, 'Osc 2 PW adds');
  close(waveCurveShape(1).pw, 0.8, 1e-12, 'Osc 1 PW adds to its own knob only');
  assert.equal(waveCurveValue(0.55, waveCurveShape(2)), 1, 'the pulse is high up to the live width');
  // Missing or not numbers: the width reads 0.5 and the others 0; a non-finite amount reads 0.
  for (const id of ['osc3_pw', 'osc3_wave', 'osc3_model', 'osc3_pw_depth']) state.values[id] = Number.NaN;
  adoptModSnapshot(modFrame({ amount: { 3: Number.NaN } }));
  const shape = waveCurveShape(3);
  assert.deepEqual([shape.pw, shape.wave, shape.model, shape.pwDepth], [0.5, 0, 0, 0]);
  assert.ok([0, 0.3, 0.99].every((t) => Number.isFinite(waveCurveValue(t, { ...shape, pw: Number.NaN }))));
});

test('wavetables: cached spectra, the two-saw pulse, the odd-harmonic triangle, peaks per shape', () => {
  const SAW = 0;
  const PLS = 1;
  const TRI = 2;
  assert.equal(wtSpectrum(SAW), wtSpectrum(SAW, 96), 'cached per shape and harmonic count');
  assert.equal(wtSpectrum(SAW).length, 97);
  assert.deepEqual(wtSpectrum(SAW)[0], { amp: 0, phase: 0 }, 'no DC term');
  const tri = wtSpectrum(TRI);
  assert.deepEqual([tri[2].amp, tri[4].amp], [0, 0], 'even partials are silent');
  assert.deepEqual([tri[1].phase, tri[3].phase, tri[5].phase], [0, Math.PI, 0]);

  // PLS at width 0.5: a symmetric pulse, two saws half a cycle apart.
  for (let i = 0; i < 48; i += 1) {
    const t = i / 96;
    close(wtCurveValue(t + 0.5, PLS, 0.5), -wtCurveValue(t, PLS, 0.5), 1e-9, `antisymmetric at ${t}`);
  }
  const top = wtCurveValue(0.25, PLS, 0.5);
  assert.ok(top > 0.85 && top < 1, `flat top near 1 after the peak normalisation: ${top}`);
  close(wtCurveValue(0.2, PLS, 0.5), top, 0.03, 'the top is flat');
  assert.ok(wtCurveValue(0.3, PLS, 0.2) < 0 && wtCurveValue(0.3, PLS, 0.5) > 0, 'a narrower width ends the high part sooner');
  // TRI: the band-limited triangle (faced as the saw), within the truncation of 96 partials.
  for (let i = 0; i <= 32; i += 1) close(wtCurveValue(i / 32, TRI), -triangleOf(i / 32), 0.012, `TRI at ${i / 32}`);

  // Every shape draws finite values and caches its peak.
  for (let s = 0; s < WT_SHAPE_NAMES.length; s += 1) {
    assert.ok([0, 0.13, 0.5, 0.77].every((t) => Math.abs(wtCurveValue(t, s, 0.5)) <= 1.0000001), WT_SHAPE_NAMES[s]);
    assert.equal(wtPeak(s), wtPeak(s));
  }
  assert.deepEqual([wtCacheSize().spectra, wtCacheSize().peaks], [12, 12]);
});

test('the drawn points: each picture\'s values at its 97 points, the pulse at any width from the saw\'s partials', () => {
  for (let s = 0; s < WT_SHAPE_NAMES.length; s += 1) {
    for (const pw of [0.5, 0.17, 0.93, 0.01, Number.NaN]) {
      const points = wtCurvePoints(s, pw, 96);
      assert.equal(points.length, 97);
      points.forEach((v, i) => close(v, wtCurveValue(i / 96, s, pw), 1e-12, `${WT_SHAPE_NAMES[s]} pw ${pw} point ${i}`));
    }
  }
  const shape = { model: 0, wtWave: 0, wave: 2, pw: 0.3, pwDepth: 0.4, pwMode: 0, pwDc: 1 };
  waveCurvePoints(shape, 96).forEach((v, i) => assert.equal(v, waveCurveValue(i / 96, shape)));
  // The key changes exactly when the picture does.
  const key = (more) => waveCurveKey({ ...shape, ...more });
  const rows = [
    // [change A, change B, same picture]
    [{ pwDepth: 0, pw: 0.2 }, { pwDepth: 0, pw: 0.7 }, true], // a plain saw shows no width
    [{ wave: 0, pw: 0.2 }, { wave: 0, pw: 0.7 }, true],
    [{ wave: 3, pw: 0.2 }, { wave: 3, pw: 0.7 }, false],
    [{ wave: 3, pw: 0.01 }, { wave: 3, pw: 0.05 }, true], // held to 0.05
    [{ pw: 0.2 }, { pw: 0.7 }, false], // the saw's mix shows it
    [{ pwMode: 1 }, { pwMode: 0 }, false],
    [{ model: 1, wtWave: 5, pw: 0.2 }, { model: 1, wtWave: 5, pw: 0.7 }, true],
    [{ model: 1, wtWave: 1, pw: 0.2 }, { model: 1, wtWave: 1, pw: 0.7 }, false],
    [{ model: 1, wtWave: 5 }, { model: 1, wtWave: 9 }, false],
  ];
  for (const [a, b, same] of rows) assert.equal(key(a) === key(b), same, JSON.stringify([a, b]));
});

// The triangle the wavetable's TRI spectrum sums to: 0 at 0, +1 at 1/4, -1 at 3/4.
function triangleOf(t) {
  const p = t - Math.floor(t);
  if (p < 0.25) return 4 * p;
  if (p < 0.75) return 2 - 4 * p;
  return 4 * p - 4;
}

test('wavetables: GLASS and METAL scatter their phases with the engine\'s own mix64', () => {
  assert.equal(FIXTURE.mix64.length, 192);
  const seed = 0x5731c0den << 32n;
  for (const [x, hash] of FIXTURE.mix64) assert.equal(mix64(seed | BigInt(x)), BigInt(hash), `mix64 of ${x}`);
  const phaseOf = (hash) => (2 * Math.PI * Number(BigInt(hash) >> 11n)) / 2 ** 53;
  const byX = new Map(FIXTURE.mix64.map(([x, hash]) => [x, hash]));
  const glass = wtSpectrum(WT_SHAPE_NAMES.indexOf('GLASS'));
  const metal = wtSpectrum(WT_SHAPE_NAMES.indexOf('METAL'));
  let metalPartials = 0;
  for (let h = 1; h <= 96; h += 1) {
    assert.equal(glass[h].phase, phaseOf(byX.get(h)), `GLASS partial ${h}`);
    close(glass[h].amp, 1 / Math.sqrt(h), 1e-15, `GLASS amp ${h}`);
    if (metal[h].amp === 0) continue;
    metalPartials += 1;
    assert.equal(metal[h].phase, phaseOf(byX.get(h + 4096)), `METAL partial ${h}`);
  }
  assert.ok(metalPartials > 40, 'METAL keeps the partials of its three series');
  assert.equal(mix64(2n ** 64n + 5n), mix64(5n), 'modulo 2^64');
});

test('LFO: the nine shapes, RANDOM smoothed into the drunk walk, and the live dot\'s inputs', () => {
  const rows = [
    // [shape, t, value]
    [0, 0.25, 1], [0, -0.75, 1],
    [1, 0, -1], [1, 0.25, 0], [1, 0.5, 1],
    [2, 0.25, -0.5], [3, 0.25, 0.5],
    [4, 0.25, 1], [4, 0.75, -1],
    [5, 0.1, 0.82 * Math.sin(12.9898)], [5, 0.9, 0.82 * Math.sin(8 * 12.9898)],
    [6, 0, 0.25 * Math.sin(0.7)], [7, 0, 0.62 * Math.sin(0.4)], [8, 0, 0.32 * Math.cos(0.9)],
  ];
  for (const [shape, t, value] of rows) close(lfoCurveValue(t, shape), value, 1e-12, `${LFO_SHAPE_NAMES[shape]} at ${t}`);
  for (let i = 0; i <= 96; i += 1) {
    const t = i / 96;
    assert.equal(lfoPictureValue(t, { shape: 5, smooth: 1, analog: 0 }), lfoCurveValue(t, 6), 'RANDOM at smooth 1 is DRUNK');
    assert.equal(lfoPictureValue(t, { shape: 4, smooth: 0, analog: 0 }), lfoCurveValue(t, 4), 'unsoftened');
  }
  const blurred = lfoPictureValue(0.5, { shape: 4, smooth: 0, analog: 1 });
  close(blurred, 0.45 * -1 + 0.55 * ((1 - 1 - 1) / 3), 1e-12, 'analog blurs the square\'s edge with its neighbours');

  Object.assign(state.values, { lfo2_shape: 7, lfo2_smooth: 1.5, lfo2_analog: -1 });
  assert.deepEqual(lfoCurveState(2), { shape: 7, smooth: 1, analog: 0, phase: 0, output: 0, active: false });
  const LFO2 = MOD_SOURCES.indexOf('LFO 2');
  assert.ok(LFO2 > 0);
  adoptModSnapshot(modFrame({ sources: { [LFO2]: 1.7 }, tail: { 7: 0.25 } }));
  const live = lfoCurveState(2);
  assert.deepEqual([live.phase, live.output, live.active], [0.25, 1.7, true], 'the view clamps the output, the model keeps it');
  state.values.lfo3_shape = Number.NaN;
  assert.equal(lfoCurveState(3).shape, 0, 'a shape that is not a number reads SINE');
});
