// The signal-flow verdicts against the engine's own registry (the fixture): one table of
// patches, each a few values and routes over the defaults, with the path it must light,
// the stages it must leave dark and the reasons given.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { FLOW_BASE } from '../../src/data/flow_stages.js';
import { MOD_SOURCE_JACKS } from '../../src/data/mod_source_jacks.js';
import { GROUPS } from '../../src/data/rails.js';
import { flowCaption, flowModelFrom, flowStageState } from '../../src/shell/signal_flow_model.js';

const PARAMS = engineParams();
const SOURCE_NAMES = PARAMS.find((p) => p.id === 'sh_input').choices.slice(1);
const LFO1 = 0;
const CUTOFF = 0;

// The model for the defaults with `values` written over them, `routes` ({slot: [source,
// destination]}) in the route table, and the ids in `lacking` taken out of the registry.
function model({ values = {}, routes = {}, lacking = [] } = {}) {
  const registry = new Map(PARAMS.filter((p) => !lacking.includes(p.id)).map((p) => [p.id, p.value]));
  for (const [id, v] of Object.entries(values)) registry.set(id, v);
  const table = new Array(64).fill(null);
  for (const [slot, [sourceIdx, destIdx]] of Object.entries(routes)) table[slot] = { sourceIdx, destIdx };
  const inputs = {
    val: (id) => (registry.has(id) ? Number(registry.get(id)) : NaN),
    routes: table,
    sourceJacks: MOD_SOURCE_JACKS,
    sourceNames: SOURCE_NAMES,
    groups: GROUPS,
  };
  return { m: flowModelFrom(inputs), inputs };
}

const stageOf = (m, rail) => m.stages.find((s) => s.rail === rail);

test('the verdicts, one patch per row: what is lit, what is dark, and why', () => {
  const rows = [
    {
      name: 'the defaults',
      patch: {},
      lit: ['osc1', 'mix', 'outa', 'filter', 'env1', 'env2', 'fxout'],
      dark: ['osc2', 'osc3', 'osc4', 'noise', 'filter2', 'lfo1', 'shape2', 'tape'],
      why: { env2: 'env_to_cutoff = 2', osc1: 'osc1_level = 1', osc2: 'osc2_level = 0', mix: 'always in the path' },
    },
    { name: 'SINGLE', patch: { values: { filter_routing: 0 } }, dark: ['filter2'], why: { filter2: 'filter_routing = 0' } },
    { name: 'SERIES', patch: { values: { filter_routing: 1 } }, lit: ['filter2'] },
    { name: 'PARALLEL', patch: { values: { filter_routing: 2 } }, lit: ['filter2'] },
    { name: 'SPLIT', patch: { values: { filter_routing: 3 } }, lit: ['filter2'], why: { filter2: 'filter_routing = 3' } },
    {
      name: 'an LFO 1 route at depth 0',
      patch: { routes: { 5: [LFO1, CUTOFF] }, values: { mod6_depth: 0 } },
      dark: ['lfo1'],
      why: { lfo1: 'nothing routed from lfo1 at non-zero depth' },
    },
    {
      name: 'the same route at -0.3',
      patch: { routes: { 5: [LFO1, CUTOFF] }, values: { mod6_depth: -0.3 } },
      lit: ['lfo1'],
      why: { lfo1: 'LFO 1 routed, mod6_depth = -0.3' },
    },
    {
      name: "Env 2's own depths, either sign",
      patch: { values: { env_to_cutoff: 0, filter2_env_to_cutoff: -1 } },
      lit: ['env2'],
      why: { env2: 'filter2_env_to_cutoff = -1' },
    },
    { name: "Env 2 with both depths at 0", patch: { values: { env_to_cutoff: 0, filter2_env_to_cutoff: 0 } }, dark: ['env2'] },
    { name: 'a switch at half way is on', patch: { values: { tape_on: 0.5, plate_on: 0.49 } }, lit: ['tape'], dark: ['plate'] },
    {
      name: 'the external input needs a source and a level',
      patch: { values: { ext_route: 1, ext_level: 0 } },
      dark: ['extin'],
      why: { extin: 'ext_route = 1, ext_level = 0' },
    },
    { name: 'the external input patched', patch: { values: { ext_route: 2, ext_level: 0.5 } }, lit: ['extin'] },
    {
      name: 'a registry without a stage parameter',
      patch: { lacking: ['osc1_level', 'filter_routing', 'ext_level'] },
      dark: ['osc1', 'filter2', 'extin'],
      why: {
        osc1: 'osc1_level is not in this build',
        filter2: 'filter_routing is not in this build',
        extin: 'ext_level is not in this build',
      },
      missing: ['osc1_level', 'ext_level', 'filter_routing'],
    },
  ];
  for (const row of rows) {
    const { m } = model(row.patch);
    for (const rail of row.lit || []) assert.equal(stageOf(m, rail).on, true, `${row.name}: ${rail} lit`);
    for (const rail of row.dark || []) assert.equal(stageOf(m, rail)?.on ?? false, false, `${row.name}: ${rail} dark`);
    for (const [rail, why] of Object.entries(row.why || {})) assert.equal(stageOf(m, rail).why, why, `${row.name}: ${rail}`);
    assert.deepEqual(m.path, m.stages.filter((s) => s.on).map((s) => s.rail), `${row.name}: the path is the lit stages in order`);
    if (row.missing) assert.deepEqual(m.missingParams, row.missing, row.name);
  }

  // The defaults in full: the path, the caption and what the overlay dims.
  const { m } = model();
  assert.deepEqual(m.path, ['osc1', 'mix', 'outa', 'filter', 'env1', 'env2', 'fxout']);
  assert.deepEqual(flowCaption(m), ['Osc 1', 'Mix', 'VCA 1', 'Filter 1', 'Env 1 · Amp', 'Env 2 · Filter', 'FX Out', 'Master']);
  assert.deepEqual(m.unknownRails, []);
  assert.deepEqual(m.missingParams, []);
  assert.equal(m.dimmed.length, GROUPS.length - m.path.length);
  assert.ok(m.dimmed.includes('display') && !m.dimmed.includes('osc1'));
  assert.equal(stageOf(m, 'display'), undefined, 'the Display rail is no stage');
});

