// Expansion of a stored patch into the snapshot the instrument is set to, and the report of
// what it took, dropped and counted, on the engine's registry.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { oldPatches, plain } from '../support/patches.mjs';
import { adoptRegistry, registryOrder } from '../../src/registry/adopt_registry.js';
import { defsById } from '../../src/registry/page_state.js';
import { presetExpand } from '../../src/library/expand.js';
import { presetMigrate } from '../../src/library/migrations.js';

const REGISTRY_SIZE = 897;
const def = (id) => defsById.get(id).def;

test('expansion takes what the registry has, lists and counts the rest, and starts from every default', () => {
  adoptRegistry(engineParams());
  assert.equal(defsById.size, REGISTRY_SIZE);
  const rows = [
    {
      name: 'an exact label only',
      entry: { values: { osc1_wave: 'saw' } },
      values: { osc1_wave: def('osc1_wave') },
      report: { params: 0, unknownLabels: ['osc1_wave=saw'], defaulted: REGISTRY_SIZE },
    },
    {
      name: 'labels, numbers clamped to the range, unknown ids and other types',
      // As a stored file writes it: "__proto__" is an ordinary key of the text.
      entry: `{"values": {"osc1_wave": "PLS", "filter_model": "SVF", "cutoff": 1e9, "reso": -4, "poly": 12,
        "no_such_id": 1, "__proto__": 3, "constructor": "x", "volume": "0.5", "stack": null,
        "drive": {"deep": [1, {"deeper": true}]}, "osc2_wave": ["SAW"], "cutoff2": true, "arp_on": "ON"}}`,
      values: {
        osc1_wave: 3, filter_model: 3, cutoff: defsById.get('cutoff').max, reso: defsById.get('reso').min, poly: 12,
        volume: def('volume'), arp_on: 1,
      },
      report: {
        params: 6, unknownIds: ['no_such_id', '__proto__', 'constructor'], unknownLabels: ['volume=0.5'], badTypes: 4,
        defaulted: REGISTRY_SIZE - 6,
      },
    },
    {
      name: 'routes: one per slot in slot order, depths written as the slot\'s depth clamped; the rest dropped',
      entry: {
        values: { mod2_depth: 3, mod5_depth: 2 },
        routes: [
          { slot: 4, source: 8, destination: 0, depth: 40 }, { slot: 1, source: 0, destination: 17, depth: 'deep' },
          { slot: 64, source: 0, destination: 0, depth: 1 }, { slot: -1, source: 0, destination: 0 }, { slot: 1.5, source: 0, destination: 0 },
          { slot: 2, source: 50, destination: 0 }, { slot: 3, source: 0, destination: 216 }, null, 'route', [2, 0, 0],
          { slot: 6, source: 1, destination: 9, depth: -2 }, { slot: 6, source: 2, destination: 9, depth: -3 },
        ],
      },
      values: { mod5_depth: 15, mod2_depth: 3, mod7_depth: -3 },
      routes: [{ slot: 1, source: 0, destination: 17 }, { slot: 4, source: 8, destination: 0 }, { slot: 6, source: 2, destination: 9 }],
      report: { params: 2, routes: 3, droppedRoutes: 9, defaulted: REGISTRY_SIZE - 2 },
    },
    {
      name: 'warnings carried; malformed containers read as empty',
      entry: {
        values: ['cutoff'], routes: { slot: 0 }, migrationWarnings: ['osc1: secondary tuning operation omitted', 7], driveRoutesLeftUnconverted: 2,
      },
      values: {},
      routes: [],
      report: {
        params: 0, routes: 0, migrationWarnings: ['osc1: secondary tuning operation omitted'], driveRoutesLeftUnconverted: 2,
      },
    },
  ];
  for (const row of rows) {
    const out = presetExpand(JSON.parse(typeof row.entry === 'string' ? row.entry : JSON.stringify(row.entry)));
    assert.equal(out.format, 12, row.name);
    assert.deepEqual(Object.keys(out.values), registryOrder(), `${row.name}: every registry id, in registry order`);
    assert.equal(Object.getPrototypeOf(out.values), null);
    const want = { ...Object.fromEntries(registryOrder().map((id) => [id, def(id)])), ...row.values };
    assert.deepEqual(plain(out.values), want, row.name);
    assert.deepEqual(out.routes, row.routes ?? [], row.name);
    const report = {
      params: 0, routes: 0, unknownIds: [], unknownLabels: [], badTypes: 0, droppedRoutes: 0, migrationWarnings: [], ...row.report,
    };
    report.defaulted = REGISTRY_SIZE - report.params;
    assert.deepEqual(out.report, report, row.name);
  }
  assert.equal(Object.prototype.constructor, Object, 'no prototype was touched');
});

test('a sparse patch and the same patch written in full expand alike; without a registry nothing is taken', () => {
  adoptRegistry(engineParams());
  const bank = presetMigrate(oldPatches().find((p) => p.id === 'factory:analog-bass'));
  const sparse = presetExpand(bank);
  const full = presetExpand({ ...bank, values: { ...Object.fromEntries(registryOrder().map((id) => [id, def(id)])), ...bank.values } });
  assert.deepEqual(plain(full.values), plain(sparse.values));
  assert.deepEqual(full.routes, sparse.routes);
  assert.equal(sparse.values.mod1_depth, 2.5);
  assert.equal(sparse.values.filter_model, defsById.get('filter_model').choices.indexOf('LADDER'));
  assert.equal(full.report.params, REGISTRY_SIZE);

  adoptRegistry([]);
  const blind = presetExpand(bank);
  assert.deepEqual(plain(blind.values), {});
  assert.equal(blind.report.unknownIds.length, Object.keys(bank.values).length);
  assert.equal(blind.report.defaulted, 0);
  assert.deepEqual(blind.routes, [{ slot: 0, source: 22, destination: 0 }]);
});
