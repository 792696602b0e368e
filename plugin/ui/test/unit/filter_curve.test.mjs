// The measured filter curves' model: which writes ask for a measurement and when (driven by a
// fake clock), the engine's replies kept or refused, the readout over the status flags, the
// live slide by the cutoff's modulation, and replies that are malformed.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { state } from '../../src/registry/page_state.js';
import { adoptModSnapshot, modSnapshotLength, resetLiveFrames } from '../../src/modulation/live_frames.js';
import {
  FILTER_CURVE_RAILS, FILTER_CURVE_SLOT_BY_ID, FR_MULTI_PEAK, FR_NON_FINITE, FR_NOT_SETTLED, FR_SELF_OSCILLATING,
  FR_STATE_DEPENDENT, adoptFilterResponse, filterCurveCounts, filterCurveDbAt, filterCurveHz, filterCurveReadout,
  filterCurveShiftOctaves, filterCurveY, filterMeasurement, filterResponseValues, resetFilterCurves,
} from '../../src/displays/filter_curve_model.js';
import {
  FILTER_RESPONSE_MAX_MS, FILTER_RESPONSE_MS, filterRequestState, noteFilterCurveDirty, resetFilterRequests,
} from '../../src/displays/filter_curve_requests.js';
import { noteFilterCurveParam } from '../../src/displays/filter_curve.js';

const FIXTURE = engineFixture();
const [REPLY1, REPLY2] = FIXTURE.filterResponses;
const S = 50;
const D = 216;
const CUTOFF = 0;
const CUTOFF2 = 9;

// A clock the test moves by hand, with the timers it was asked for.
function fakeClock() {
  const clock = {
    t: 0,
    timers: [],
    now: () => clock.t,
    setTimeout(fn, ms) {
      const timer = { at: clock.t + ms, fn };
      clock.timers.push(timer);
      return timer;
    },
    clearTimeout(timer) {
      clock.timers = clock.timers.filter((x) => x !== timer);
    },
    // Moves to time `to`, firing every timer due on the way, in order.
    advance(to) {
      for (;;) {
        const due = clock.timers.filter((x) => x.at <= to).sort((a, b) => a.at - b.at)[0];
        if (!due) break;
        clock.timers = clock.timers.filter((x) => x !== due);
        clock.t = due.at;
        due.fn();
      }
      clock.t = to;
    },
  };
  return clock;
}

let clock;
let sent;

beforeEach(() => {
  adoptRegistry(engineParams());
  resetLiveFrames();
  resetFilterCurves();
  clock = fakeClock();
  sent = [];
  resetFilterRequests({ clock, send: (slot) => sent.push([clock.t, slot]) });
});

const reply = (slot, status, extra = {}) => ({ slot, ...extra, status });
const status10 = (fields = {}) => {
  const s = [10, 0, 0, 88200, 9216, -3, 550, 0, 965, 0.001];
  for (const [i, v] of Object.entries(fields)) s[Number(i)] = v;
  return s;
};
const curve = (n = 128, db = -6) => new Array(n).fill(db);
const withCurve = (slot, status, db = curve()) => reply(slot, status, { db, loHz: 20, hiHz: 20000 });

test('the 18 ids of each slot; a write marks its own slot, "render_quality" both, anything else none', () => {
  assert.deepEqual(FILTER_CURVE_RAILS.map((r) => [r.slot, r.ids.length]), [[1, 18], [2, 18]]);
  const known = new Set(engineParams().map((p) => p.id));
  for (const rail of FILTER_CURVE_RAILS) assert.deepEqual(rail.ids.filter((id) => !known.has(id)), [], `slot ${rail.slot}`);
  assert.deepEqual(FILTER_CURVE_RAILS[1].ids.slice(0, 4), ['cutoff2', 'reso2', 'drive2', 'filter2_model']);
  assert.equal(FILTER_CURVE_RAILS[0].ids.at(-1), 'filter1_quality');
  const cases = [
    ...FILTER_CURVE_RAILS[0].ids.map((id) => [id, [true, false]]),
    ['cutoff2', [false, true]],
    ['filter2_quality', [false, true]],
    ['render_quality', [true, true]],
    ['env_a', [false, false]],
    ['filter_key_track', [false, false]],
    ['__proto__', [false, false]],
  ];
  for (const [id, dirty] of cases) {
    resetFilterRequests({ clock, send: () => {} });
    noteFilterCurveParam(id);
    assert.deepEqual(filterRequestState().dirty, dirty, id);
  }
  assert.equal(FILTER_CURVE_SLOT_BY_ID.get('cutoff'), 1);
});

