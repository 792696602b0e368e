// The instrument panel's arithmetic: the scope's time base, trigger and vertical scale, the
// stored settings, and the spectrum's reduction, smoothing and harmonic markers, at the rate
// the output was rendered at.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  SCOPE_SCALES, SCOPE_WINDOWS_MS, kScopePeakFloor, nextAutoPeak, scopePeakOf, scopeScaleFrom, scopeScaleLabel,
  scopeSpan, scopeTrigger, scopeWindowFrom, scopeWindowLabel, scopeY,
} from '../../src/displays/scope_model.js';
import {
  harmonicMarkers, reduceSpectrum, settleSpectrum, smoothSpectrumColumns, spectrumHzAt, spectrumTopHz, spectrumY,
} from '../../src/displays/spectrum_model.js';
import { scopeGainFor } from '../../src/displays/scope_trace.js';
import { chooseScopeScale, scopeViewFrom, scopeWindowMs as scopeSettingsWindow } from '../../src/displays/scope_settings.js';
import { analysis } from '../../src/registry/page_state.js';
import {
  forceAnalysisRedraw, hostSampleRate, scopeFeed, spectrumFeed, takeAnalysisFrame,
} from '../../src/displays/analysis_feed.js';
import { adoptAnalysis, analysisRejects, decodeAnalysis } from '../../src/displays/analysis_frame.js';
import { setScopeSource, setScopeView } from '../../src/displays/scope_panel.js';
import { setEngineTransport } from '../../src/bridge/transport.js';

// A 2048-sample window of a sine (peak, cycles per window, phase in cycles).
function sine(peak, cycles, phase = 0.3, n = 2048) {
  return Float32Array.from({ length: n }, (_, i) => peak * Math.sin(2 * Math.PI * (cycles * i / n + phase)));
}

test('time base: samples drawn from the trigger at the rendered rate; the window bounds the long bases', () => {
  const window = sine(0.5, 40);
  const start = scopeTrigger(window);
  assert.ok(start > 0 && window[start - 1] < 0 && window[start] >= 0, 'a rising zero crossing');
  const rows = [
    // ms, rate, span
    [20, 48000, 960], [1, 48000, 48], [20, 96000, 1920], [20, 44100, 882], [10, 96000, 960],
    [50, 48000, 2048 - start], [100, 48000, 2048 - start], [0.1, 48000, 16],
  ];
  for (const [ms, rate, span] of rows) assert.equal(scopeSpan(2048, start, ms, rate), span, `${ms} ms at ${rate}`);
  // No rising zero crossing in the first half: drawn from sample 0.
  const rising = Float32Array.from({ length: 2048 }, (_, i) => (i < 1100 ? -0.5 : 0.5));
  assert.equal(scopeTrigger(rising), 0);
  assert.equal(scopeTrigger(new Float32Array(2048).fill(0.2)), 0);
});

test('the settings read back from storage: a value outside the lists reads the default', () => {
  const rows = [
    [scopeWindowFrom, '50', 50], [scopeWindowFrom, '7', 20], [scopeWindowFrom, null, 20], [scopeWindowFrom, '', 20],
    [scopeScaleFrom, 'auto', 'auto'], [scopeScaleFrom, '8', 8], [scopeScaleFrom, '0.25', 0.25],
    [scopeScaleFrom, '3', 'auto'], [scopeScaleFrom, null, 'auto'], [scopeScaleFrom, 'AUTO', 'auto'],
    [scopeViewFrom, 'spectrum', 'spectrum'], [scopeViewFrom, 'scope', 'scope'], [scopeViewFrom, 'spec', 'scope'],
    [scopeViewFrom, null, 'scope'],
  ];
  for (const [read, stored, want] of rows) assert.equal(read(stored), want, `${read.name}(${stored})`);
  assert.deepEqual(SCOPE_WINDOWS_MS.map(scopeWindowLabel), ['1 ms', '2 ms', '5 ms', '10 ms', '20 ms', '50 ms', '100 ms']);
  assert.deepEqual(SCOPE_SCALES.map(scopeScaleLabel), ['AUTO', '0.25x', '0.5x', '1x', '2x', '4x', '8x']);
});

