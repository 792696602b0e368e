// The words on the controls: short labels, help texts, the delay's mode words and readouts,
// and the wah's resonance help, on the engine's real registry. Built controls and the
// bracket legend are stand-ins that record what was refreshed.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { registerFeatures } from '../../src/main.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { fmt } from '../../src/registry/fmt.js';
import { controlLabel } from '../../src/registry/control_title.js';
import { defsById, knobElsById, state, UI_GLOSS, UI_LABELS } from '../../src/registry/page_state.js';
import { noteParamWritten } from '../../src/registry/param_written.js';
import { MOD_MATRIX_IDS } from '../../src/data/param_ids.js';
import { GLOSS_KEY_IDS, glossKeys } from '../../src/data/ui_gloss.js';
import { GROUPS } from '../../src/data/rails.js';
import { TAPE_MODE_KNOBS } from '../../src/data/tape_mode_labels.js';
import { WAH_RESO_GLOSS } from '../../src/data/wah_reso_gloss.js';
import {
  TAPE_MODE_LABELS,
  tapeEffectiveMs,
  tapeModeIndex,
  tapeModeLabelModel,
  tapeNoteBeats,
  tapeSyncedMs,
} from '../../src/registry/tape_modes.js';
import { clusterLabel, noteClusterLegend } from '../../src/console/cluster_labels.js';

const d = (id) => {
  const e = defsById.get(id);
  assert.ok(e, `the registry has ${id}`);
  return e;
};
const tapeCluster = GROUPS.find((r) => r.key === 'tape').clusters.find((c) => c.ids.includes('tape_wow'));
const copy = (table) => ({ ...table });

// What the built controls were asked to refresh: "label id" and "value id" in call order.
let refreshed;
let legend;
beforeEach(() => {
  registerFeatures();
  adoptRegistry(engineParams());
  refreshed = [];
  knobElsById.clear();
  for (const id of defsById.keys()) {
    knobElsById.set(id, {
      refreshLabel: () => refreshed.push(`label ${id}`),
      refresh: () => refreshed.push(`value ${id}`),
    });
  }
  legend = { textContent: tapeCluster.label };
  noteClusterLegend(tapeCluster, legend);
});

// Writes a value as every writer does: into the page state, then the write hook.
function write(id, v) {
  state.values[id] = v;
  noteParamWritten(id);
}

test('labels: the short word on its rail, the registry name where there is none', () => {
  const rows = [
    ['comp_thresh', 'Thresh'], ['osc2_level', 'Osc 2'], ['osc4_pw_dc', 'Osc 4'], ['lfo3_analog', 'LFO 3 Ana'],
    ['filter2_wasp_response', 'Wasp Resp'], ['env2_a', 'Attack'],
    ['cutoff', d('cutoff').name], ['env_a', d('env_a').name], ['tape_mode', 'Mode'],
    ...[1, 2, 3, 4, 5, 6, 7, 8].map((n) => [`stack_tune_${n}`, String(n)]),
    ...MOD_MATRIX_IDS.map((id) => [id, 'Depth']),
  ];
  assert.deepEqual(rows.filter(([id, want]) => controlLabel(d(id)) !== want), []);
  // Every label names a registered control, except rows the label families write for ids
  // this engine does not have (Osc 4 has no sync, LFO 3 no frequency or modulation inputs).
  const unregistered = Object.keys(UI_LABELS).filter((id) => !defsById.has(id));
  assert.deepEqual(unregistered.sort(), ['lfo3_freq_amt', 'lfo3_freq_mode', 'lfo3_mod_amt', 'lfo3_mod_mode', 'osc4_sync']);
  assert.deepEqual(Object.keys(UI_LABELS).filter((id) => typeof UI_LABELS[id] !== 'string' || !UI_LABELS[id]), []);
});