test('a drag is measured 50 ms after it starts; sustained writes widen the window to 250 ms until they pause', () => {
  // Writes every 10 ms for 1.5 s (the write at a measurement's moment comes just after it),
  // then one write 151 ms after the last measurement.
  const windows = [];
  for (let t = 0; t <= 1500; t += 10) {
    clock.advance(t);
    const before = filterRequestState().pending;
    noteFilterCurveDirty(1);
    if (!before) windows.push(filterRequestState().window);
  }
  assert.deepEqual(windows.slice(0, 6), [50, 100, 200, 250, 250, 250]);
  assert.deepEqual(sent.slice(0, 4), [[50, 1], [150, 1], [350, 1], [600, 1]], 'the first measurement 50 ms after the first write');
  assert.ok(windows.every((w) => w <= FILTER_RESPONSE_MAX_MS));
  clock.advance(2000);
  const lastFire = sent.at(-1)[0];
  clock.advance(lastFire + 151);
  noteFilterCurveDirty(2);
  assert.equal(filterRequestState().window, FILTER_RESPONSE_MS, 'a pause of more than 150 ms starts over');
  clock.advance(lastFire + 151 + 50);
  assert.deepEqual(sent.at(-1), [lastFire + 201, 2]);
  // Both slots dirty in one burst: one timer, one request each.
  const count = filterRequestState().requests;
  clock.advance(5000);
  noteFilterCurveDirty(1);
  noteFilterCurveDirty(2);
  noteFilterCurveDirty(1);
  clock.advance(5100);
  assert.deepEqual(sent.slice(-2), [[5050, 1], [5050, 2]]);
  assert.equal(filterRequestState().requests, count + 2);
  noteFilterCurveDirty(3);
  assert.equal(filterRequestState().pending, false, 'no slot 3');
});

test('the fixture\'s replies are adopted; refused replies are counted and handled as the slot needs', () => {
  assert.ok(adoptFilterResponse(REPLY1));
  assert.ok(adoptFilterResponse(REPLY2));
  const m = filterMeasurement(1);
  assert.deepEqual([m.dark, m.db.length, m.loHz, m.hiHz, m.flags], [false, 128, 20, 20000, REPLY1.status[1]]);
  assert.equal(m.peakHz, REPLY1.status[6]);
  assert.deepEqual(filterCurveCounts(), { seq: 2, rejects: 0 });

  const rows = [
    // [name, reply, accepted, then: slot 1's {dark, points, flags} or 'kept']
    ['status of 9 values, [0] 9, no curve: a dark slot with its flags', reply(1, [9, FR_NON_FINITE, 3, 0, 0, 0, 0, 0, 0]), true,
      { dark: true, points: 0, flags: FR_NON_FINITE }],
    ['slot 3', reply(3, status10()), false, 'kept'],
    ['no slot', { status: status10() }, false, 'kept'],
    ['not an object', [1, 2, 3], false, 'kept'],
    ['loHz 0 keeps the previous curve', reply(1, status10(), { db: curve(), loHz: 0, hiHz: 20000 }), false, 'kept'],
    ['hiHz not above loHz', reply(1, status10(), { db: curve(), loHz: 20, hiHz: 20 }), false, 'kept'],
    ['loHz not a number', reply(1, status10(), { db: curve(), loHz: '20', hiHz: 20000 }), false, 'kept'],
    ['a status that is not an array darkens', { slot: 1, db: curve(), loHz: 20, hiHz: 20000, status: 'ok' }, false,
      { dark: true, points: 0, flags: 0 }],
    ['a status whose [0] is not its length darkens', withCurve(1, [10, 0, 0, 0, 0, 0, 0, 0, 0]), false,
      { dark: true, points: 0, flags: 0 }],
    ['a status of 8 values darkens', withCurve(1, [8, 0, 0, 0, 0, 0, 0, 0]), false, { dark: true, points: 0, flags: 0 }],
    ['the slot as a numeric string', withCurve('1', status10({ 1: FR_NOT_SETTLED })), true,
      { dark: false, points: 128, flags: FR_NOT_SETTLED }],
    ['a one-value curve is no curve', reply(1, status10(), { db: [0], loHz: 20, hiHz: 20000 }), true,
      { dark: true, points: 0, flags: 0 }],
  ];
  adoptFilterResponse(REPLY1);
  for (const [name, r, accepted, then] of rows) {
    const before = filterMeasurement(1);
    const counts = filterCurveCounts();
    const got = adoptFilterResponse(r);
    assert.equal(got !== null, accepted, name);
    assert.equal(filterCurveCounts().rejects, counts.rejects + (accepted ? 0 : 1), `${name}: refusals`);
    const after = filterMeasurement(1);
    if (then === 'kept') assert.equal(after, before, `${name}: the previous measurement stays`);
    else assert.deepEqual({ dark: after.dark, points: after.db ? after.db.length : 0, flags: after.flags }, then, name);
  }
  assert.equal(filterCurveReadout(1).badge, 'no reading');
});

