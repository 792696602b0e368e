// The content hash of a patch: FNV-1a over the canonical JSON of its values and routes.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { fnv1a } from '../../src/util/fnv1a.js';
import { PRESET_INIT_HASH, canonicalJson, presetEntryHash } from '../../src/library/patch_hash.js';

test('the canonical text: sorted keys, no white space, JSON\'s own number and string forms', () => {
  const rows = [
    [{}, '{}'],
    [{ values: {}, routes: [] }, '{"routes":[],"values":{}}'],
    [{ b: 1, a: { d: [1, 2], c: null } }, '{"a":{"c":null,"d":[1,2]},"b":1}'],
    [[-0, 1e21, 1e-7, 0.000001, 123456789012345680000, 0.1 + 0.2, NaN, -Infinity], '[0,1e+21,1e-7,0.000001,123456789012345680000,0.30000000000000004,null,null]'],
    [['é', 'line\nbreak', '"q"', '\u0001', '\ud83c\udfb9'], '["é","line\\nbreak","\\"q\\"","\\u0001","\ud83c\udfb9"]'],
    [{ Z: 1, a: 2, _: 3, 10: 4, 9: 5 }, '{"10":4,"9":5,"Z":1,"_":3,"a":2}'],
    [[undefined, true, false], '[null,true,false]'],
  ];
  for (const [x, text] of rows) assert.equal(canonicalJson(x), text);
  // Nested far deeper than a recursive writer could go.
  let deep = [];
  const root = deep;
  for (let i = 0; i < 100000; i += 1) {
    const next = [];
    deep.push(next);
    deep = next;
  }
  assert.equal(canonicalJson(root).length, 200002);
});

test('the hash: FNV-1a over UTF-8, the Init hash, and only the sound counts', () => {
  assert.equal(fnv1a(''), '811c9dc5');
  assert.equal(fnv1a('a'), 'e40c292c');
  assert.equal(fnv1a('foobar'), 'bf9cf968');
  assert.equal(fnv1a('é'), fnv1a('\u00e9'));
  assert.notEqual(fnv1a('é'), fnv1a('e\u0301'));
  assert.equal(PRESET_INIT_HASH, 'b25b2199');
  assert.equal(presetEntryHash({}), PRESET_INIT_HASH);
  assert.equal(presetEntryHash(null), PRESET_INIT_HASH);
  assert.equal(presetEntryHash({ name: 'Init', tags: ['x'], values: {}, routes: [] }), PRESET_INIT_HASH);
  const a = { values: { cutoff: 300, reso: 1 }, routes: [{ slot: 0, source: 1, destination: 0, depth: 2 }] };
  const b = { routes: [{ depth: 2, destination: 0, source: 1, slot: 0 }], values: { reso: 1, cutoff: 300 }, name: 'Other' };
  assert.equal(presetEntryHash(a), presetEntryHash(b));
  assert.match(presetEntryHash(a), /^[0-9a-f]{8}$/);
  assert.notEqual(presetEntryHash(a), presetEntryHash({ ...a, values: { cutoff: 301, reso: 1 } }));
});
