// The effect meter frame on the page: the decoder (the engine's own payloads from the
// fixture, frames that contradict their own header, the reused arrays), the rail meter's
// words, the saturation ring's numbers, and the effect pictures' level notes, clip latch and
// drawn state.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineFixture } from '../support/fixture.mjs';
import {
  FX_METER_RAIL_BY_POS_PARAM, FX_METER_RAILS, adoptFxMeters, fxMeterBlocks, fxMeterCounts, fxMeterFrame,
  fxMeterShape, fxScopeCodes, fxScopeDecode, resetFxMeters,
} from '../../src/displays/fx_meter_frame.js';
import { fxMeterTitle, fxSlotBars } from '../../src/displays/fx_rail_meter_model.js';
import { warmthArcModel } from '../../src/displays/warmth_arc_model.js';
import {
  FX_TAPE_COLS, fxClipHot, fxTapeHistory, fxVizFinishState, fxVizLevels, fxVizModel, noteFbVizMeters,
  noteFxVizMeters, resetFxVizLevels,
} from '../../src/displays/fx_viz_model.js';
import { FX_VIZ_KIND_BY_PARAM, FX_VIZ_KINDS, FX_VIZ_PARAMS } from '../../src/data/fx_viz_params.js';
import { declareHinges } from '../../src/util/hinge.js';

const FIXTURE = engineFixture();
const SHAPE_FORM = FIXTURE.fxMeters;

beforeEach(() => {
  declareHinges({});
  resetFxMeters();
  resetFxVizLevels();
});

// A frame by hand: header h (its fields from `head`), n records of stride s (from `record(i)`),
// then `tail` values.
function frameOf({ h = 8, s = 17, n = 2, head = {}, record = () => ({}), tail = [] }) {
  const v = new Array(h).fill(0);
  Object.assign(v, { 0: h, 1: s, 2: n, 3: 48000, 4: 800, 5: 7, 6: 0, 7: 1 }, head);
  for (let i = 0; i < n; i += 1) {
    const r = new Array(s).fill(-120);
    r[0] = i;
    r[1] = 0;
    r[2] = 0;
    r[9] = 0;
    r[16] = 0;
    v.push(...Object.assign(r, record(i)));
  }
  return [...v, ...tail];
}

test('the engine\'s shape form, then frame-only payloads, decode into the same objects', () => {
  const f = adoptFxMeters(SHAPE_FORM);
  assert.ok(f, 'the fixture\'s shape form is accepted');
  assert.equal(f.slots.length, 11);
  assert.deepEqual(f.slots.map((s) => s.id), FIXTURE.fxSlots.map((s) => s.id));
  assert.deepEqual(f.slots.map((s) => s.rail), ['stomp', 'amp', 'cab', 'comp', 'eq', 'wah', 'fat', null, 'tape', 'plate', 'modfx']);
  assert.equal(f.sampleRate, 44100);
  assert.equal(f.floorDb, -120);
  assert.equal(f.scopeBounds, 12);
  assert.equal(f.scopeCols, 64);
  assert.ok(f.fbKnown && f.headKnown);
  assert.equal(fxMeterShape().auxLabels[3][0], 'gain reduction');
  const blocks = fxMeterBlocks();
  assert.deepEqual([blocks.scopeMin.length, blocks.spec.length, blocks.cab.length, blocks.fbMin.length], [768, 32, 32, 128]);

  // The same frame without the shape keys: accepted, decoded into the very same objects.
  const slot = f.slots[1];
  const pair = slot.outPeak;
  const again = adoptFxMeters({ frame: SHAPE_FORM.frame.map((x, i) => (i === 18 + 20 + 10 ? -3.5 : x)) });
  assert.equal(again, f);
  assert.equal(again.slots[1], slot);
  assert.equal(again.slots[1].outPeak, pair);
  assert.equal(pair[0], -3.5);
  const after = fxMeterBlocks();
  for (const k of ['scopeMin', 'scopeMax', 'spec', 'cab', 'fbMin', 'fbMax']) assert.equal(after[k], blocks[k], k);
  assert.deepEqual(fxMeterCounts(), { seq: 2, rejects: 0 });
  // The packed scope of the engine's frame decodes within the law's range.
  for (const x of after.scopeMax) assert.ok(Math.abs(x) <= 1e6);
});

test('every position parameter of the engine\'s slots names a rail, the ensemble\'s excepted', () => {
  for (const { posParam } of FIXTURE.fxSlots) {
    if (posParam === 'ens_pos') assert.equal(FX_METER_RAIL_BY_POS_PARAM[posParam], undefined);
    else assert.ok(FX_METER_RAILS.has(FX_METER_RAIL_BY_POS_PARAM[posParam]), posParam);
  }
});

