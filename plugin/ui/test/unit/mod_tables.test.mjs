// The modulation sources' and destinations' tables: checked against the engine's fixture
// (source names, depth scales, registered knobs, audio output names), the depth readout and
// tooltip on worked examples, and the consistency report, clean on the real tables and
// naming each fault planted in a copy of them.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { defsById, MOD_SOURCES } from '../../src/registry/page_state.js';
import { MOD_SOURCE_JACKS } from '../../src/data/mod_source_jacks.js';
import {
  MOD_DEST_JACKS, MOD_DEST_SCALE, MOD_DESTINATIONS,
} from '../../src/data/mod_destinations.js';
import { MOD_DEST_INFO } from '../../src/data/mod_dest_info.js';
import { PATCH_FAMILIES } from '../../src/data/patch_families.js';
import { SOURCE_UNDER_LABEL, SOURCE_UNDER_LABEL_SRC } from '../../src/data/source_under_label.js';
import { dstJackKey, srcJackKey } from '../../src/modulation/jack_keys.js';
import { modDepthReadout, modDestGloss } from '../../src/modulation/mod_readout.js';
import { PATCH_TABLES, patchCoverage } from '../../src/modulation/patch_coverage.js';

const FIXTURE = engineFixture();
const SOURCE_COUNT = FIXTURE.params.find((p) => p.id === 'sh_input').choices.length - 1;
const DEST_COUNT = FIXTURE.modDestScale.length;
const RETIRED_DESTS = [48, 49, 50, 110, 111, 121, 177, 178, 179, 180];
const NOT_WIRED = ' NOT WIRED: this destination is drawn and routable, and no engine consumer reads it yet.';
const PW_NOTE = ' From the 0.5 default either rail is reached at +-7.5.';

function indicesWhere(table, pred) {
  return table.flatMap((row, i) => (pred(row, i) ? [i] : []));
}

test('the tables have one row per engine source and destination, and each depth scale is the engine\'s float', () => {
  assert.equal(SOURCE_COUNT, 50);
  assert.equal(DEST_COUNT, 216);
  assert.equal(MOD_SOURCE_JACKS.length, SOURCE_COUNT);
  for (const table of [MOD_DESTINATIONS, MOD_DEST_JACKS, MOD_DEST_SCALE]) assert.equal(table.length, DEST_COUNT);
  MOD_DEST_SCALE.forEach((row, d) => {
    assert.equal(Math.fround(row.k), Math.fround(FIXTURE.modDestScale[d]), `destination ${d} ${MOD_DESTINATIONS[d]}`);
  });

  // Retired rows keep their indices; only Ramp 2 and its four stages lost their jacks.
  assert.deepEqual(indicesWhere(MOD_SOURCE_JACKS, (r) => r.retired), [13]);
  assert.equal(MOD_SOURCE_JACKS[13].rail, null);
  assert.deepEqual(indicesWhere(MOD_DEST_JACKS, (r) => r.retired), RETIRED_DESTS);
  assert.deepEqual(indicesWhere(MOD_DEST_SCALE, (r) => !r.wired), RETIRED_DESTS);
  assert.deepEqual(indicesWhere(MOD_DEST_SCALE, (r) => r.unit === ''), RETIRED_DESTS, 'unwired rows have no unit');
  assert.deepEqual(indicesWhere(MOD_DEST_JACKS, (r) => r.rail === null || r.anchor === null), [177, 178, 179, 180]);

  // One name is shared, by the voice amplifier and the amp effect; all others are unique.
  assert.deepEqual(indicesWhere(MOD_DESTINATIONS, (n) => n === 'Amp Level'), [10, 45]);
  assert.equal(new Set(MOD_DESTINATIONS).size, DEST_COUNT - 1);

  // A ring drawn in octaves belongs to exactly the rows the engine reads by octaves.
  MOD_DEST_SCALE.forEach((row, d) => {
    if (!row.wired) return;
    assert.ok(row.law === 'oct' || row.law === 'add', `${d}: law`);
    assert.equal(MOD_DEST_JACKS[d].mode === 'oct', row.law === 'oct', `${d}: ring mode against law`);
    if (row.law === 'oct') assert.equal(row.unit, 'oct', `${d}: an octave law reads in octaves`);
  });
});

test('the knobs whose label is their source selector name registered parameters, and each selector maps back', () => {
  adoptRegistry(engineParams());
  assert.equal(Object.keys(SOURCE_UNDER_LABEL).length, 3);
  for (const [knob, row] of Object.entries(SOURCE_UNDER_LABEL)) {
    assert.ok(defsById.has(knob), knob);
    assert.ok(defsById.get(row.src).choices.length > 1, `${row.src} is a menu`);
    assert.equal(SOURCE_UNDER_LABEL_SRC[row.src], knob);
    assert.ok(row.off === null || MOD_SOURCES.includes(row.off), `${knob}: choice 0 reads a source`);
  }
  assert.equal(Object.keys(SOURCE_UNDER_LABEL_SRC).length, 3);
});