test('the second shaper: placed by its position, missing without its mix', () => {
  const orderAfter = (m, rail) => m.order[m.order.indexOf(rail) + 1];
  // [shape2_pos (undefined: not in the registry), the rail it follows]
  const rows = [[0, 'shape'], [1, 'filter2'], [2, 'extin'], [1.4, 'filter2'], [7, 'shape'], [-1, 'shape'], [undefined, 'shape']];
  for (const [pos, after] of rows) {
    const values = { shape2_mix: 0.5, filter_routing: 1 };
    if (pos !== undefined) values.shape2_pos = pos;
    const { m } = model({ values, lacking: pos === undefined ? ['shape2_pos'] : [] });
    assert.equal(orderAfter(m, after), 'shape2', `position ${pos}`);
    assert.equal(m.order.length, FLOW_BASE.length + 1);
  }
  // POST puts it right after the second filter in the caption.
  const { m } = model({ values: { shape2_mix: 0.5, shape2_pos: 1, filter_routing: 1 } });
  const caption = flowCaption(m);
  assert.equal(caption[caption.indexOf('Filter 2') + 1], 'Shape 2');
  // At mix 0 it is a dark stage; without "shape2_mix" in the registry it is no stage at all.
  assert.equal(stageOf(model({ values: { shape2_mix: 0 } }).m, 'shape2').on, false);
  assert.equal(stageOf(model({ lacking: ['shape2_mix'] }).m, 'shape2'), undefined);
});

test('an unknown rule and an unknown rail are reported, never thrown', () => {
  const { inputs } = model();
  assert.deepEqual(flowStageState({ rail: 'osc1', rule: 'sideways' }, inputs), {
    on: false, why: 'unknown rule sideways', missing: [],
  });
  const m = flowModelFrom({ ...inputs, groups: GROUPS.filter((g) => g.key !== 'fxout') });
  const fxout = stageOf(m, 'fxout');
  assert.deepEqual([fxout.title, fxout.page, fxout.known, fxout.on], ['fxout', null, false, true]);
  assert.deepEqual(m.unknownRails, ['fxout']);
});
