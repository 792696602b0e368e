// The patch file body the page sends to the native patch library. The rows are shared with
// the native side's test (tests/data/patch_file_bodies.json), which sends each body to the
// real "writePatch" and expects it written.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { REPO_DIR } from '../support/fixture.mjs';
import { replaceHostInfo } from '../../src/registry/page_state.js';
import { replaceFactoryBankVersion } from '../../src/library/library_state.js';
import { presetFileBody } from '../../src/library/file_body.js';

const ROWS = JSON.parse(readFileSync(path.join(REPO_DIR, 'tests/data/patch_file_bodies.json'), 'utf8'));
const KEY_ORDER = [
  'schema', 'format', 'id', 'name', 'author', 'tags', 'madeWith', 'bankVersion', 'basedOn', 'factoryId', 'bank',
  'category', 'teaches', 'values', 'routes',
];

test('the file body of each row, keys in their fixed order', () => {
  assert.ok(ROWS.length >= 5);
  for (const row of ROWS) {
    replaceHostInfo({ version: row.host, format: 'VST3 plug-in' });
    replaceFactoryBankVersion(row.bankVersion);
    const body = presetFileBody(row.entry);
    // The text compared, so that key order counts.
    assert.equal(JSON.stringify(body), JSON.stringify(row.body), row.what);
    const keys = Object.keys(JSON.parse(JSON.stringify(body)));
    assert.deepEqual(keys, KEY_ORDER.filter((k) => keys.includes(k)), `${row.what}: key order`);
    assert.equal(Object.getPrototypeOf(body.values), Object.prototype, 'a stored "__proto__" is an ordinary key of the body');
  }
  // The entry is never changed, and the body shares nothing with it.
  const entry = ROWS[0].entry;
  const body = presetFileBody(entry);
  body.values.cutoff = 1;
  body.tags.push('x');
  assert.equal(entry.values.cutoff, 160);
  assert.deepEqual(entry.tags, ['bass', 7, 'mine']);
});

test('a non-object is the least body', () => {
  replaceHostInfo({ version: '0.5.0', format: '' });
  replaceFactoryBankVersion(1);
  for (const x of [null, 'patch', [1]]) {
    assert.deepEqual(presetFileBody(x), {
      schema: 'orvane.patch', format: 12, id: '', name: '', author: '', tags: [], madeWith: '0.5.0', bankVersion: 1, basedOn: null, values: {}, routes: [],
    });
  }
});
