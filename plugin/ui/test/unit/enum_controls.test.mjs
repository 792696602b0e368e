// Enumerated controls as arithmetic, on the engine's real registry: which control an entry
// gets, the closed selector's tokens, the segment texts, the order of a source list, the
// normalled entry of the audio inputs, the modulation-input sockets' values, the lamps'
// values, and where a floating list opens.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { fmt } from '../../src/registry/fmt.js';
import { defsById, MOD_SOURCES, state } from '../../src/registry/page_state.js';
import { AUDIO_JACK_NORM_SRC, normLabelFor } from '../../src/registry/audio_norm.js';
import { AUDIO_IN_JACKS } from '../../src/data/audio_in_jacks.js';
import { MOD_IN_JACKS } from '../../src/data/mod_in_jacks.js';
import { MOD_SOURCE_JACKS } from '../../src/data/mod_source_jacks.js';
import {
  abbreviateChoice,
  controlKind,
  jackMenuOrder,
  lampLit,
  segmentTexts,
  selectTexts,
  sourceLabelWords,
  sourceMenuLabels,
  tuneModeText,
} from '../../src/console/enum_model.js';
import { modInDragOver, modInSourceIndex, modInValueFor } from '../../src/modulation/mod_in.js';
import { SOURCE_UNDER_LABEL } from '../../src/data/source_under_label.js';
import { floatingHorizontalPlacement, floatingVerticalPlacement } from '../../src/shell/floating_placement.js';

const d = (id) => {
  const e = defsById.get(id);
  assert.ok(e, `the registry has ${id}`);
  return e;
};
const choicesOf = (id) => d(id).choices;

beforeEach(() => adoptRegistry(engineParams()));

test('the control an entry gets', () => {
  const rows = [
    ['wah_response', 'segmented'], // three choices
    ['shape2_pos', 'segmented'],
    ['filter_routing', 'select'], // four
    ['tape_note', 'select'],
    ['filter2_in', 'select'], // an audio input stays a drop-down
    ['osc1_fm_in', 'select'],
    ['vca1_src', 'modin'], // jack selectors that are a module input
    ['sh_clock', 'modin'],
    ['outa_env', 'modin'],
    ['filter_env_src', 'select'], // a jack selector that is not
    ['osc1_tune_amt', 'tuning'],
    ['lfo3_tune_amt', 'tuning'],
    ['env_to_cutoff', 'sourced'],
    ['master_pitch_depth', 'sourced'],
    ['cutoff', 'knob'],
    ['poly', 'knob'], // whole numbers without names
    ['cab_mic_pos', 'knob'], // marks, not choices
  ];
  for (const [id, kind] of rows) assert.equal(controlKind(d(id)), kind, id);
  const twoChoice = engineParams().find((p) => p.choices?.length === 2);
  assert.equal(controlKind(d(twoChoice.id)), 'segmented', twoChoice.id);

  // Registry edges written by hand: a single choice is no choice; a tune amount or a depth
  // whose selector is missing is a plain knob.
  adoptRegistry([
    { id: 'one_choice', name: 'One', min: 0, max: 0, def: 0, unit: '', choices: ['ONLY'], value: 0 },
    { id: 'osc2_tune_amt', name: 'Osc 2 Detune', min: -48, max: 48, def: 0, unit: '', value: 0 },
    { id: 'env_to_cutoff', name: 'Env>Cutoff', min: -4, max: 4, def: 0, unit: 'oct', value: 0 },
  ]);
  for (const id of ['one_choice', 'osc2_tune_amt', 'env_to_cutoff']) assert.equal(controlKind(d(id)), 'knob', id);
});

test('abbreviateChoice: table tokens, short names kept, initials or consonants beyond 11 characters', () => {
  const rows = [
    ['Random (Note)', 'RANDOM'], // a token wins over the rule (which would give RNDM)
    ['Key Follow 2', 'KEY 2'],
    ['Env 2', 'Env 2'], // 11 characters or fewer: kept as written
    ['Timbre', 'Timbre'],
    ['ABCDEFGHIJK', 'ABCDEFGHIJK'],
    ['Sustain Pedal', 'SP'], // several words: initials
    ['Wah Follower', 'WF'],
    ['SYN SALLEN-K', 'SS'],
    ['Sequencer Step 12', 'SS12'], // a word of digits stays whole
    ['Arp Mod (Voice 12)', 'AM'], // asides dropped first
    ['Sidechaining', 'SDCHNN'], // one word: first letter and consonants, at most six
    ['Oscillatorbank', 'OSCLLT'], // a leading vowel stays
    ['Envelopes', 'Envelopes'],
  ];
  for (const [name, token] of rows) assert.equal(abbreviateChoice(name), token, name);
  assert.equal(abbreviateChoice(7), '7');
});