test('a route\'s depth reads in its destination\'s unit', () => {
  const rows = [
    // [destination, depth, text, unit]
    [0, 15, '+15.00 oct', 'oct'], // Cutoff: octave law, two decimals
    [1, -7.5, '-45 %', '%'], // Osc 1 PW
    [8, -15, '-200 % L', '%'], // Pan names the side ...
    [8, 0, '+0 % R', '%'], // ... and zero reads "+" and right
    [8, 7.5, '+100 % R', '%'],
    [48, 3.5, '3.50', ''], // Ens Rate: not wired, the bare depth
    [48, -3.5, '-3.50', ''],
    [51, 15, '+1480 ms', 'ms'], // Tape Time: no decimals at 100 and above
    [96, -3, '-12.0 dB', 'dB'], // Comp Threshold: one decimal from 10
    [70, 1.5, '+2.00 oct', 'oct'], // Env>Cutoff 2: octaves added, two decimals below 10
    [97, 15, '+19.0 :1', ':1'], // Comp Ratio
    [202, -15, '-3.00 oct', 'oct'], // Wah Low
    [17, 15, '+9.97 oct', 'oct'], // Filter Drive: octave law keeps two decimals at any size
  ];
  for (const [dest, depth, text, unit] of rows) {
    const r = modDepthReadout(dest, depth);
    assert.deepEqual([r.text, r.unit], [text, unit], `${MOD_DESTINATIONS[dest]} at ${depth}`);
  }
  assert.equal(modDepthReadout(51, 15).value, 15 * 98.666664);
  assert.equal(modDepthReadout(48, 3.5).value, 3.5);
});

test('a destination\'s tooltip is its line, then the ring\'s full travel or that nothing reads it', () => {
  const rows = [
    [0, 'Full travel of the ring is +15.00 oct.'],
    [1, `Full travel of the ring is +90 %.${PW_NOTE}`],
    [4, `Full travel of the ring is +90 %.${PW_NOTE}`],
    [159, 'Full travel of the ring is +200 %.'], // Osc 1 PWM Depth is no pulse width
    [8, 'Full travel of the ring is +200 % R.'],
    [51, 'Full travel of the ring is +1480 ms.'],
    [48, NOT_WIRED.trimStart()],
    [177, NOT_WIRED.trimStart()],
  ];
  for (const [dest, travel] of rows) {
    assert.equal(modDestGloss(dest), `${MOD_DEST_INFO[dest]} ${travel}`, MOD_DESTINATIONS[dest]);
  }
  for (const d of RETIRED_DESTS) assert.ok(modDestGloss(d).endsWith(NOT_WIRED.trimStart()), `${d}`);
});

test('indices outside the tables and depths that are not numbers resolve to nothing and never throw', () => {
  for (const dest of [-1, 216, 1e9, 1.5, '0', null, undefined, NaN, Infinity, {}]) {
    assert.deepEqual(modDepthReadout(dest, 3.5), { text: '3.50', value: 3.5, unit: '' }, String(dest));
    assert.equal(modDestGloss(dest), '', String(dest));
  }
  for (const depth of ['7', null, undefined, NaN, Infinity, -Infinity, {}, [15]]) {
    assert.deepEqual(modDepthReadout(0, depth), { text: '+0.00 oct', value: 0, unit: 'oct' }, String(depth));
    assert.equal(modDepthReadout(216, depth).text, '0.00', String(depth));
  }
});

test('the consistency report is clean over the engine\'s registry and describes the jacks', () => {
  adoptRegistry(engineParams());
  const report = patchCoverage(SOURCE_COUNT, DEST_COUNT);
  for (const problems of ['missingSources', 'missingDests', 'duplicateKeys', 'unknownRails', 'unknownFamilies',
    'unknownAnchors', 'unknownModes', 'badSpans']) {
    assert.deepEqual(report[problems], [], problems);
  }
  assert.deepEqual(
    [report.sourceJacks, report.destJacks, report.sourceNames, report.destNames],
    [SOURCE_COUNT, DEST_COUNT, SOURCE_COUNT, DEST_COUNT],
  );
  assert.deepEqual(report.noPlugAnchors, ['fx_out']);
  assert.deepEqual(report.retiredAnchors, ['ens_rate', 'ens_depth', 'ens_mix', 'ens_feedback', 'ens_spread', 'wah_voice']);
  assert.deepEqual(report.familiesInUse, PATCH_FAMILIES);
  assert.equal(report.barSources.length, 15);
  assert.deepEqual(report.audioRate, [32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42]);
  // A source that is also a module output names the same module as the audio output it
  // claims (the registry's audio-source choices), so no output number is off by one.
  assert.equal(report.outputNames.length, 15);
  for (const pair of report.outputNames) {
    const [source, output] = pair.split('=');
    assert.equal(source.toUpperCase(), output, pair);
  }
  assert.ok(report.moduleOutputs.includes('17:13'), 'Noise is a module output without being audio rate');
  assert.ok(!report.audioRate.includes(17));
});

