import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import * as page from '../../src/registry/page_state.js';

test('the fixture holds the ready payload entries in the payload key order', () => {
  const params = engineFixture().params;
  assert.equal(params.length, 897);
  for (const p of params) {
    const keys = ['id', 'name', 'min', 'max', 'def', 'unit'];
    if ('choices' in p) keys.push('choices');
    if ('marks' in p) keys.push('marks');
    keys.push('value');
    assert.deepEqual(Object.keys(p), keys, p.id);
    assert.equal(p.value, p.def, `${p.id} sits at its default`);
  }
  assert.deepEqual(
    params.filter((p) => 'marks' in p).map((p) => [p.id, p.marks]),
    [['cab_mic_pos', ['Cap', 'Cap Edge', 'Cone', 'Cone Edge', 'Off-Axis']]],
  );
});

test('adopting the engine registry builds every table from the payload', () => {
  const params = engineParams();
  params.find((p) => p.id === 'cutoff').value = 845.5; // the host moved it
  adoptRegistry(params);

  assert.equal(page.defsById.size, params.length);
  params.forEach((p, idx) => {
    const d = page.defsById.get(p.id);
    assert.equal(d.idx, idx);
    assert.equal(d.name, p.name);
    assert.equal(page.state.values[p.id], p.value);
  });
  assert.equal(page.state.values.cutoff, 845.5);

  const withLabels = params.filter((p) => Array.isArray(p.choices) && p.choices.length >= 2);
  assert.deepEqual(Object.keys(page.DISCRETE_LABELS).sort(), withLabels.map((p) => p.id).sort());
  assert.deepEqual(page.DISCRETE_LABELS.osc1_wave, ['SIN', 'TRI', 'SAW', 'PLS']);
  assert.deepEqual([...page.DISCRETE].sort(), [...new Set([...page.DISCRETE_UNNAMED, ...withLabels.map((p) => p.id)])].sort());

  const sh = params.find((p) => p.id === 'sh_input');
  assert.equal(page.MOD_SOURCES.length, 50);
  assert.deepEqual(page.MOD_SOURCES, sh.choices.slice(1));
  assert.equal(page.MOD_SOURCES[0], 'LFO 1');
});

test('edges of adoption: single choices, duplicates, bad entries, missing source list, re-adoption', () => {
  adoptRegistry(engineParams());
  const entries = [
    { id: 'solo', name: 'Solo', min: 0, max: 0, def: 0, unit: '', choices: ['ONLY'], value: 0 },
    'not an entry',
    { name: 'no id', min: 0, max: 1, def: 0, unit: '', value: 0 },
    { id: 'twice', name: 'First', min: 0, max: 1, def: 0, unit: '', value: 0.25 },
    { id: '__proto__', name: 'Odd id', min: 0, max: 1, def: 0.5, unit: '', value: 'loud' },
    { id: 'twice', name: 'Second', min: 0, max: 2, def: 1, unit: 'x', choices: ['A', 'B', 'C'], value: 2 },
  ];
  adoptRegistry(entries);

  assert.deepEqual([...page.defsById.keys()], ['solo', 'twice', '__proto__']);
  assert.equal(page.defsById.get('solo').idx, 0);
  assert.ok(!page.DISCRETE.has('solo') && !('solo' in page.DISCRETE_LABELS), 'one choice stays a knob');
  assert.equal(page.defsById.get('twice').name, 'Second');
  assert.equal(page.defsById.get('twice').idx, 5);
  assert.equal(page.state.values.twice, 2);
  assert.deepEqual(page.DISCRETE_LABELS.twice, ['A', 'B', 'C']);
  // A value that is not a number falls back to the default; the odd id is an ordinary key.
  assert.equal(page.state.values.__proto__, 0.5);
  assert.equal(Object.getPrototypeOf(page.state.values), null);
  // Nothing of the first adoption survives, the unnamed whole numbers stay.
  assert.equal(page.defsById.has('cutoff'), false);
  assert.ok(!('osc1_wave' in page.DISCRETE_LABELS));
  assert.ok(page.DISCRETE.has('poly') && !page.DISCRETE.has('osc1_wave'));
  assert.deepEqual(page.MOD_SOURCES, []);

  adoptRegistry(undefined);
  assert.equal(page.defsById.size, 0);
  assert.deepEqual(Object.keys(page.state.values), []);
});
