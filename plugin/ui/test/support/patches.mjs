// Helpers of the patch-library tests: the old patches of the fixture, a format-1 patch as
// such a patch was written (every registry id, depths in the values), deep freezing, and a
// comparison of numbers to within float rounding.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { engineParams, UI_DIR } from './fixture.mjs';
import { modDepthId } from '../../src/data/param_ids.js';

const OLD_PATCHES_TEXT = readFileSync(path.join(UI_DIR, 'test/fixtures/old_patches.json'), 'utf8');

// Fresh copies of the hand-made old patches (formats 3 to 11 and the first factory entry).
export function oldPatches() {
  return JSON.parse(OLD_PATCHES_TEXT);
}

// A format-1 patch: every registry id at its default but for `changes`, and each route's
// depth as the value "mod<slot+1>_depth".
export function formatOnePatch(changes = {}, routes = []) {
  const values = {};
  for (const p of engineParams()) values[p.id] = p.def;
  Object.assign(values, changes);
  for (const r of routes) values[modDepthId(r.slot)] = r.depth;
  return {
    name: 'Format One', values, routes: routes.map(({ slot, source, destination }) => ({ slot, source, destination })),
  };
}

export function deepFreeze(x) {
  if (x !== null && typeof x === 'object' && !Object.isFrozen(x)) {
    Object.freeze(x);
    for (const k of Object.keys(x)) deepFreeze(x[k]);
  }
  return x;
}

// A plain copy (null-prototype maps become ordinary objects) for deep comparisons.
export function plain(x) {
  return JSON.parse(JSON.stringify(x));
}

// Asserts that `actual` holds `expected`: every key of an expected object is compared
// (keys it does not name are not), arrays element by element and whole, numbers to within
// a relative 1e-6 (the tables are float32 values written with eight digits).
export function assertHolds(actual, expected, where = '') {
  if (typeof expected === 'number') {
    assert.equal(typeof actual, 'number', `${where}: ${actual} is not a number`);
    const tol = 1e-6 * Math.max(1, Math.abs(expected));
    assert.ok(Math.abs(actual - expected) <= tol, `${where}: ${actual} is not ${expected}`);
  } else if (Array.isArray(expected)) {
    assert.ok(Array.isArray(actual), `${where}: not an array`);
    assert.equal(actual.length, expected.length, `${where}: length`);
    expected.forEach((e, i) => assertHolds(actual[i], e, `${where}[${i}]`));
  } else if (expected !== null && typeof expected === 'object') {
    assert.ok(actual !== null && typeof actual === 'object', `${where}: not an object`);
    for (const k of Object.keys(expected)) {
      if (expected[k] === undefined) assert.ok(!Object.prototype.hasOwnProperty.call(actual, k), `${where}.${k} is present`);
      else assertHolds(actual[k], expected[k], `${where}.${k}`);
    }
  } else {
    assert.equal(actual, expected, where);
  }
}
