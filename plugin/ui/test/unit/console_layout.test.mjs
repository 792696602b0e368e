// The console's layout tables against the engine's registry: rail resolution, the header's
// resolution and the coverage report that proves every registered parameter reaches the page.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import { adoptRegistry, registryOrder } from '../../src/registry/adopt_registry.js';
import { DISCRETE_LABELS } from '../../src/registry/page_state.js';
import { GROUPS, PAGES, DEFAULT_PAGE, oscGroup, lfoGroup } from '../../src/data/rails.js';
import { lfoId, modDepthId, MOD_MATRIX_IDS } from '../../src/data/param_ids.js';
import { COMBINER_FORMULA } from '../../src/data/combiner_formula.js';
import { DEPRECATED_PARAMS } from '../../src/data/deprecated_params.js';
import { MACHINE_PREFERENCE_IDS } from '../../src/data/machine_preferences.js';
import { MASTER_IDS } from '../../src/data/header.js';
import { FX_SLOT_POSITION_IDS } from '../../src/data/fx_slot_positions.js';
import { resolveRail } from '../../src/console/rail_resolve.js';
import { resolveMaster } from '../../src/console/master_resolve.js';
import { uiCoverage } from '../../src/console/coverage.js';

const FIXTURE_IDS = engineParams().map((p) => p.id);
const FAMILIES = new Set(['osc', 'lfo', 'vcf', 'env', 'shaper', 'fx', 'util']);

// The ids the tables name that this engine does not register, each with its reason.
const GHOSTS = {
  osc4_sync: 'Osc 4 has no neighbour to sync to',
};

function registry(ids) {
  const set = new Set(ids);
  return [ids, (id) => set.has(id)];
}

function rail(key) {
  return GROUPS.find((g) => g.key === key);
}

test('the rail table: generated rows, pages, id rules and references that hold together', () => {
  assert.equal(GROUPS.length, 55);
  assert.equal(new Set(GROUPS.map((g) => g.key)).size, 55, 'rail keys are unique');
  const generated = [[0, oscGroup(1)], [1, oscGroup(2)], [3, oscGroup(3)], [4, oscGroup(4)],
    [25, lfoGroup(1)], [26, lfoGroup(2)], [27, lfoGroup(3)]];
  for (const [at, row] of generated) assert.deepEqual(GROUPS[at], row, row.key);

  for (const [n, suffix, id] of [[1, 'shape', 'lfo_shape'], [2, 'shape', 'lfo2_shape'], [3, 'tune_amt', 'lfo3_tune_amt']]) {
    assert.equal(lfoId(n, suffix), id);
  }
  for (const [slot, id] of [[0, 'mod1_depth'], [63, 'mod64_depth']]) assert.equal(modDepthId(slot), id);
  assert.deepEqual(MOD_MATRIX_IDS, FIXTURE_IDS.filter((id) => /^mod\d+_depth$/.test(id)), 'the engine registers the 64 depths');

  assert.deepEqual(PAGES.map((p) => p.title), ['Voice', 'FX', 'Seq', 'Circuit']);
  assert.ok(PAGES.some((p) => p.key === DEFAULT_PAGE) && DEFAULT_PAGE === 'voice');

  // Every reference inside a row points at something that exists, and every written id is
  // registered unless it is a known ghost.
  const keys = new Set(GROUPS.map((g) => g.key));
  const registered = new Set([...FIXTURE_IDS, ...Object.keys(GHOSTS)]);
  for (const g of GROUPS) {
    assert.ok(PAGES.some((p) => p.key === g.page), `${g.key}: page`);
    if (g.family) assert.ok(FAMILIES.has(g.family), `${g.key}: family`);
    for (const ref of [g.stackUnder, g.pinBefore, g.after && g.after[0]]) {
      if (ref !== undefined) assert.ok(keys.has(ref) && ref !== g.key, `${g.key}: refers to ${ref}`);
    }
    if (g.inlineAfter) assert.ok(rail(g.stackUnder).ids.includes(g.inlineAfter), `${g.key}: inline after`);
    for (const id of [...g.ids, ...(g.toggles || [])]) assert.ok(registered.has(id), `${g.key}: ${id} is not registered`);
    for (const id of g.head || []) assert.ok(g.ids.includes(id), `${g.key}: head ${id} is not a member`);
    for (const c of g.clusters || []) {
      const at = g.ids.indexOf(c.ids[0]);
      assert.deepEqual(g.ids.slice(at, at + c.ids.length), c.ids, `${g.key}: cluster ${c.label} is not consecutive`);
    }
    assert.ok(Object.isFrozen(g) && Object.isFrozen(g.ids), `${g.key} is frozen`);
  }
});