// A copy of the page's tables with one row replaced.
function tablesWith({ source, dest }) {
  const sourceJacks = MOD_SOURCE_JACKS.slice();
  const destJacks = MOD_DEST_JACKS.slice();
  if (source) sourceJacks[source[0]] = source[1] && { ...MOD_SOURCE_JACKS[source[0]], ...source[1] };
  if (dest) destJacks[dest[0]] = dest[1] && { ...MOD_DEST_JACKS[dest[0]], ...dest[1] };
  return { ...PATCH_TABLES, sourceJacks, destJacks };
}

test('the consistency report names each fault planted in the tables', () => {
  adoptRegistry(engineParams());
  const rows = [
    // [what, change, report field, expected]
    ['a source without a row', { source: [49, null] }, 'missingSources', ['source 49 (LFO 3)']],
    ['a destination without a row', { dest: [5, null] }, 'missingDests', ['destination 5']],
    ['two knobs anchoring one destination', { dest: [9, { anchor: 'cutoff' }] }, 'duplicateKeys', ['anchor:cutoff']],
    ['a rail nobody defines', { dest: [0, { rail: 'filtr' }] }, 'unknownRails', [`${dstJackKey(0)}@filtr`]],
    ['a source rail nobody defines', { source: [0, { rail: 'lfo9' }] }, 'unknownRails', [`${srcJackKey(0)}@lfo9`]],
    ['a retired row\'s rail is not checked', { dest: [48, { rail: 'gone' }] }, 'unknownRails', []],
    ['a family outside the list', { source: [1, { family: 'pink' }] }, 'unknownFamilies', ['src:1@pink']],
    ['an anchor the registry lacks', { dest: [0, { anchor: 'cutof' }] }, 'unknownAnchors', ['cutof']],
    ['a ring mode outside the list', { dest: [0, { mode: 'log' }] }, 'unknownModes', ['dst:0@log']],
    ['a bar meter without a range', { source: [3, { span: [1, 1] }] }, 'badSpans', [3]],
    ['a bar meter with an endless range', { source: [4, { span: [0, Infinity] }] }, 'badSpans', [4]],
    ['a bar meter with no span', { source: [5, { span: undefined }] }, 'badSpans', [5]],
    ['a jack that takes no plugs', { dest: [1, { noPlugs: true }] }, 'noPlugAnchors', ['fx_out', 'osc1_pw']],
  ];
  for (const [what, change, field, expected] of rows) {
    const report = patchCoverage(SOURCE_COUNT, DEST_COUNT, tablesWith(change));
    assert.deepEqual(report[field], expected, what);
  }
  assert.deepEqual(patchCoverage(SOURCE_COUNT, DEST_COUNT + 1).missingDests, ['destination 216']);
});

test('the report follows the registry: a further source needs a jack row, and no names leave every lookup empty', () => {
  const params = engineParams();
  const jack = params.find((p) => p.id === 'sh_input');
  jack.choices = [...jack.choices, 'Pressure 2'];
  jack.max += 1;
  adoptRegistry(params);
  assert.equal(MOD_SOURCES.length, SOURCE_COUNT + 1);
  assert.deepEqual(patchCoverage(SOURCE_COUNT + 1, DEST_COUNT).missingSources, [`source ${SOURCE_COUNT} (Pressure 2)`]);

  adoptRegistry(engineParams().filter((p) => !['sh_input', 'shape1_in', 'cutoff'].includes(p.id)));
  assert.deepEqual(MOD_SOURCES, []);
  const report = patchCoverage(SOURCE_COUNT, DEST_COUNT);
  assert.equal(report.sourceNames, 0);
  assert.deepEqual(report.missingSources, []);
  assert.deepEqual(report.unknownAnchors, ['cutoff']);
  assert.ok(report.outputNames.every((pair) => pair === '?=?'));
  adoptRegistry([]);
  assert.equal(patchCoverage(SOURCE_COUNT, DEST_COUNT).unknownAnchors.length, DEST_COUNT - 4);
});