test('the readout prints what the status allows, every frequency moved by the slide, as a table of flags', () => {
  const rows = [
    // [name, status fields, curve, badge, value, title after "Filter 1 response"]
    ['both corners: the peak, both corners', { 6: 1500, 7: 800, 8: 12500 }, true, '', '1.50kHz',
      ', measured. Peak -3.0 dB at 1.50kHz, −3 dB at 800Hz and 12.5kHz.'],
    ['the upper corner only', {}, true, '', '965Hz', ', measured. −3 dB at 965Hz; peak -3.0 dB at 550Hz.'],
    ['the lower corner only', { 7: 300, 8: -1 }, true, '', '300Hz', ', measured. −3 dB at 300Hz; peak -3.0 dB at 550Hz.'],
    ['self-oscillating', { 1: FR_SELF_OSCILLATING }, false, 'self-osc', '',
      ' — self-oscillating. The response does not decay, so no finite curve is drawn.'],
    ['multi-peak: no value, no corners', { 1: FR_MULTI_PEAK }, true, 'multi-peak', '',
      ', measured. More than one peak, so there is no single cutoff to print and the −3 dB corners do not apply.'],
    ['state-dependent: note-gated', { 1: FR_STATE_DEPENDENT }, true, 'note-gated', '965Hz',
      ', measured. −3 dB at 965Hz; peak -3.0 dB at 550Hz. This model\'s response follows the note gate, so it moves as a note plays; measured with the gate fully open.'],
    ['not settled: the quoted note', { 1: FR_NOT_SETTLED }, true, '', '965Hz',
      ', measured. −3 dB at 965Hz; peak -3.0 dB at 550Hz. Measured over a window the response had not fully decayed in (worst case 0.13 dB).'],
    ['multi-peak and state-dependent keep the first badge', { 1: FR_MULTI_PEAK | FR_STATE_DEPENDENT }, true, 'multi-peak', '',
      ', measured. More than one peak, so there is no single cutoff to print and the −3 dB corners do not apply. This model\'s response follows the note gate, so it moves as a note plays; measured with the gate fully open.'],
    ['a notch: its depth is never printed', { 5: -60, 6: 0, 7: 0, 8: 0 }, true, '', '', ', measured. Peak -60.0 dB at 0Hz.'],
  ];
  for (const [name, fields, drawn, badge, value, title] of rows) {
    adoptFilterResponse(withCurve(1, status10(fields)));
    const r = filterCurveReadout(1);
    assert.deepEqual(r, { badge, value, title: `Filter 1 response${title}`, curve: drawn }, name);
  }
  // Without a curve: the reason from the flags.
  adoptFilterResponse(reply(1, status10({ 1: FR_NON_FINITE })));
  assert.equal(filterCurveReadout(1).title, 'Filter 1 response — the model produced no finite response. Nothing is drawn rather than a guess.');
  adoptFilterResponse(reply(1, status10()));
  assert.equal(filterCurveReadout(1).title, 'Filter 1 response — the engine returned no reading. Nothing is drawn rather than a guess.');
  assert.deepEqual(filterCurveReadout(2), { badge: 'measuring', value: '', title: 'Filter 2 response — measuring…', curve: false });
  assert.deepEqual([800, 999.4, 999.6, 1500, 9994, 9996, 12500, 19999].map(filterCurveHz),
    ['800', '999', '1.00k', '1.50k', '9.99k', '10.0k', '12.5k', '20.0k']);
});

