// The master output meter's model: its scale, the hold's ballistics, the knee and over states
// with their titles, the CLIP latch, the pre-clip peaks between frames and the channel rows.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  createMeterState, ingestMeterWindow, meterClipTitle, meterDb, meterModelOf, meterNorm, meterPercent, meterRowView,
  notePrePeaks, takePrePeaks, clearMeterLatch,
} from '../../src/displays/meter_model.js';
import { voiceCountText } from '../../src/displays/voice_count.js';

const silence = (n = 64) => new Float32Array(n);
const burst = (peak, n = 64) => Float32Array.from({ length: n }, (_, i) => (i === 10 ? peak : 0));

test('the scale: -60 dB at the left end, 0 dBFS at 71.43 %, +24 dB at the right, two decimals', () => {
  const rows = [
    [-60, '0.00%'], [-120, '0.00%'], [0, '71.43%'], [24, '100.00%'], [40, '100.00%'], [-6.02, '64.26%'],
    [NaN, '0.00%'], [Infinity, '100.00%'],
  ];
  for (const [db, text] of rows) assert.equal(meterPercent(meterNorm(db)), text, String(db));
  assert.equal(meterDb(0), -60);
  assert.equal(meterDb(1e-12), -60);
  assert.equal(meterDb(0.5).toFixed(2), '-6.02');
});

test('a transient to 0.5 holds at -6.02 dB for 1500 ms, then falls 20 dB a second down to the current peak', () => {
  const m = createMeterState();
  ingestMeterWindow(m, [burst(0.5)], 0);
  const holdDb = (t, samples = silence()) => {
    ingestMeterWindow(m, [samples], t);
    return meterModelOf(m).channels[0].holdDb;
  };
  const rows = [[100, -6.02], [1000, -6.02], [1500, -6.02], [1600, -8.02], [2000, -16.02], [2500, -26.02]];
  for (const [t, db] of rows) assert.equal(holdDb(t).toFixed(2), db.toFixed(2), `at ${t} ms`);
  // Meeting a louder current peak stops the fall there (and holds it afresh).
  assert.equal(holdDb(2600, burst(0.1)).toFixed(2), '-20.00');
  assert.equal(holdDb(3000).toFixed(2), '-20.00', 'the new hold stays put');
  assert.equal(meterModelOf(m).channels[0].peakDb, -60, 'silence reads the scale floor');
});

test('knee, over and the latch follow the pre-clip peak; the titles say how the stage took it', () => {
  const rows = [
    // pre, soft clip, state class, title, latched
    [1.0, false, 'over',
      'Over: the output reached 1.00 (0.0 dBFS), past full scale. Orvane passes it through unclipped; turn the master or the track down', true],
    [1.0, true, 'over', 'Over: the output stage was handed 1.00 (0.0 dBFS) — turn the master down', true],
    [0.8, true, 'knee', 'Limiting: the output stage was handed 0.80, above its 0.75 threshold', false],
    [0.8, false, '', 'Output level', false],
    [0.75, true, '', 'Output level', false],
  ];
  for (const [pre, softClip, state, title, latched] of rows) {
    const m = createMeterState();
    m.softClip = softClip;
    ingestMeterWindow(m, [burst(0.3), burst(0.3)], 0, [pre, 0.1]);
    const model = meterModelOf(m);
    const view = meterRowView(model.channels[0], model.mono, softClip);
    assert.deepEqual([view.state, view.title, model.channels[0].clipped], [state, title, latched], `${pre} ${softClip}`);
    assert.equal(meterRowView(model.channels[1], model.mono, softClip).state, '', 'the other channel is clean');
  }
  assert.match(meterClipTitle(true), /^The output stage was handed full scale or more since this was last reset — click to clear\. /);
  assert.match(meterClipTitle(false), /Orvane passes it through unclipped, so turn the master or the track down\.$/);
});

test('only a reset clears the latch; knee and over follow each window', () => {
  const m = createMeterState();
  ingestMeterWindow(m, [burst(0.5)], 0, [1.2]);
  ingestMeterWindow(m, [burst(0.5)], 100, [0.2]);
  const ch = meterModelOf(m).channels[0];
  assert.deepEqual([ch.clipped, ch.over, ch.knee], [true, false, false]);
  clearMeterLatch(m);
  assert.equal(meterModelOf(m).channels[0].clipped, false);
});

test('pre-clip peaks between two frames keep each channel\'s largest; a missing or non-finite one falls back to the output peak', () => {
  const m = createMeterState();
  notePrePeaks(m, [0.2, 0.9]);
  notePrePeaks(m, [0.6, 0.3]);
  notePrePeaks(m, [NaN, 'x']);
  notePrePeaks(m, 'not a list');
  notePrePeaks(m, []);
  assert.deepEqual(m.pendingPrePeaks, [0.6, 0.9]);
  notePrePeaks(m, [0.1]); // another length replaces the pair
  assert.deepEqual(takePrePeaks(m), [0.1]);
  assert.equal(takePrePeaks(m), null, 'taken once');

  ingestMeterWindow(m, [burst(0.4), burst(-0.3)], 0, [Infinity]);
  const [l, r] = meterModelOf(m).channels;
  assert.equal(l.pre, Math.fround(0.4), 'non-finite: the channel\'s own peak');
  assert.equal(r.pre, Math.fround(0.3), 'missing: the channel\'s own peak');
  notePrePeaks(m, [null, 0.5]);
  ingestMeterWindow(m, [burst(0.2), burst(0.2)], 10, takePrePeaks(m));
  assert.deepEqual(meterModelOf(m).channels.map((c) => c.pre), [Math.fround(0.2), 0.5]);
});

test('a stereo feed then a mono one leaves one row named SUM', () => {
  const m = createMeterState();
  ingestMeterWindow(m, [burst(0.5), burst(0.25)], 0);
  let model = meterModelOf(m);
  assert.deepEqual(model.channels.map((c) => meterRowView(c, model.mono, true).name), ['L', 'R']);
  ingestMeterWindow(m, [burst(0.5)], 50);
  model = meterModelOf(m);
  assert.deepEqual(model.channels.map((c) => meterRowView(c, model.mono, true).name), ['SUM']);
  assert.equal(model.frames, 2);
  ingestMeterWindow(m, [burst(0.1), burst(0.1), burst(0.1), burst(0.1), burst(0.1)], 90);
  assert.deepEqual(meterModelOf(m).channels.map((c) => c.name), ['L', 'R', '3', '4', '5']);
});

test('the voice counter reads "0 voices", "1 voice", "2 voices"', () => {
  const rows = [[0, '0 voices'], [1, '1 voice'], [2, '2 voices'], [-3, '0 voices'], [NaN, '0 voices'], [12.4, '12 voices']];
  for (const [n, text] of rows) assert.equal(voiceCountText(n), text);
});
