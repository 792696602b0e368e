// The readout formatter, the value scale and the tooltip composer, on the engine's real
// registry entries.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { decimalsFor, fmt } from '../../src/registry/fmt.js';
import { markPlace, markedRuler } from '../../src/registry/marks.js';
import { defsById, state, UI_GLOSS, UI_LABELS } from '../../src/registry/page_state.js';
import { isLogTaper, knobNorm, knobValueAt } from '../../src/registry/value_scale.js';
import { controlTitle } from '../../src/registry/control_title.js';

adoptRegistry(engineParams());
const d = (id) => {
  const e = defsById.get(id);
  assert.ok(e, `the registry has ${id}`);
  return e;
};

test('readouts', () => {
  // [id, value, expected, mode of the matching tune-mode selector when it matters]
  const rows = [
    ['drive', 0.3, '0.30 x'],
    ['env_a', 0.005, '5.0 ms'],
    ['env_a', 0.15, '150 ms'],
    ['env_a', 1.5, '1.50 s'],
    ['env_a', 0, '0.00 s'],
    ['cutoff', 1200, '1200 Hz'],
    ['cutoff', 20, '20 Hz'],
    ['lfo_rate', 0.5, '0.50 Hz'],
    ['lfo_rate', 0.005, '0.005 Hz'],
    ['osc1_oct', -2, '-2'],
    ['osc1_oct', 1, '+1'],
    ['osc1_oct', 0, '0'],
    ['osc1_semi', 7, '+7 st'],
    ['osc1_fine', 12.5, '+12.5 ct'],
    ['osc1_fine', -3, '-3.00 ct'],
    ['poly', 8, '8'],
    ['poly', 7.6, '8'],
    ['tape_time', 350, '350 ms'],
    ['osc1_wave', 2, 'SAW'],
    ['osc1_wave', 2.4, 'SAW'],
    ['osc1_wave', 9, 'PLS'],
    ['osc1_wave', -1, 'SIN'],
    ['cab_mic_pos', 1.0, 'Cap Edge'],
    ['cab_mic_pos', 1.5, '45 mm · Edge/Cone'],
    ['cab_mic_pos', 3.5, 'Cone Edge › 23°'],
    ['cab_mic_pos', 1.003, 'Cap Edge'],
    ['cab_mic_pos', 0.25, '8 mm · Cap/Edge'],
    ['cab_mic_pos', 9, 'Off-Axis'],
    ['osc1_tune_amt', 1, '+1.00 st', 0],
    ['osc1_tune_amt', -0.5, '-0.50 st', 0],
    ['osc1_tune_amt', 0.5, '×1.50', 1],
    ['osc1_tune_amt', -1, '÷2.00', 1],
    ['osc1_tune_amt', 0, '0.00 Hz', 2],
    ['osc1_tune_amt', 25, '14.1 Hz', 2],
    ['osc1_tune_amt', -50, '-20000.0 Hz', 2],
    ['osc1_tune_amt', 5, '+0.50 Hz', 3],
    ['osc1_tune_amt', 0, 'STOP', 4],
    ['osc1_tune_amt', -2, '−1/2.00', 4],
    ['osc1_tune_amt', 4, '1/4.00', 4],
    ['lfo3_tune_amt', 2, '+2.00 beats', 5],
    ['lfo3_tune_amt', 1, '+1.00 st', 0],
  ];
  const failures = [];
  for (const [id, v, want, mode] of rows) {
    const modeId = id.replace('_tune_amt', '_tune_mode');
    if (mode !== undefined) state.values[modeId] = mode;
    const got = fmt(d(id), v);
    if (got !== want) failures.push(`${id} at ${v}${mode !== undefined ? ` (mode ${mode})` : ''}: ${got}, want ${want}`);
  }
  assert.deepEqual(failures, []);
});

test('the readout of every engine parameter at its default is a non-empty text', () => {
  adoptRegistry(engineParams());
  for (const e of defsById.values()) {
    const text = fmt(e, state.values[e.id]);
    assert.ok(typeof text === 'string' && text.length > 0 && !text.includes('NaN'), `${e.id}: ${text}`);
  }
});