test('the live slide: the cutoff knob\'s ring law, one octave per unit, stopping where the ring stops', () => {
  adoptFilterResponse(withCurve(1, status10({ 6: 1500, 7: 800, 8: 12500 })));
  adoptFilterResponse(withCurve(2, status10()));
  const frame = (amount) => {
    const flat = new Array(modSnapshotLength(S, D)).fill(0);
    for (const [d, a] of Object.entries(amount)) flat[2 + S + Number(d)] = a;
    adoptModSnapshot(flat);
  };
  state.values.cutoff = 1000;
  assert.equal(filterCurveShiftOctaves(1), 0, 'no frame, no slide');
  frame({ [CUTOFF]: 1 });
  assert.equal(filterCurveShiftOctaves(1), 1);
  assert.equal(filterCurveShiftOctaves(2), 0, 'slot 2 never follows "Cutoff"');
  assert.equal(filterCurveReadout(1).title, 'Filter 1 response, measured. Peak -3.0 dB at 3.00kHz, −3 dB at 1.60kHz and 25.0kHz.');
  assert.equal(filterCurveReadout(1).value, '3.00kHz');
  frame({ [CUTOFF]: 10 });
  assert.ok(Math.abs(filterCurveShiftOctaves(1) - Math.log2(20)) < 1e-12, 'stops at the knob\'s 20 kHz');
  state.values.cutoff = 20000;
  assert.equal(filterCurveShiftOctaves(1), 0, 'at its maximum the cutoff slides no further up');
  frame({ [CUTOFF]: -1, [CUTOFF2]: -3 });
  assert.equal(filterCurveShiftOctaves(1), -1);
  state.values.cutoff2 = 100;
  assert.ok(Math.abs(filterCurveShiftOctaves(2) + Math.log2(5)) < 1e-12, 'down to the knob\'s 20 Hz');
  state.values.cutoff2 = Number.NaN;
  assert.equal(filterCurveShiftOctaves(2), -3, 'a cutoff that is not a number reads its default, as the ring does');
  frame({ [CUTOFF]: Number.NaN });
  assert.equal(filterCurveShiftOctaves(1), 0);

  // Sliding: the point at t reads the measurement at t - shift, held at the edges.
  const db = Float32Array.from({ length: 128 }, (_, i) => -i / 4);
  assert.equal(filterCurveDbAt(db, 0.5, 0), filterCurveDbAt(db, 0.75, 0.25));
  assert.equal(filterCurveDbAt(db, 0.1, 0.3), db[0], 'slid past the left edge: the edge value');
  assert.equal(filterCurveDbAt(db, 1, -0.5), db[127]);
  // The window runs from +18 dB (top) to -42 dB (bottom); what is not finite sits at the bottom.
  assert.deepEqual([18, 0, -42, 30, -90, Number.NaN, Infinity].map(filterCurveY), [0, 0.3, 1, 0, 1, 1, 1]);
  const holes = Float32Array.from([0, Number.NaN, 0, Infinity]);
  assert.deepEqual([0, 1 / 3, 2 / 3, 1].map((t) => filterCurveDbAt(holes, t, 0)), [0, -42, 0, -42]);
});

test('status values that are not numbers read 0: no "NaN" reaches a title; the slot\'s values for a probe', () => {
  adoptFilterResponse(withCurve(1, [10, 'x', null, 0, 0, Number.NaN, 'loud', {}, 900, 0]));
  const m = filterMeasurement(1);
  assert.deepEqual([m.flags, m.model, m.peakDb, m.peakHz, m.corner3dbLoHz, m.corner3dbHiHz], [0, 0, 0, 0, 0, 900]);
  const r = filterCurveReadout(1);
  assert.ok(!r.title.includes('NaN') && !r.value.includes('NaN'), r.title);
  adoptFilterResponse(withCurve(1, status10(), [Number.NaN, 'x', null, -3]));
  assert.deepEqual(Array.from(filterMeasurement(1).db).map((v) => (Number.isNaN(v) ? 'NaN' : v)), ['NaN', 'NaN', 'NaN', -3]);

  const values = filterResponseValues(2);
  assert.equal(Object.keys(values).length, 18);
  assert.equal(values.cutoff2, 1200);
  assert.equal(filterResponseValues(3), null);
  adoptRegistry(engineParams().filter((p) => p.id !== 'filter2_vowel'));
  assert.equal(filterResponseValues(2), null, 'an unknown id: nothing to measure');
});
