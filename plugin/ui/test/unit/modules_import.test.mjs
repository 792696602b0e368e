// Rule: nothing happens at import time. Every module under src/ imports in Node, where no
// document, window or storage exists, and adds nothing to the global object.

import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { sourceModules, UI_DIR } from '../support/fixture.mjs';

test('every module imports without DOM globals and leaves the global object alone', async () => {
  for (const name of ['document', 'window', 'localStorage', 'requestAnimationFrame']) {
    assert.equal(typeof globalThis[name], 'undefined', `${name} must not exist in this test`);
  }
  const before = new Set(Object.getOwnPropertyNames(globalThis));
  const files = sourceModules();
  assert.ok(files.length > 20, 'the source tree was found');
  for (const file of files) {
    await assert.doesNotReject(import(pathToFileURL(file).href), path.relative(UI_DIR, file));
  }
  const added = Object.getOwnPropertyNames(globalThis).filter((n) => !before.has(n));
  assert.deepEqual(added, []);
});