test('vertical scale: auto draws a 0.5 sine at 92 % of the half height, then falls 3 % a frame to 0.02; 8x pins it', () => {
  const h = 200;
  assert.ok(chooseScopeScale('auto'));
  const window = sine(0.5, 40);
  const start = scopeTrigger(window);
  const gain = scopeGainFor(scopePeakOf([window], start, 960));
  assert.ok(Math.abs(gain - 2) < 1e-3, `gain ${gain}`);
  assert.ok(Math.abs(scopeY(0.5 * Math.fround(1), gain, h) - (h / 2 - 0.92 * (h / 2))) < 0.1);
  // The note ends: the reference falls 3 % per drawn frame, never below the floor.
  let ref = 0.5;
  for (let i = 0; i < 3; i += 1) ref = nextAutoPeak(ref, 0);
  assert.ok(Math.abs(ref - 0.5 * 0.97 ** 3) < 1e-12);
  for (let i = 0; i < 400; i += 1) ref = nextAutoPeak(ref, 0);
  assert.equal(ref, kScopePeakFloor);
  assert.equal(nextAutoPeak(0.3, 0.3), 0.3, 'a steady tone holds the reference still');
  assert.equal(nextAutoPeak(0.3, NaN), 0.3 * 0.97);

  assert.ok(chooseScopeScale(8));
  assert.equal(scopeGainFor(0.5), 8);
  assert.ok(Math.abs(scopeY(0.5, 8, h) - (h / 2 - 1.08 * 0.92 * (h / 2))) < 1e-9);
  assert.ok(Math.abs(scopeY(-0.5, 8, h) - (h / 2 + 1.08 * 0.92 * (h / 2))) < 1e-9);
  assert.equal(scopeY(NaN, 8, h), h / 2);
  assert.equal(chooseScopeScale(3), false);
  assert.equal(chooseScopeScale('0.5'), true);
  assert.equal(scopeGainFor(1), 0.5);
  chooseScopeScale('auto');
});

test('the feeds: the reported rate, else 48000; none before the first channel or spectrum', () => {
  const saved = { ...analysis };
  analysis.scope = [];
  analysis.spectrum = null;
  analysis.sampleRate = 0;
  assert.equal(hostSampleRate(), 48000);
  assert.equal(scopeFeed(), null);
  assert.equal(spectrumFeed(), null);
  analysis.scope = [new Float32Array(4)];
  analysis.spectrum = new Float32Array(128);
  analysis.sampleRate = 96000;
  assert.equal(scopeFeed().sampleRate, 96000);
  assert.deepEqual([spectrumFeed().bins, spectrumFeed().sampleRate], [128, 96000]);
  Object.assign(analysis, saved);
});

test('spectrum: the low end interpolated between band centres, wide columns take their loudest band', () => {
  // 128 bands at 48 kHz are 187.5 Hz wide; a ramp of levels shows the interpolation exactly.
  const bands = Float32Array.from({ length: 128 }, (_, k) => -100 + 0.5 * k);
  const px = 40;
  const out = reduceSpectrum(bands, 48000, px, new Float32Array(px));
  const fMax = spectrumTopHz(48000);
  let narrow = 0;
  let wide = 0;
  for (let p = 0; p < px; p += 1) {
    const loF = (spectrumHzAt(p / px, fMax) / 24000) * 128;
    const hiF = (spectrumHzAt((p + 1) / px, fMax) / 24000) * 128;
    if (hiF - loF < 2) {
      narrow += 1;
      const c = Math.max(0, (loF + hiF) / 2 - 0.5);
      assert.ok(Math.abs(out[p] - (-100 + 0.5 * c)) < 1e-3, `column ${p}`);
    } else {
      wide += 1;
      assert.equal(out[p], Math.fround(-100 + 0.5 * (Math.min(127, Math.ceil(hiF) - 1))), `column ${p}`);
    }
  }
  assert.ok(narrow > 20 && wide > 2, `${narrow} narrow and ${wide} wide columns`);
  assert.equal(out[0], -100, 'below the first band centre: the first band');
  // Levels outside -120..0 and non-numbers are clamped.
  const wild = Float32Array.from({ length: 128 }, (_, k) => (k % 2 ? 30 : -500));
  for (const v of reduceSpectrum(wild, 48000, 64, new Float32Array(64))) assert.ok(v >= -120 && v <= 0);
});

test('spectrum at 96 kHz: a band is drawn at its own frequency, not at half of it', () => {
  // One loud band (375..750 Hz at 96 kHz); its curve peaks at the band's centre.
  const bands = new Float32Array(128).fill(-120);
  bands[1] = -10;
  const px = 600;
  for (const [rate, centreHz] of [[96000, 562.5], [48000, 281.25]]) {
    const out = reduceSpectrum(bands, rate, px, new Float32Array(px));
    let best = 0;
    for (let p = 1; p < px; p += 1) if (out[p] > out[best]) best = p;
    const hz = spectrumHzAt((best + 0.5) / px, spectrumTopHz(rate));
    assert.ok(Math.abs(hz / centreHz - 1) < 0.02, `${rate}: peak at ${hz} Hz`);
  }
});