test('a drop-down shows full names in its list and tokens when closed; an audio input names its normal', () => {
  const src = selectTexts('filter_env_src', choicesOf('filter_env_src'), state.values);
  assert.equal(src.abbreviates, true);
  assert.deepEqual([src.full[6], src.token[6]], ['Random (Note)', 'RANDOM']);
  assert.deepEqual([src.full[0], src.token[0]], ['OFF', 'OFF']);
  assert.equal(src.full.length, 51);

  const note = selectTexts('tape_note', choicesOf('tape_note'), state.values);
  assert.equal(note.abbreviates, false);
  assert.deepEqual(note.token, choicesOf('tape_note'));

  // Entry 0 of an audio input is its normal, both ways, never shortened.
  state.values.filter_routing = 1;
  const input = selectTexts('filter2_in', choicesOf('filter2_in'), state.values);
  assert.deepEqual([input.full[0], input.token[0], input.full[5]], ['‹ FILT 1', '‹ FILT 1', 'FILT 1']);
});

test('the normalled source of each audio input follows the filter routing, Shape 2 and output B', () => {
  assert.deepEqual(Object.keys(AUDIO_JACK_NORM_SRC).sort(), AUDIO_IN_JACKS.map((r) => r.id).sort());
  const fixed = [
    ['shape1_in', '‹ RING'],
    ['shape2_in', '‹ F.MIX'],
    ['vca_in', '‹ SHAPE 2'],
    ['outb_in', '‹ FILT 2'],
    ['osc1_fm_in', '‹ OSC 2'],
    ['osc3_fm_in', '‹ OSC 4'],
    ['osc4_fm_in', '‹ OFF'],
  ];
  for (const [id, label] of fixed) assert.equal(normLabelFor(id), label, id);
  assert.equal(normLabelFor('cutoff'), undefined);

  // [values over the defaults, filter1_in's entry 0, filter2_in's entry 0]
  const rows = [
    [{}, '‹ SHAPE 1', '‹ OFF'], // single routing, output B off
    [{ filter_routing: 1 }, '‹ SHAPE 1', '‹ FILT 1'],
    [{ filter_routing: 2 }, '‹ SHAPE 1', '‹ SHAPE 1'],
    [{ filter_routing: 3, shape2_mix: 0.5, shape2_pos: 0 }, '‹ SHAPE 2', '‹ SHAPE 2'],
    [{ shape2_mix: 0.5, shape2_pos: 1 }, '‹ SHAPE 1', '‹ OFF'], // Shape 2 after the filters
    [{ shape2_mix: 0, shape2_pos: 0 }, '‹ SHAPE 1', '‹ OFF'], // Shape 2 not engaged
    [{ outb_level: 0.5 }, '‹ SHAPE 1', '‹ SHAPE 1'], // output B plays Filter 2
    [{ outb_level: 0.5, outb_in: 6 }, '‹ SHAPE 1', '‹ SHAPE 1'],
    [{ outb_level: 0.5, outb_in: 5 }, '‹ SHAPE 1', '‹ OFF'], // output B patched elsewhere
    [{ filter_routing: 2.6 }, '‹ SHAPE 1', '‹ SHAPE 1'], // rounds to SPLIT
  ];
  const defaults = { ...state.values };
  for (const [over, f1, f2] of rows) {
    const values = { ...defaults, ...over };
    assert.deepEqual([normLabelFor('filter1_in', values), normLabelFor('filter2_in', values)], [f1, f2],
      JSON.stringify(over));
  }

  // The readout says the same; other entries are unaffected.
  state.values.filter_routing = 1;
  assert.equal(fmt(d('filter2_in'), 0), '‹ FILT 1');
  assert.equal(fmt(d('filter2_in'), 0.4), '‹ FILT 1');
  assert.equal(fmt(d('filter2_in'), 13), 'NOISE');
  assert.equal(fmt(d('shape1_in'), 0), '‹ RING');
  assert.equal(fmt(d('filter_routing'), 0), 'SINGLE');

  // Without the source names the normal is still marked.
  adoptRegistry(engineParams().filter((p) => p.id !== 'shape1_in'));
  assert.equal(normLabelFor('osc1_fm_in'), '‹ ?');
});

test('segment texts: the wah response and the stomp variants of the current circuit', () => {
  assert.deepEqual(segmentTexts('wah_response', choicesOf('wah_response'), state.values), ['LP', 'BP', 'HP']);
  assert.deepEqual(segmentTexts('shape2_pos', choicesOf('shape2_pos'), state.values), ['PRE', 'POST', 'FBACK']);
  const variants = choicesOf('stomp_variant');
  const rows = [
    [0, ['808', '9', 'HOT']],
    [1, ['TRI', 'RAM', 'GRE']],
    [5, ['WOR', 'GE', 'SI']],
    [99, ['WOR', 'GE', 'SI']], // held to the circuits
    [-3, ['808', '9', 'HOT']],
  ];
  for (const [circuit, texts] of rows) {
    assert.deepEqual(segmentTexts('stomp_variant', variants, { stomp_circuit: circuit }), texts, String(circuit));
  }
  // A label with fewer parts than circuits holds to its own last part.
  assert.deepEqual(segmentTexts('stomp_variant', ['Alpha / Beta', 'x', 'y'], { stomp_circuit: 4 }), ['BET', 'X', 'Y']);
});