test('resolveRail applies every rule to a small registry', () => {
  const group = {
    key: 't', title: 'T', page: 'voice',
    ids: ['a', 'b', 'b', 'missing', 'amp_pos', 'x_written'],
    head: ['b', 'missing', 'x_late'],
    toggles: ['lamp', 'a', 'x_lamp', 'gone'],
    claims: ['x_', 'map_'],
    claimExcludes: ['x_skip'],
    claimExcludePrefixes: ['x_no_'],
  };
  const [order, has] = registry([
    'x_late', 'b', 'a', 'amp_pos', 'x_written', 'x_skip', 'x_no_1', 'x_lamp', 'lamp', 'map_v3', 'map_mode', 'x_pos',
  ]);
  assert.deepEqual(resolveRail(group, order, has), {
    ids: ['a', 'b', 'x_written', 'x_late', 'x_pos', 'map_mode'],
    head: ['b', 'x_late'],
    toggles: ['lamp', 'x_lamp'],
  });
});

test('resolveRail against the engine registry', () => {
  adoptRegistry(engineParams());
  const [order, has] = registry(registryOrder());
  const rows = [
    // [rail, ids include, ids lack, head, toggles, last id]
    ['osc4', ['osc4_wave', 'osc4_phase_mode'], ['osc4_sync'], ['osc4_wave', 'osc4_phase_mode'], [], 'osc4_pw_mode'],
    ['osc3', ['osc3_sync'], [], ['osc3_wave', 'osc3_phase_mode', 'osc3_sync'], [], 'osc3_pw_mode'],
    ['shape2', ['shape2_pos'], [], ['shape2_pos', 'shape2_in'], [], 'shape2_mix'],
    ['cab', ['cab_mic_pos'], ['cab_pos', 'cab_size_mod_src', 'cab_size_mod_depth', 'cab_on'], ['cab_mic'], ['cab_on'], 'cab_fx_bus'],
    ['filter2', ['filter_balance'], ['filter_routing'], ['filter2_in', 'filter2_model'], ['filter_routing'], 'filter2_cem_slope'],
    ['arp', ['arp_grace'], ['arp_b_mode', 'arp_step_semi_0', 'arp_seq_mode', 'arp_dual_mode', 'arp_on'], ['arp_mode'], ['arp_on', 'arp_latch'], 'arp_grace'],
    ['seq', ['arp_step_mod_15'], [], ['arp_seq_mode'], [], 'arp_step_mod_15'],
    ['mapgen', ['map_source'], ['map_v1', 'map_v128'], [], [], 'map_source'],
    ['fxout', ['fx_out'], ['fx_on'], [], [], 'fx_out'],
    ['tuning', ['tuning_cents'], ['tuning_octaves', 'tuning_semis'], [], [], 'tuning_cents'],
    ['scope', [], [], [], [], undefined],
  ];
  for (const [key, include, lack, head, toggles, last] of rows) {
    const r = resolveRail(rail(key), order, has);
    for (const id of include) assert.ok(r.ids.includes(id), `${key} lacks ${id}`);
    for (const id of lack) assert.ok(!r.ids.includes(id), `${key} places ${id}`);
    assert.deepEqual([r.head, r.toggles, r.ids.at(-1)], [head, toggles, last], key);
  }

  // A new parameter of an existing module (registered after all others) lands at the end of
  // its rail without a table change.
  const [withNew, hasNew] = registry([...order, 'cab_new_knob']);
  const cab = resolveRail(rail('cab'), withNew, hasNew);
  assert.equal(cab.ids.at(-1), 'cab_new_knob');
  assert.equal(uiCoverage(withNew).orphans.length, 0);
});

test('resolveMaster: declared ids first, then claimed ids in registry order, retired ones left out', (t) => {
  const fixture = engineParams().map((p) => p.id);
  const cases = [
    ['engine registry', fixture, [...MASTER_IDS, 'master_pitch_depth', 'master_pitch_src']],
    ['a new master_ id joins', [...fixture, 'master_new'], [...MASTER_IDS, 'master_pitch_depth', 'master_pitch_src', 'master_new']],
    ['claimed ids keep registry order', ['master_b', 'poly', 'master_a', 'volume'], ['volume', 'poly', 'master_b', 'master_a']],
    ['a retired master_ id does not', ['master_old', 'master_a'], ['master_a']],
    ['nothing registered', [], []],
  ];
  DEPRECATED_PARAMS.add('master_old');
  t.after(() => DEPRECATED_PARAMS.delete('master_old'));
  for (const [name, ids, want] of cases) {
    assert.deepEqual(resolveMaster(...registry(ids)), want, name);
  }
});