test('decimals follow the value, not the range', () => {
  const hz = { unit: 'Hz' };
  const plain = { unit: '' };
  const rows = [
    [hz, 10, 0], [hz, 9.99, 2], [hz, -25, 0],
    [plain, 0, 2], [plain, 100, 0], [plain, -150, 0], [plain, 10, 1], [plain, 99.9, 1],
    [plain, 0.3, 2], [plain, 0.01, 2], [plain, 0.009, 3], [plain, -0.004, 3],
  ];
  for (const [entry, v, want] of rows) assert.equal(decimalsFor(entry, v), want, `${entry.unit} ${v}`);
});

test('mark places and the ruler', () => {
  const mic = d('cab_mic_pos');
  const near = markPlace(mic, 2.999);
  assert.deepEqual([near.i, near.at, near.n], [2, 3, 5]);
  assert.ok(Math.abs(near.frac - 0.999) < 1e-12);
  assert.equal(markPlace(mic, 2.99).at, -1);
  assert.deepEqual(markPlace(mic, NaN), { p: 0, i: 0, frac: 0, at: 0, n: 5 });
  assert.equal(markPlace(mic, 4).at, 4);
  assert.deepEqual(
    markedRuler(mic).map((m) => [m.label, m.t]),
    [['CAP', 0], ['EDGE', 0.25], ['CONE', 0.5], ['C.EDGE', 0.75], ['OFF-AXIS', 1]],
  );
  const other = { id: 'x', marks: ['Low', 'Cone', 'High'] };
  assert.equal(fmt(other, 1.25), 'Cone › High 25%');
});

test('the value scale: logarithmic over ranges wider than a factor of 100 above zero', () => {
  assert.equal(isLogTaper(d('cutoff')), true);
  assert.equal(isLogTaper(d('osc1_fine')), false);
  assert.equal(isLogTaper({ min: 1, max: 100 }), false);
  assert.equal(isLogTaper({ min: 1, max: 100.5 }), true);
  const cutoff = d('cutoff');
  assert.ok(Math.abs(knobValueAt(cutoff, 0.5) - Math.sqrt(20 * 20000)) < 1e-9);
  assert.equal(knobNorm(d('osc1_fine'), 25), 0.75);
  for (const e of defsById.values()) {
    if (!(e.max > e.min)) continue;
    for (const t of [0, 0.3, 1]) {
      assert.ok(Math.abs(knobNorm(e, knobValueAt(e, t)) - t) < 1e-9, `${e.id} at ${t}`);
    }
  }
});

test('tooltips: label with name, help sentence, display note and extra line', () => {
  const warmth = d('character_warmth');
  const cut = d('cutoff');
  const reso = d('reso');
  const saved = { cutoff: UI_LABELS.cutoff, resoLabel: UI_LABELS.reso, resoGloss: UI_GLOSS.reso };
  assert.equal(controlTitle(cut), `Cutoff\n${UI_GLOSS.cutoff}`);
  UI_LABELS.cutoff = 'Cutoff'; // the same as the registry name: printed once
  UI_GLOSS.reso = 'Resonance of filter 1.';
  try {
    assert.equal(
      controlTitle(cut, 'Only active when the filter is on'),
      `Cutoff\n${UI_GLOSS.cutoff}\nOnly active when the filter is on`,
    );
    assert.equal(controlTitle(reso), `Reso — ${reso.name}\nResonance of filter 1.`);
    assert.equal(
      controlTitle(warmth),
      `${warmth.name}\n${UI_GLOSS.character_warmth}\nThe ring shows how hard the stage is squashing the signal (0-6 dB).`,
    );
  } finally {
    for (const [table, id, value] of [
      [UI_LABELS, 'cutoff', saved.cutoff], [UI_LABELS, 'reso', saved.resoLabel], [UI_GLOSS, 'reso', saved.resoGloss],
    ]) {
      if (value === undefined) delete table[id];
      else table[id] = value;
    }
  }
});