test('a source list reads audio-rate sources first, then the leading entry and the rest grouped by kin', () => {
  const labels = choicesOf('filter_env_src');
  const rows = jackMenuOrder(labels);
  const shown = rows.map((r) => (r.head !== undefined ? `[${r.head}]` : labels[r.index]));
  assert.deepEqual(shown.slice(0, 13), [
    '[AUDIO RATE]', 'Osc 1', 'Osc 2', 'Osc 3', 'Osc 4', 'Mix', 'Ring', 'Shape 1', 'Shape 2', 'Filt 1', 'Filt 2', 'Ext',
    '[CONTROL]',
  ]);
  assert.deepEqual(shown.slice(13, 20), ['OFF', 'LFO 1', 'LFO 2', 'LFO 3', 'Env 1', 'Env 2', 'Env 3']);
  assert.equal(shown[shown.indexOf('Lag 1') + 1], 'Lag 2');
  assert.equal(shown[shown.indexOf('CV Amp 1') + 1], 'CV Amp 2');
  assert.deepEqual(shown.slice(shown.indexOf('Macro 1'), shown.indexOf('Macro 1') + 4),
    ['Macro 1', 'Macro 2', 'Macro 3', 'Macro 4']);
  // Every label once, by its own index, except the retired source.
  const indices = rows.filter((r) => r.head === undefined).map((r) => r.index).sort((a, b) => a - b);
  const retired = MOD_SOURCE_JACKS.findIndex((j) => j.retired);
  assert.deepEqual(indices, labels.map((_, i) => i).filter((i) => i !== retired + 1));
  assert.ok(rows.every((r) => r.head !== undefined || labels[r.index] !== 'Ramp 2'));

  // The source list itself: the index is the source.
  const own = jackMenuOrder(choicesOf('master_pitch_src'));
  assert.equal(MOD_SOURCES[own[1].index], 'Osc 1');
  assert.deepEqual(own.slice(12, 14), [{ head: 'CONTROL' }, { index: 0, family: 'lfo' }]);

  // Not a source list: registry order.
  assert.equal(jackMenuOrder(choicesOf('filter2_in')), null);
  assert.equal(jackMenuOrder(choicesOf('tape_note')), null);
  assert.equal(jackMenuOrder(['OFF', ...MOD_SOURCES.slice(0, 49), 'Pressure']), null);
  // Eleven sources or fewer: registry order.
  assert.equal(jackMenuOrder(['OFF', ...MOD_SOURCES.slice(0, 11)], MOD_SOURCES.slice(0, 11)), null);
});

test('the labels that are selectors: source under the knob and tuning law', () => {
  const row = SOURCE_UNDER_LABEL.env_to_cutoff;
  const labels = choicesOf(row.src);
  assert.deepEqual(sourceLabelWords(row, labels, 0), { full: 'Env 2', text: 'Env 2>Cut' });
  assert.deepEqual(sourceLabelWords(row, labels, 6), { full: 'Random (Note)', text: 'RANDOM>Cut' });
  assert.equal(sourceMenuLabels(row, labels)[0], 'OFF (Env 2)');
  const pitch = SOURCE_UNDER_LABEL.master_pitch_depth;
  assert.deepEqual(sourceLabelWords(pitch, choicesOf(pitch.src), 0), { full: 'LFO 1', text: 'LFO 1>Pitch' });
  assert.deepEqual(sourceMenuLabels(pitch, choicesOf(pitch.src)), choicesOf(pitch.src));

  const modes = choicesOf('osc1_tune_mode');
  assert.deepEqual(modes.map((_, i) => tuneModeText(i, modes)), ['PITCH', 'PART/SUB', 'HERTZ', 'HZ+/-', 'SYNC', 'BEAT+/-']);
  assert.equal(tuneModeText(6, [...modes, 'STRETCH']), 'STRETCH');
});