test('frames that contradict their own header, and shapes that do not fit, are refused and counted', () => {
  const good = SHAPE_FORM.frame;
  const ids2 = { ids: ['a', 'b'] };
  const rows = [
    ['1197 values', { ...SHAPE_FORM, frame: good.slice(0, 1197) }],
    ['1199 values', { ...SHAPE_FORM, frame: [...good, 0] }],
    ['no frame', { ids: SHAPE_FORM.ids }],
    ['two values', { frame: [8, 17], ...ids2 }],
    ['a frame that is not a list', { frame: 'x', ...ids2 }],
    ['a value that is not a number', { frame: frameOf({}).map((x, i) => (i === 12 ? '1' : x)), ...ids2 }],
    ['a short header', { frame: frameOf({ h: 7 }), ...ids2 }],
    ['a short stride', { frame: frameOf({ s: 16 }), ...ids2 }],
    ['no slots', { frame: frameOf({ n: 0 }), ids: [] }],
    ['a negative block count', { frame: frameOf({ h: 12, head: { 10: -1, 11: 4 } }), ...ids2 }],
    ['blocks the length leaves out', { frame: frameOf({ h: 12, head: { 10: 2, 11: 4 } }), ...ids2 }],
    ['ids of another count', { frame: frameOf({}), ids: ['a', 'b', 'c'] }],
    ['ids that are not text', { frame: frameOf({}), ids: ['a', 2] }],
    ['no shape yet', { frame: frameOf({}) }],
    ['not an object', [1, 2, 3]],
  ];
  let rejects = 0;
  for (const [what, payload] of rows) {
    assert.equal(adoptFxMeters(payload), null, what);
    rejects += 1;
    assert.deepEqual(fxMeterCounts(), { seq: 0, rejects }, what);
  }
  // With a frame in place, a refused one leaves it as it was.
  const kept = adoptFxMeters(SHAPE_FORM);
  const generation = kept.generation;
  assert.equal(adoptFxMeters({ frame: good.slice(0, 1197) }), null);
  assert.equal(fxMeterFrame().generation, generation);
  assert.equal(adoptFxMeters({ frame: frameOf({ n: 3 }) }), null, 'ids kept from the shape: 11, not 3');
  assert.equal(fxMeterFrame().slots.length, 11);
});

test('a header of 8 and a stride of 17 decode with empty blocks and aux values of 0', () => {
  const f = adoptFxMeters({
    frame: frameOf({ record: (i) => ({ 10: -6 - i, 16: i }) }), ids: ['stomp', 'amp'], posParams: ['stomp_pos', 'amp_pos'],
  });
  assert.ok(f);
  assert.deepEqual([f.scopeBounds, f.scopeCols, f.specBands, f.cabBands, f.fbScopeSignals], [0, 0, 0, 0, 0]);
  assert.deepEqual(f.slots.map((s) => s.aux), [[0, 0, 0], [0, 0, 0]]);
  assert.deepEqual([f.headKnown, f.fbKnown, f.headInDb, f.fbOutDb], [false, false, -60, -60]);
  assert.deepEqual(f.slots.map((s) => [s.rail, s.outPeak[0], s.outOver]), [['stomp', -6, false], ['amp', -7, true]]);
  const b = fxMeterBlocks();
  assert.deepEqual([b.scopeMin.length, b.spec.length, b.cab.length, b.fbMin.length], [0, 0, 0, 0]);
  // Shape keys of the wrong type read their defaults.
  const shape = fxMeterShape();
  assert.deepEqual([shape.names, shape.floorDb, shape.overDb, shape.specLoHz], [['stomp', 'amp'], -60, 0, 20]);
  const odd = adoptFxMeters({
    frame: frameOf({}), ids: ['a', 'b'], names: 'x', floorDb: 'low', auxLabels: [[1, 2, 3], ['p', 'q', 'r']], cabSpecs: 5,
  });
  assert.ok(odd);
  assert.deepEqual([fxMeterShape().names, fxMeterShape().floorDb, fxMeterShape().cabSpecs], [['a', 'b'], -60, []]);
  assert.deepEqual(fxMeterShape().auxLabels, [null, ['p', 'q', 'r']]);
});

