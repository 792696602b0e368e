import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { afterEach, test } from 'node:test';
import { sourceModules, UI_DIR } from '../support/fixture.mjs';
import {
  forgetHeldWrites, isDeclaredKey, readStored, removeStored, writeStored,
} from '../../src/util/storage.js';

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

test('failing or missing storage reads the fallback, and what is written then holds until a reload', (t) => {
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
  const denied = () => Object.defineProperty(globalThis, 'localStorage', {
    get() {
      throw new Error('access denied');
    },
    configurable: true,
  });
  // [how storage fails, how it is put in place]
  const failures = [
    ['no storage at all', () => {}],
    ['every call throws', () => installStorage(broken)],
    ['touching it throws', denied],
  ];
  for (const [name, install] of failures) {
    forgetHeldWrites();
    delete globalThis.localStorage;
    install();
    assert.equal(readStored('orvane-theme', 'dark'), 'dark', name);
    assert.equal(writeStored('orvane-theme', 'light'), false, `${name}: storage did not take it`);
    assert.equal(readStored('orvane-theme', 'dark'), 'light', `${name}: the write holds`);
    assert.equal(writeStored('orvane-custom-order-fx', '["amp"]'), false);
    assert.equal(readStored('orvane-custom-order-fx'), '["amp"]', `${name}: a key of a family holds too`);
    assert.equal(removeStored('orvane-theme'), false);
    assert.equal(readStored('orvane-theme', 'dark'), 'dark', `${name}: the removal holds`);
    forgetHeldWrites();
    assert.equal(readStored('orvane-custom-order-fx', 'none'), 'none', `${name}: a reload forgets`);
  }

  // Storage that takes some writes and refuses others (a full quota): a refused write holds
  // over the older stored text, and a later write storage takes speaks for the key again.
  forgetHeldWrites();
  const mem = memoryStorage();
  installStorage(mem);
  assert.equal(writeStored('orvane-presets', '[1]'), true);
  const setItem = mem.setItem;
  mem.setItem = () => {
    throw new Error('QuotaExceededError');
  };
  assert.equal(writeStored('orvane-presets', '[1,2]'), false);
  assert.equal(readStored('orvane-presets'), '[1,2]', 'the newer text, not the stored one');
  mem.setItem = setItem;
  assert.equal(writeStored('orvane-presets', '[3]'), true);
  mem.items.set('orvane-presets', '[4]');
  assert.equal(readStored('orvane-presets'), '[4]', 'storage answers for the key again');

  t.mock.method(console, 'error', () => {});
  assert.equal(writeStored('orvane-undeclared', 'x'), false);
  assert.equal(readStored('orvane-undeclared', 'fallback'), 'fallback', 'an undeclared key is never held');
  assert.ok(!mem.items.has('orvane-undeclared'));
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
