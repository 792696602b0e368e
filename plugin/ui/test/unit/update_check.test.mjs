// The update check's version law and the normalised answer, in Node.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  compareVersions, isValidVersion, normaliseUpdateInfo, parseVersionParts,
} from '../../src/shell/update_check.js';

test('versions: three groups of 1 to 9 digits are valid, fewer count as zeros, anything else as 0.0.0', () => {
  const rows = [
    // text, parts, valid
    ['0.5.0', [0, 5, 0], true],
    ['001.0.0', [1, 0, 0], true],
    ['999999999.1.2', [999999999, 1, 2], true],
    ['1.2', [1, 2, 0], false],
    ['7', [7, 0, 0], false],
    ['1.2.3.4', null, false],
    ['1.2.3x', null, false],
    ['1..3', null, false],
    ['1234567890.0.0', null, false],
    ['', null, false],
    [' 1.2.3', null, false],
    [12, null, false],
  ];
  for (const [s, parts, valid] of rows) {
    assert.deepEqual(parseVersionParts(s), parts, String(s));
    assert.equal(isValidVersion(s), valid, String(s));
  }
  const order = [
    ['001.0.0', '1.0.0', 0], ['0.5.0', '0.6.0', -1], ['0.10.0', '0.9.9', 1], ['1.2', '1.2.0', 0],
    ['junk', '0.0.0', 0], ['0.0.1', 'junk', 1], ['0.5.0', '0.5.1', -1],
  ];
  for (const [a, b, want] of order) assert.equal(compareVersions(a, b), want, `${a} vs ${b}`);
});

test('an answer of any shape is normalised and never throws', () => {
  const good = {
    ok: true, current: '0.5.0', version: '0.6.0', downloadUrl: 'HTTPS://example.org/a', notes: 'n',
    publishedAt: 'p', minimumVersion: '0.5.1', error: null,
  };
  const failed = (error, current = '') => ({
    ok: false, current, version: '', downloadUrl: '', notes: '', publishedAt: '', minimumVersion: null, error, checkedAt: 7,
  });
  const rows = [
    [good, { ...good, checkedAt: 7 }],
    [{ ...good, minimumVersion: '' }, { ...good, minimumVersion: null, checkedAt: 7 }],
    [{ ...good, notes: 5, publishedAt: null }, { ...good, notes: '', publishedAt: '', checkedAt: 7 }],
    [{ ...good, version: '0.6' }, failed('parse', '0.5.0')],
    [{ ...good, downloadUrl: 'http://example.org/a' }, failed('parse', '0.5.0')],
    [{ ...good, ok: 'true' }, failed('network', '0.5.0')],
    [{ ok: false, current: '0.5.0', error: 'http 404', version: '9.9.9' }, failed('http 404', '0.5.0')],
    [null, failed('network')],
    [[1, 2], failed('network')],
    ['text', failed('network')],
    [{ ok: false, error: 3 }, failed('network')],
  ];
  for (const [info, want] of rows) assert.deepEqual(normaliseUpdateInfo(info, 7), want, JSON.stringify(info));
});