test('the scope\'s packed columns: 32896 is silence, code 127 is +1e6, the knee law between', () => {
  assert.deepEqual(fxScopeCodes(32896), { min: 0, max: 0 });
  assert.deepEqual(fxScopeCodes(127 * 256 + 32896 - 127), { min: -127, max: 127 });
  const rows = [[0, 0], [127, 1e6], [-127, -1e6], [63.5, 0.5], [126, 0.5 * (126 / 127) / (1 / 127)]];
  for (const [code, amp] of rows) assert.ok(Math.abs(fxScopeDecode(code, 0.5) - amp) < 1e-9, String(code));
  // Through the decoder: a header with one boundary of two columns.
  const v = frameOf({ h: 12, n: 1, head: { 10: 1, 11: 2, }, tail: [32896, (127 + 128) * 256 + (-5 + 128)] });
  assert.ok(adoptFxMeters({ frame: v, ids: ['x'] }));
  const b = fxMeterBlocks();
  assert.deepEqual([b.scopeMin[0], b.scopeMax[0], b.scopeMax[1]], [0, 0, 1e6]);
  assert.ok(Math.abs(b.scopeMin[1] - fxScopeDecode(-5, 0.5)) < 1e-6);
});

test('the rail meter\'s title reads the slot out', () => {
  const slot = (over = {}) => ({
    name: 'Amp', position: 2, bypassed: false, inPair: true, outPair: true, inPeak: [-12.34, -12.34], inHold: [-10, -11],
    inOver: false, outPeak: [-3, -4.06], outHold: [-2, -1], outOver: true, ...over,
  });
  const frame = { enabled: true, sleeping: false, floorDb: -120 };
  const rows = [
    [slot(), frame, 'Amp, chain position 3\nin   -12.3 dBFS  hold -10.0 dBFS\nout  -3.0 dBFS / -4.1 dBFS  hold -1.0 dBFS  OVER'],
    [slot({ outPair: false, outOver: false }), { ...frame, sleeping: true },
      'Amp, chain position 3 — chain idle\nin   -12.3 dBFS  hold -10.0 dBFS\nout  -3.0 dBFS  hold -1.0 dBFS'],
    [slot({ bypassed: true, inPeak: [-120, -120], inHold: [-119.995, -130], outPeak: [-120, -120], outHold: [-120, -120], outOver: false }),
      { ...frame, enabled: false }, 'Amp, chain position 3 (bypassed) — metering off\nin   --  hold --\nout  --  hold --'],
  ];
  for (const [s, f, title] of rows) assert.equal(fxMeterTitle(s, f), title);
  const bars = fxSlotBars(slot());
  assert.deepEqual(bars.out, { fill: '67.86%', hold: '70.24%', over: '1' });
  assert.deepEqual(bars.in.over, '0');
});

test('the saturation ring: +0.77 dBFS in, -2.96 dBFS out at full Saturation fills 62 % of the heat arc', () => {
  const frame = { headKnown: true, sleeping: false, enabled: true, headInDb: 0.77, headOutDb: -2.96 };
  const m = warmthArcModel(frame, 1);
  assert.ok(m.live);
  assert.ok(Math.abs(m.heat - 3.73 / 6) < 1e-9);
  assert.equal(Math.round(m.heat * 100), 62);
  assert.ok(Math.abs(m.levelFill - (0.25 + 0.75 * (40.77 / 54))) < 1e-9);
  assert.equal(warmthArcModel({ ...frame, sleeping: true }, 1).live, false);
  assert.equal(warmthArcModel({ ...frame, headKnown: false }, 1).live, false);
  assert.equal(warmthArcModel(null, 1).live, false);
  assert.equal(warmthArcModel({ ...frame, headOutDb: 3 }, 0.5).heat, 0, 'no squash when the stage adds level');
});

test('a picture\'s state is chosen in one order: bypassed, unmeasured, asleep, hot, live, quiet', () => {
  const rows = [
    [{ bypassed: true, known: false, idle: true, hot: true, outDb: 0 }, 'bypassed'],
    [{ bypassed: false, known: false, idle: true, hot: true, outDb: 0 }, 'unmeasured'],
    [{ bypassed: false, known: true, idle: true, hot: true, outDb: 0 }, 'asleep'],
    [{ bypassed: false, known: true, idle: false, hot: true, outDb: -90 }, 'hot'],
    [{ bypassed: false, known: true, idle: false, hot: false, outDb: -59.9 }, 'live'],
    [{ bypassed: false, known: true, idle: false, hot: false, outDb: -60 }, 'quiet'],
  ];
  for (const [m, state] of rows) assert.equal(fxVizFinishState({ ...m }).state, state, JSON.stringify(m));
  // A kind with no fields of its own: its rail's record before and after a frame.
  assert.equal(fxVizModel('comp').state, 'unmeasured');
  assert.equal(fxVizModel('nonesuch'), null);
  adoptFxMeters(SHAPE_FORM);
  noteFxVizMeters(fxMeterFrame(), () => {}, () => false);
  const comp = fxVizModel('comp');
  assert.deepEqual([comp.known, comp.inBoundary, comp.outBoundary, comp.auxLabels[0]], [true, 4, 5, 'gain reduction']);
  assert.equal(fxVizModel('cabroom').inBoundary, 3, 'the room picture reads the cabinet\'s record');
});