test('smoothing: two passes across columns, a rise at once and a slow fall over time', () => {
  const cols = Float32Array.from([0, 0, 1, 0, 0]);
  assert.deepEqual(Array.from(smoothSpectrumColumns(cols, 5)), [0, 0.25, 0.375, 0.25, 0]);
  const stored = Float32Array.from([-50, -40, -120]);
  settleSpectrum(stored, Float32Array.from([-40, -80, -120]), 3);
  assert.equal(stored[0], -40);
  assert.equal(stored[1], Math.fround(-40 * 0.3771 + -80 * 0.6229));
  assert.equal(stored[2], -120);
  assert.equal(spectrumY(-10, 110), 0);
  assert.equal(spectrumY(-120, 110), 110);
});

test('harmonic markers: drawn while they stay 7 CSS pixels apart; none without a note', () => {
  // 27.5 Hz over 400 px at 48 kHz: the gap from the 8th to the 9th harmonic is under 7 px.
  const xs = harmonicMarkers(27.5, 48000, 400, 1);
  assert.equal(xs.length, 8);
  for (let i = 1; i < xs.length; i += 1) assert.ok(xs[i] - xs[i - 1] >= 7);
  assert.equal(harmonicMarkers(27.5, 48000, 800, 2).length, 8, 'the same at twice the pixel ratio');
  assert.deepEqual(harmonicMarkers(0, 48000, 400, 1), []);
  // A 10 Hz note: its first harmonic, below 20 Hz, is skipped; the second sits at the axis's start.
  const low = harmonicMarkers(10, 48000, 400, 1);
  assert.equal(low[0], 0);
  assert.ok(low.length > 1 && low[1] > 20);
  // Above the axis's top (Nyquist at 32 kHz is 16 kHz) nothing is drawn.
  assert.deepEqual(harmonicMarkers(17000, 32000, 400, 1), []);
  assert.equal(harmonicMarkers(9000, 48000, 400, 1).length, 2);
  assert.equal(harmonicMarkers(11000, 48000, 400, 1).length, 1);
});

test('each drawer takes a new analysis frame once; forcing redraws never makes one drawer skip another', () => {
  const saved = analysis.seq;
  analysis.seq = 41;
  forceAnalysisRedraw();
  assert.deepEqual(['meter', 'meter', 'scope'].map(takeAnalysisFrame), [true, false, true]);
  analysis.seq = 42;
  assert.equal(takeAnalysisFrame('scope'), true);
  forceAnalysisRedraw();
  assert.deepEqual(['spectrum', 'meter', 'scope', 'scope'].map(takeAnalysisFrame), [true, true, true, false]);
  analysis.seq = saved;
});

test('malformed analysis pushes are refused whole and counted; counters of the wrong type are left out', () => {
  const spectrum = new Array(128).fill(-50);
  const rows = [
    ['a scope that is text', { scope: 'x' }],
    ['a scope mixing numbers and lists', { scope: [0.1, [0.2]] }],
    ['channels of different lengths', { scope: [[0.1, 0.2], [0.1]] }],
    ['an empty channel', { scope: [[]] }],
    ['a channel holding text', { scope: [[0.1, '0.2']] }],
    ['a scope that is an object', { scope: { 0: [0.1] } }],
    ['a short spectrum', { scope: [], spectrum: spectrum.slice(1) }],
    ['a spectrum holding null', { scope: [], spectrum: spectrum.map((x, i) => (i ? x : null)) }],
    ['a spectrum that is a number', { scope: [], spectrum: -50 }],
  ];
  for (const [what, frame] of rows) assert.equal(decodeAnalysis(frame), null, what);
  const before = analysisRejects();
  const seq = analysis.seq;
  assert.equal(adoptAnalysis({ scope: [[0.1], [0.2, 0.3]] }), false);
  assert.equal(adoptAnalysis(null), false);
  assert.equal(analysisRejects(), before + 2);
  assert.equal(analysis.seq, seq, 'nothing is applied');
  const odd = decodeAnalysis({ scope: [0.5], voices: '3', sampleRate: NaN, lastNote: -1, prePeak: 'x', spectrum });
  assert.deepEqual(Object.keys(odd), ['scope', 'spectrum']);
});

test('the panel refuses a view or a source it does not have', () => {
  const sent = [];
  setEngineTransport((msg) => sent.push(msg));
  assert.equal(setScopeView('oscilloscope'), false);
  assert.equal(setScopeSource('voice 1'), false);
  assert.deepEqual(sent, []);
  assert.equal(setScopeView('spectrum'), true);
  assert.deepEqual(sent, [{ type: 'analysisView', view: 'spectrum', windowMs: scopeSettingsWindow() }]);
  assert.equal(setScopeView('scope'), true);
  assert.equal(setScopeSource('master'), true);
  setEngineTransport(null);
});