test('uiCoverage over the engine registry: every parameter has exactly one surface', () => {
  adoptRegistry(engineParams());
  const report = uiCoverage(registryOrder());
  assert.equal(report.total, 897);
  assert.deepEqual(report.orphans, []);
  assert.deepEqual(report.duplicates, []);
  assert.deepEqual(report.ghosts, Object.keys(GHOSTS));

  const onRails = new Set(report.rails.flatMap((r) => [...r.ids, ...r.toggles]));
  const header = new Set(report.header.ids);
  assert.equal(report.header.count, header.size);
  assert.ok(header.has('master_pitch_depth') && header.has('volume'));
  assert.deepEqual(report.depths, MOD_MATRIX_IDS);
  assert.deepEqual(report.mapping, Array.from({ length: 128 }, (_, i) => `map_v${i + 1}`));
  assert.deepEqual(new Set(report.chain), new Set([...engineFixture().fxSlots.map((s) => s.posParam), 'fx_on']));
  assert.deepEqual(report.deprecated.toSorted(), [...DEPRECATED_PARAMS].toSorted(), 'every retired id is registered and reported');

  // Each registered id sits on exactly one surface; retired ids and depths on none.
  const surfaces = [onRails, header, new Set(report.chain), new Set(report.mapping)];
  for (const id of FIXTURE_IDS) {
    const count = surfaces.filter((s) => s.has(id)).length;
    if (DEPRECATED_PARAMS.has(id)) assert.ok(!onRails.has(id) && !header.has(id), `${id} is retired but drawn`);
    else if (MOD_MATRIX_IDS.includes(id)) assert.equal(count, 0, `${id} is on a surface`);
    else assert.equal(count, 1, `${id} has ${count} surfaces`);
  }
  const drawn = Object.values(report.pages).reduce((a, b) => a + b, 0);
  const onPages = FIXTURE_IDS.filter((id) => !DEPRECATED_PARAMS.has(id) && !MOD_MATRIX_IDS.includes(id) && !header.has(id));
  assert.equal(drawn, onPages.length, 'the pages draw every other live parameter once');
  assert.equal(report.labelledEnums, Object.keys(DISCRETE_LABELS).length);
  assert.equal(report.sourceNames, 50);
  assert.deepEqual(report.rails.find((r) => r.key === 'filter2').stackUnder, 'filter');
});

test('chain positions are exactly the engine slot table\'s; other "_pos" ids stay on their rails', () => {
  const fixture = engineFixture();
  const slots = fixture.fxSlots;
  assert.equal(slots.length, 11);
  assert.deepEqual(FX_SLOT_POSITION_IDS, slots.map((s) => s.posParam));
  adoptRegistry(fixture.params);
  const report = uiCoverage();
  const placed = new Map(report.rails.flatMap((r) => r.ids.map((id) => [id, r.key])));
  const otherPositions = FIXTURE_IDS.filter((id) => id.endsWith('_pos') && !FX_SLOT_POSITION_IDS.includes(id));
  assert.deepEqual(otherPositions.map((id) => [id, placed.get(id)]), [['shape2_pos', 'shape2'], ['cab_mic_pos', 'cab']]);
});

test('the named parameter lists name registered parameters', () => {
  const registered = new Set(FIXTURE_IDS);
  for (const id of [...MACHINE_PREFERENCE_IDS, ...MASTER_IDS]) assert.ok(registered.has(id), id);
  const modes = engineParams().find((p) => p.id === 'comb_mode');
  assert.equal(COMBINER_FORMULA.length, modes.choices.length, 'one formula per combiner mode');
  for (const [mode, formula] of [[0, 'A + B'], [3, 'A * clamp(B,0,1)'], [6, 'max(A, B)'], [7, undefined]]) {
    assert.equal(COMBINER_FORMULA[mode], formula, `mode ${mode}`);
  }
});

test('resolution and the report survive a registry with every fault', () => {
  const params = engineParams().filter((p) => p.id !== 'cutoff' && p.id !== 'amp_on');
  const comb = params.find((p) => p.id === 'comb_mode');
  delete comb.choices;
  delete params.find((p) => p.id === 'cab_mic_pos').marks;
  const extra = (id) => ({ id, name: id, min: 0, max: 1, def: 0, unit: '', value: 0 });
  // "sh_twice" first at the front, then again at the end: the later entry's place counts.
  params.unshift(extra('sh_twice'));
  params.push(extra('zz_unclaimed'), extra('sh_other'), extra('sh_twice'), 'not an entry', { id: 7 });
  adoptRegistry(params);

  const report = uiCoverage();
  assert.deepEqual(report.orphans, ['zz_unclaimed']);
  assert.deepEqual(report.ghosts, ['osc4_sync', 'cutoff', 'amp_on']);
  assert.deepEqual(report.duplicates, []);
  const byKey = new Map(report.rails.map((r) => [r.key, r]));
  assert.deepEqual(byKey.get('sh').ids.slice(-2), ['sh_other', 'sh_twice']);
  assert.ok(!byKey.get('filter').ids.includes('cutoff'));
  assert.deepEqual(byKey.get('amp').toggles, []);
  assert.ok(byKey.get('combiner').ids.includes('comb_mode') && byKey.get('cab').ids.includes('cab_mic_pos'));
  assert.equal(report.labelledEnums, Object.keys(DISCRETE_LABELS).length);
  assert.ok(!('comb_mode' in DISCRETE_LABELS));

  // Lists that are not registries at all give an empty report, never an exception.
  for (const junk of [null, 'cutoff', { length: 2, 0: 'cutoff' }]) {
    assert.equal(uiCoverage(junk).total, 0, JSON.stringify(junk));
  }
  const odd = uiCoverage([1, null, {}, '', 'cutoff', 'cutoff']);
  assert.equal(odd.total, 1);
  assert.deepEqual(odd.rails.find((r) => r.key === 'filter').ids, ['cutoff']);
});