test('the clip latch lights above 0.02 and holds while above 0.012; unmeasured clears it', () => {
  const rows = [
    [0.019, true, false], [0.021, true, true], [0.019, true, true], [0.013, true, true], [0.012, true, false],
    [0.03, true, true], [0.5, false, false], [0.019, true, false],
  ];
  for (const [clip, known, hot] of rows) assert.equal(fxClipHot('amp', clip, known), hot, `${clip} ${known}`);
  assert.equal(fxClipHot('stomp', 0.019, true), false, 'each kind has its own latch');
});

test('frames queue a picture when live or changed, a quiet one only on a 1 dB step', () => {
  const queued = [];
  const queue = (k) => queued.push(k);
  const built = () => true;
  const frameWith = (outDb, { sleeping = false, bypassed = false } = {}) => ({
    sleeping, enabled: true, fbKnown: true, fbInDb: -20, fbOutDb: outDb,
    slots: [
      { rail: 'cab', position: 3, bypassed, inPeak: [-20, -20], outPeak: [outDb, outDb - 1], inRms: [-30, -30], outRms: [-30, -30], inOver: false, outOver: false, aux: [1, 2, 3] },
      { rail: 'tape', position: 9, bypassed, inPeak: [-20, -20], outPeak: [outDb, outDb], inRms: [-30, -30], outRms: [-30, -30], inOver: false, outOver: false, aux: [0, 0, 0] },
      { rail: null, position: 8, bypassed, inPeak: [0, 0], outPeak: [0, 0], inRms: [0, 0], outRms: [0, 0], inOver: false, outOver: false, aux: [0, 0, 0] },
    ],
  });
  const rows = [
    // frame, queued
    [frameWith(-30, { sleeping: true }), ['cab', 'cabroom', 'tape']], // first record
    [frameWith(-30.2, { sleeping: true }), []], // asleep, same bucket
    [frameWith(-31, { sleeping: true }), ['cab', 'tape']], // asleep, another bucket
    [frameWith(-31, {}), ['cab', 'cabroom', 'tape']], // awake: live, and the sleep changed
    [frameWith(-31, {}), ['cab', 'tape']], // live every frame
    [frameWith(-31, { bypassed: true }), ['cab', 'cabroom', 'tape']], // bypass changed
    [frameWith(-12, { bypassed: true }), []], // bypassed: levels do not count
  ];
  for (const [frame, want] of rows) {
    queued.length = 0;
    noteFxVizMeters(frame, queue, built);
    assert.deepEqual(queued, want, JSON.stringify(want));
  }
  assert.equal(fxVizLevels.get('cab').outDb, -12, 'the louder channel');
  assert.deepEqual(fxVizLevels.get('cab').aux, [1, 2, 3]);
  assert.equal(fxTapeHistory.count, rows.length);
  assert.equal(fxTapeHistory.values[fxTapeHistory.head - 1], -12);
  assert.equal(FX_TAPE_COLS, 120);

  // The feedback return: live while its output is above the floor, else on a 1 dB change.
  queued.length = 0;
  noteFbVizMeters(frameWith(-60, { sleeping: true }), queue, built);
  noteFbVizMeters(frameWith(-60.3, { sleeping: true }), queue, built);
  noteFbVizMeters(frameWith(-40), queue, built);
  noteFbVizMeters(frameWith(-40), queue, built);
  assert.deepEqual(queued, ['fbsat', 'fbsat', 'fbsat']);
  queued.length = 0;
  noteFxVizMeters(frameWith(-40), queue, () => false);
  assert.deepEqual(queued, [], 'pictures not on the page are not queued');
});

test('every picture kind has its parameters; a knob may redraw two pictures', () => {
  for (const kind of FX_VIZ_KINDS) assert.ok(FX_VIZ_PARAMS[kind].length > 0, kind);
  assert.deepEqual(FX_VIZ_KIND_BY_PARAM.get('cab_room_size'), ['cab', 'cabroom']);
  assert.deepEqual(FX_VIZ_KIND_BY_PARAM.get('amp_drive'), ['amp']);
  const ids = new Set(FIXTURE.params.map((p) => p.id));
  for (const id of FX_VIZ_KIND_BY_PARAM.keys()) assert.ok(ids.has(id), `the engine has ${id}`);
});
