import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { sourceModules, UI_DIR } from '../support/fixture.mjs';
import { isDeclaredKey, readStored, removeStored, writeStored } from '../../src/util/storage.js';

function memoryStorage() {
  const items = new Map();
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

function installStorage(value) {
  Object.defineProperty(globalThis, 'localStorage', { value, configurable: true, writable: true });
}

afterEach(() => {
  delete globalThis.localStorage;
});

test('reads, writes and removals through the declared keys', () => {
  const mem = memoryStorage();
  installStorage(mem);
  assert.equal(readStored('orvane-theme', 'dark'), 'dark');
  assert.equal(writeStored('orvane-theme', 'light'), true);
  assert.equal(readStored('orvane-theme', 'dark'), 'light');
  assert.equal(writeStored('orvane-custom-order-voice', '["osc"]'), true);
  assert.equal(mem.items.get('orvane-custom-order-voice'), '["osc"]');
  assert.equal(removeStored('orvane-theme'), true);
  assert.equal(readStored('orvane-theme', null), null);
});

test('failing or missing storage reads the fallback and ignores writes', (t) => {
  assert.equal(readStored('orvane-theme', 'dark'), 'dark', 'no storage at all');
  assert.equal(writeStored('orvane-theme', 'light'), false);

  const broken = {
    getItem() {
      throw new Error('SecurityError');
    },
    setItem() {
      throw new Error('QuotaExceededError');
    },
    removeItem() {
      throw new Error('SecurityError');
    },
  };
  installStorage(broken);
  assert.equal(readStored('orvane-theme', 'dark'), 'dark');
  assert.equal(writeStored('orvane-theme', 'light'), false);
  assert.equal(removeStored('orvane-theme'), false);

  Object.defineProperty(globalThis, 'localStorage', {
    get() {
      throw new Error('access denied');
    },
    configurable: true,
  });
  assert.equal(readStored('orvane-ui-scale', '1'), '1');

  t.mock.method(console, 'error', () => {});
  const mem = memoryStorage();
  installStorage(mem);
  assert.equal(writeStored('orvane-undeclared', 'x'), false);
  assert.equal(readStored('orvane-undeclared', 'fallback'), 'fallback');
  assert.equal(mem.items.size, 0);
  assert.equal(isDeclaredKey('orvane-custom-order-'), false, 'a prefix alone is no key');
});

test('every key the page names is declared, and only storage.js touches localStorage', () => {
  const keyLiteral = /['"`](orvane[-.][A-Za-z0-9.-]*)['"`]/g;
  const schemas = new Set(['orvane.factory-bank', 'orvane.patch', 'orvane.library']);
  for (const file of sourceModules()) {
    const rel = path.relative(UI_DIR, file);
    const text = readFileSync(file, 'utf8');
    if (!rel.endsWith(path.join('util', 'storage.js'))) {
      assert.ok(!/localStorage|sessionStorage/.test(text), `${rel} reaches storage directly`);
    }
    for (const [, key] of text.matchAll(keyLiteral)) {
      if (schemas.has(key)) continue;
      assert.ok(isDeclaredKey(key) || key.endsWith('-'), `${rel} uses the undeclared key ${key}`);
    }
  }
});