test('help texts: the quoted sentences exactly, and only for ids of the glossary', () => {
  const quoted = {
    glide_law: 'Whether glide takes a fixed time whatever the interval, or a fixed number of seconds per octave, so a wide leap genuinely takes longer',
    repedal: 'Notes held when the sustain pedal is re-pressed keep sustaining',
    release_poly: '0 keeps a fixed voice count: releases ring until a voice is needed. Higher values protect extra release tails beyond Poly',
    tuning_cents: 'Master fine tune for the whole instrument, for matching a record or an out-of-tune piano. -31.8 is A=432',
    wah_pos: 'Sorts the wah against the other five mono slots: the six run in ascending order of these numbers, ties keep the shipped order, and 0 is a place in the line -- in front of the drive, where it defaults -- rather than a bypass',
    engine_quality: 'Retired and not drawn. The two-position LIVE/STUDIO switch was replaced by the five-tier Render Quality control',
    filter_vowel: 'Morphs the formant filter continuously through its five vowels',
    filter2_vowel: 'Morphs the formant filter continuously through its five vowels',
    osc4_fm_in: "What feeds this oscillator's FM port. NORM is nothing, since OSC 4 has no neighbour above it, so its FM depth scales silence until a cable lands here; OSC 1-3, NOISE and EXT all land, while the eight sources downstream of the oscillators close a loop and revert to NORM",
  };
  for (const [id, text] of Object.entries(quoted)) assert.equal(UI_GLOSS[id], text, id);

  // The glossary's shape: every id it names is registered, and every sentence written in any
  // delay mode belongs to one of its ids.
  assert.deepEqual(GLOSS_KEY_IDS.filter((id) => !defsById.has(id)), []);
  const keys = glossKeys([...defsById.keys()]);
  const written = new Set(Object.keys(UI_GLOSS));
  for (const mode of [1, 2, 3]) {
    write('tape_mode', mode);
    for (const id of Object.keys(UI_GLOSS)) written.add(id);
  }
  assert.deepEqual([...written].filter((id) => !keys.has(id)), []);
});

test('delay readouts by mode: the mode unit first, the registry unit where the mode has none', () => {
  // [mode, knob, value, readout, other values]
  const rows = [
    [1, 'tape_speed', 7.5, 'FLAT'],
    [1, 'tape_speed', 3.75, 'LP 1.0 kHz'],
    [1, 'tape_speed', 3.7501, 'LP 1.0 kHz'],
    [1, 'tape_speed', 3.74, 'LP 1.0 kHz'],
    [1, 'tape_speed', 7.3, 'LP 18 kHz'],
    [1, 'tape_speed', 7.4999, 'LP 20 kHz'],
    [1, 'tape_speed', 6.53, 'LP 11 kHz'],
    [1, 'tape_speed', 5.303, 'LP 4.5 kHz'],
    [1, 'tape_speed', 8.919, 'HP 53 Hz'],
    [1, 'tape_speed', 15, 'HP 1.0 kHz'],
    [1, 'tape_speed', 40, 'HP 1.0 kHz'],
    [1, 'tape_drive', 0.45, 'OPEN'],
    [1, 'tape_drive', 1, '9.0 kHz'],
    [1, 'tape_drive', 6, '1.5 kHz'],
    [1, 'tape_drive', 0.9037, '10 kHz'],
    [1, 'tape_drive', 0.91, '9.9 kHz'],
    [1, 'tape_wow', 0.35, '0.70 ms'],
    [1, 'tape_flutter', 0, '0.10 Hz'],
    [1, 'tape_flutter', 1, '5.00 Hz'],
    [1, 'tape_time', 350, '350 ms'],
    [1, 'tape_mix', 1, '1.00'],
    [2, 'tape_speed', 15, '+1200 ct'],
    [2, 'tape_speed', 3.75, '-1200 ct'],
    [2, 'tape_speed', 7.5, '0 ct'],
    [2, 'tape_wow', 1, '±25.0 ct'],
    [2, 'tape_drive', 0.3, 'OPEN'],
    [2, 'tape_flutter', 0.5, '88.5 ms', { tape_time: 350 }],
    [2, 'tape_flutter', 1, '200.0 ms', { tape_time: 1500 }],
    [2, 'tape_flutter', 1, '2.0 ms', { tape_time: 3 }],
    [2, 'tape_flutter', 1, '83.3 ms', { tape_time: 1500, tape_sync: 1, tape_note: 4, tempo: 120 }],
    [2, 'tape_spread', 0.25, '+0.25'],
    [3, 'tape_wow', 0, '2'],
    [3, 'tape_wow', 0.5, '5'],
    [3, 'tape_wow', 1, '8'],
    [3, 'tape_wow', 4, '8'],
    [3, 'tape_speed', 7.5, 'even'],
    [3, 'tape_speed', 15, 'gap x0.50'],
    [3, 'tape_speed', 3.75, 'gap x2.00'],
    [3, 'tape_flutter', 0.5, '-6.0 dB/tap'],
    [3, 'tape_flutter', 0, '0.0 dB/tap'],
    [3, 'tape_pingpong', 1, '1.00'],
    [0, 'tape_speed', 7.5, '7.50 ips'],
    [0, 'tape_wow', 0.35, '0.35'],
    // The mode is rounded and clamped to the table.
    [1.4, 'tape_speed', 7.5, 'FLAT'],
    [9, 'tape_wow', 1, '8'],
    [-2, 'tape_speed', 7.5, '7.50 ips'],
  ];
  const failures = [];
  for (const [mode, id, v, want, others = {}] of rows) {
    adoptRegistry(engineParams());
    Object.assign(state.values, others, { tape_mode: mode });
    const got = fmt(d(id), v);
    if (got !== want) failures.push(`mode ${mode} ${id} at ${v}: ${got}, want ${want}`);
  }
  assert.deepEqual(failures, []);
});