test('modulation-input sockets decode and encode the engine\'s selector values', () => {
  for (const row of MOD_IN_JACKS) {
    const choices = choicesOf(row.id);
    const lead = { jack: 'OFF', shclock: 'INTERNAL', source: null }[row.decode];
    assert.deepEqual(choices, lead ? [lead, ...MOD_SOURCES] : MOD_SOURCES, `${row.id} lists the sources`);
    for (let src = 0; src < MOD_SOURCES.length; src += 1) {
      const v = modInValueFor(row.id, src);
      assert.equal(choices[v], MOD_SOURCES[src], `${row.id} encodes ${src}`);
      assert.equal(modInSourceIndex(row.id, v), src, `${row.id} decodes ${src}`);
    }
  }
  const rows = [
    ['vca1_src', 0, -1], ['sh_clock', 0, -1], ['outa_env', 0, 0],
    ['vca1_src', 51, -1], ['outa_env', 50, -1], ['vca1_src', 2.4, 1], ['vca1_src', -3, -1],
    ['vca1_src', NaN, -1], ['vca1_src', '3', -1], ['cutoff', 3, -1],
  ];
  for (const [id, v, src] of rows) assert.equal(modInSourceIndex(id, v), src, `${id} ${v}`);
  assert.equal(modInValueFor('cutoff', 3), null);
  assert.equal(modInValueFor('vca1_src', -1), null);
  assert.equal(modInValueFor('vca1_src', 1.5), null);

  assert.equal(modInDragOver('vca1_src', null), 'none');
  const verdicts = [
    ['src:2', 'vca1_src', 'valid', ''],
    ['src:2', 'outb_env', 'valid', ''],
    ['dst:2', 'vca1_src', 'invalid', 'not an input'],
    ['dst:2:1', 'vca1_src', 'invalid', 'not an input'],
    ['src:2', 'cutoff', 'invalid', 'not an input'],
    ['src:2', 'filter_env_src', 'invalid', 'not an input'],
  ];
  for (const [from, id, verdict, reason] of verdicts) {
    const drag = { from };
    assert.equal(modInDragOver(id, drag), verdict, `${from} over ${id}`);
    assert.equal(drag.reason, reason);
  }
});

test('the audio inputs are the engine\'s, with the audio source names', () => {
  const names = choicesOf('shape1_in');
  assert.deepEqual(names.slice(0, 15), ['NORM', 'MIX', 'RING', 'SHAPE 1', 'PRE', 'FILT 1', 'FILT 2', 'F.MIX', 'SHAPE 2',
    'OSC 1', 'OSC 2', 'OSC 3', 'OSC 4', 'NOISE', 'EXT']);
  for (const row of AUDIO_IN_JACKS) assert.deepEqual(choicesOf(row.id), names, row.id);
});

test('a lamp is lit at its on value: the Split lamp at 3, every other at 1', () => {
  const rows = [
    ['filter_routing', 3, true], ['filter_routing', 2.6, true], ['filter_routing', 1, false],
    ['filter_routing', 0, false], ['fx_on', 1, true], ['fx_on', 0.4, false], ['fx_on', 3, false],
    ['fx_on', NaN, false], ['fx_on', undefined, false],
  ];
  for (const [id, v, lit] of rows) assert.equal(lampLit(id, v), lit, `${id} ${v}`);
});

test('a floating list opens below its opener unless it fits better above, and stays inside the width', () => {
  // [openerTop, openerBottom, visibleTop, visibleBottom, desired, gap] -> {placement, top, maxHeight}
  const vertical = [
    [[100, 120, 0, 800, 300, 6], { placement: 'below', top: 126, maxHeight: 300 }],
    [[600, 620, 0, 800, 300, 6], { placement: 'above', top: 294, maxHeight: 300 }],
    [[300, 320, 0, 800, 900, 6], { placement: 'below', top: 326, maxHeight: 474 }], // more room below
    [[500, 520, 0, 800, 900, 6], { placement: 'above', top: 0, maxHeight: 494 }],
    [[-50, 10, 0, 800, 100, 6], { placement: 'below', top: 16, maxHeight: 100 }], // opener half hidden
    [[790, 810, 0, 800, 100, 6], { placement: 'above', top: 684, maxHeight: 100 }],
  ];
  for (const [args, want] of vertical) assert.deepEqual(floatingVerticalPlacement(...args), want, String(args));
  // [openerLeft, visibleLeft, visibleRight, desired, gap] -> {left, width, maxWidth}
  const horizontal = [
    [[100, 0, 1000, 150, 6], { left: 100, width: 150, maxWidth: 988 }],
    [[950, 0, 1000, 150, 6], { left: 844, width: 150, maxWidth: 988 }],
    [[-20, 0, 1000, 150, 6], { left: 6, width: 150, maxWidth: 988 }],
    [[10, 0, 100, 300, 6], { left: 6, width: 88, maxWidth: 88 }],
    [[0, 0, 8, 300, 6], { left: 4, width: 0, maxWidth: 0 }], // narrower than two gaps
  ];
  for (const [args, want] of horizontal) assert.deepEqual(floatingHorizontalPlacement(...args), want, String(args));
});