test('the mode words: every mode names all nine knobs, and REVERSE then TAPE restores every word', () => {
  const model = tapeModeLabelModel();
  assert.deepEqual(model.map((m) => [m.name, m.cluster]), [
    ['TAPE', 'Wow/Flutter'], ['DIGITAL', 'Modulation'], ['REVERSE', 'Detune/Smear'], ['MULTI', 'Taps/Decay'],
  ]);
  // A knob a mode leaves alone keeps the TAPE words, help text included.
  for (const [mode, row] of TAPE_MODE_LABELS.entries()) {
    assert.deepEqual(Object.keys(model[mode].labels), TAPE_MODE_KNOBS);
    for (const id of TAPE_MODE_KNOBS) assert.ok(row.knobs[id].label, `${row.name} ${id} has a label`);
  }
  assert.deepEqual(TAPE_MODE_LABELS[1].knobs.tape_mix, TAPE_MODE_LABELS[0].knobs.tape_mix);

  const tapeLabels = copy(UI_LABELS);
  const tapeGloss = copy(UI_GLOSS);
  write('tape_mode', 2);
  assert.deepEqual(
    TAPE_MODE_KNOBS.map((id) => UI_LABELS[id]),
    ['Window', 'Fbk', 'Mix', 'Detune', 'Damp', 'L/R Det', 'Smear', 'Ping-Pong', 'Spread'],
  );
  assert.equal(UI_GLOSS.tape_drive, TAPE_MODE_LABELS[1].knobs.tape_drive.gloss);
  assert.equal([clusterLabel(tapeCluster), legend.textContent].join(), 'Detune/Smear,Detune/Smear');
  assert.equal(fmt(d('tape_speed'), 15), '+1200 ct');
  // One relabel refreshes the nine knobs and the note selector, nothing else.
  const touched = new Set(refreshed.map((r) => r.split(' ')[1]));
  assert.deepEqual([...touched].sort(), [...TAPE_MODE_KNOBS, 'tape_note'].sort());
  for (const id of TAPE_MODE_KNOBS) assert.ok(refreshed.includes(`label ${id}`) && refreshed.includes(`value ${id}`), id);

  for (const mode of [3, 1, 0]) write('tape_mode', mode);
  assert.deepEqual(copy(UI_LABELS), tapeLabels);
  assert.deepEqual(copy(UI_GLOSS), tapeGloss);
  assert.equal([clusterLabel(tapeCluster), legend.textContent].join(), 'Wow/Flutter,Wow/Flutter');
  assert.equal(fmt(d('tape_speed'), 15), '15.0 ips');

  // A project reopened in MULTI names its knobs from the adoption on.
  adoptRegistry(engineParams().map((p) => (p.id === 'tape_mode' ? { ...p, value: 3 } : p)));
  assert.equal(tapeModeIndex(), 3);
  assert.deepEqual([UI_LABELS.tape_wow, UI_LABELS.tape_flutter, clusterLabel(tapeCluster)], ['Taps', 'Decay', 'Taps/Decay']);
});

test('note divisions, the synced time and the note help text follow time, sync, note and tempo', () => {
  const beats = [
    ['1/4', 1], ['1/8T', 1 / 3], ['1/4D', 1.5], ['1/64', 1 / 16], ['1/2D', 3], ['1/16T', 1 / 6],
    ['1/0', 1], ['1/8TD', 1], ['2/4', 1], ['', 1], [null, 1], [8, 1],
  ];
  for (const [label, want] of beats) assert.ok(Math.abs(tapeNoteBeats(label) - want) < 1e-12, String(label));

  const note = (label) => d('tape_note').choices.indexOf(label);
  const noteGlossTail = () => UI_GLOSS.tape_note.slice(UI_GLOSS.tape_note.indexOf(' -- '));
  assert.ok(UI_GLOSS.tape_note.startsWith('Delay time as a note division against the instrument'));
  // [values written in order, synced ms, the help text's tail, effective ms]
  const rows = [
    [{ tape_note: note('1/8T') }, 166.667, ' -- 1/8T is 166.7 ms at 120 bpm', 350],
    [{ tape_note: note('1/8T'), tape_sync: 1 }, 166.667, ' -- 1/8T is 166.7 ms at 120 bpm', 166.667],
    [{ tempo: 90, tape_sync: 1 }, 666.667, ' -- 1/4 is 666.7 ms at 90 bpm', 666.667],
    [{ tempo: 0 }, 500, ' -- 1/4 is 500.0 ms at 120 bpm', 350],
    [{ tempo: -40 }, 500, ' -- 1/4 is 500.0 ms at 120 bpm', 350],
    [{ tempo: 2000, tape_note: note('1/64') }, 20, ' -- 1/64 is 20.0 ms at 999 bpm', 350],
    [{ tempo: 10, tape_note: note('1/2D') }, 1500, ' -- 1/2D is 1500.0 ms at 20 bpm', 350],
    [{ tape_time: 800, tape_sync: 0.4 }, 500, ' -- 1/4 is 500.0 ms at 120 bpm', 800],
  ];
  for (const [values, ms, tail, effective] of rows) {
    adoptRegistry(engineParams());
    for (const [id, v] of Object.entries(values)) write(id, v);
    const label = JSON.stringify(values);
    assert.ok(Math.abs(tapeSyncedMs() - ms) < 1e-3, label);
    assert.equal(noteGlossTail(), tail, label);
    assert.ok(Math.abs(tapeEffectiveMs() - effective) < 1e-3, label);
  }
  // Each write of a readout's input refreshes the note's text and the Smear knob only.
  for (const id of ['tape_time', 'tape_sync', 'tape_note', 'tempo', 'tempo_source']) {
    refreshed = [];
    write(id, state.values[id]);
    assert.deepEqual(refreshed, ['label tape_note', 'value tape_note', 'value tape_flutter'], id);
  }
  refreshed = [];
  write('tape_feedback', 0.5);
  assert.deepEqual(refreshed, []);
});

test('the wah resonance help follows the circuit model', () => {
  const vox = "The Vox circuit's vocal mod, the resistor across its inductor, driven from this one knob: raising it sharpens the peak and raises it without moving the centre frequency (22 kΩ at 0, the stock 33 kΩ at 1.5, 100 kΩ at 4.2)";
  const other = 'How sharp the resonant peak is, on the same 0 to 4.2 scale the voice filters use. INERT on SYN 1-POLE, which cannot resonate';
  for (const [model, want] of [[3, other], [0.4, vox], [16, other], [1, other], [0, vox]]) {
    refreshed = [];
    write('wah_model', model);
    assert.equal(UI_GLOSS.wah_reso, want, `model ${model}`);
    assert.deepEqual(refreshed, ['label wah_reso']);
  }
  // A project reopened on another model reads its own text from the adoption on.
  adoptRegistry(engineParams().map((p) => (p.id === 'wah_model' ? { ...p, value: 4 } : p)));
  assert.equal(UI_GLOSS.wah_reso, other);
});

test('values that are not numbers read as the controls at rest, never as NaN', () => {
  const bad = [NaN, Infinity, -Infinity, 'abc', '2', null, undefined, {}];
  const shown = (text) => typeof text === 'string' && text !== '' && !/NaN|Infinity|undefined|null/.test(text);
  for (const v of bad) {
    adoptRegistry(engineParams());
    // Every readout law of every mode, fed the bad value itself.
    for (const mode of [0, 1, 2, 3]) {
      state.values.tape_mode = mode;
      for (const id of TAPE_MODE_KNOBS) {
        if (!TAPE_MODE_LABELS[mode].knobs[id].readout) continue;
        assert.ok(shown(fmt(d(id), v)), `mode ${mode} ${id} at ${String(v)}: ${fmt(d(id), v)}`);
      }
    }
    state.values.tape_mode = 1;
    assert.equal(fmt(d('tape_speed'), v), 'FLAT');
    assert.equal(fmt(d('cab_mic_pos'), v), 'Cap');

    // The values the readouts read: mode, time, sync, note, tempo and wah model.
    for (const id of ['tape_mode', 'tape_time', 'tape_sync', 'tape_note', 'tempo', 'wah_model']) write(id, v);
    assert.equal(tapeModeIndex(), 0, String(v));
    assert.equal(UI_LABELS.tape_speed, 'Speed');
    assert.equal(tapeEffectiveMs(), 350);
    assert.ok(UI_GLOSS.tape_note.endsWith(' -- 1/4 is 500.0 ms at 120 bpm'), String(v));
    assert.equal(UI_GLOSS.wah_reso, WAH_RESO_GLOSS[0]);
    assert.ok(shown(fmt(d('tape_flutter'), 0.5)));
  }
});
