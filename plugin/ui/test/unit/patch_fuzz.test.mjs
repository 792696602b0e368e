// Stored patches are outside input. Seeded mutations of real patches (the old patches of the
// fixture, a format-1 patch, the shipped bank, the file-body rows) are read forward,
// expanded, summarised, written as file bodies and adopted as a bank: nothing throws, no
// input is changed, no prototype is touched, and every result keeps its invariants.
// ORVANE_PATCH_FUZZ_INPUTS (default 500) and ORVANE_PATCH_FUZZ_SEED set a longer or another
// run.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { engineParams, REPO_DIR } from '../support/fixture.mjs';
import { formatOnePatch, oldPatches } from '../support/patches.mjs';
import { registerFeatures } from '../../src/main.js';
import { adoptRegistry, registryOrder } from '../../src/registry/adopt_registry.js';
import { defsById } from '../../src/registry/page_state.js';
import { FACTORY_BANK } from '../../../../presets/factory-bank.mjs';
import { presetMigrate } from '../../src/library/migrations.js';
import { presetExpand } from '../../src/library/expand.js';
import { presetFileBody } from '../../src/library/file_body.js';
import { presetAdoptFactoryBank } from '../../src/library/factory_adoption.js';
import { presetEntryHash } from '../../src/library/patch_hash.js';
import { presetDetails } from '../../src/library/patch_details.js';
import { routingThumbnail } from '../../src/library/routing_thumbnail.js';

const INPUTS = Number(process.env.ORVANE_PATCH_FUZZ_INPUTS) || 500;
const SEED = Number(process.env.ORVANE_PATCH_FUZZ_SEED) || 0x0ade1e57;

// mulberry32: a small seeded generator, so a failing input can be made again.
function generator(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function seeds() {
  const rows = JSON.parse(readFileSync(path.join(REPO_DIR, 'tests/data/patch_file_bodies.json'), 'utf8'));
  return [
    ...oldPatches(),
    formatOnePatch({ volume: 0.4, lfo_to_cutoff: 1 }, [{ slot: 3, source: 8, destination: 17, depth: 1 }]),
    ...FACTORY_BANK.presets,
    ...rows.map((r) => r.entry),
    { format: 8, values: { cab_size_mod_src: 'MOD WHEEL', cab_size_mod_depth: 1, outa_pan_src: 'LFO 2', outa_pan_depth: 1, vca1_cv: 3 } },
  ].map((p) => JSON.stringify(p));
}

const KEYS = [
  'format', 'values', 'routes', 'slot', 'source', 'destination', 'depth', 'name', 'id', 'tags', 'cutoff', 'drive', 'volume',
  'ens_on', 'modfx_on', 'wah_voice', 'wah_model', 'lfo_to_cutoff', 'osc1_freq_mode', 'lfo_mod_amt', 'outb_pan_src',
  'mod1_depth', 'migrationWarnings', '__proto__', 'constructor', 'toString', 'hasOwnProperty',
];

function junk(rnd, depth = 0) {
  const pick = Math.floor(rnd() * 16);
  switch (pick) {
    case 0: return null;
    case 1: return rnd() < 0.5;
    case 2: return [0, -0, 1, -1, 12, 13, 1e308, -1e308, 5e-324, 2 ** 53, 0.5, 63, 64, 215, 216][Math.floor(rnd() * 15)];
    case 3: return (rnd() - 0.5) * 10 ** Math.floor(rnd() * 12);
    case 4: return ['', 'OFF', 'ON', 'SAW', 'LFO 1', 'WAH VOX', 'ENSEMBLE', 'MTPLY', 'x'.repeat(3000), '\u0000\ud800', '🎹'][Math.floor(rnd() * 11)];
    case 5: return KEYS[Math.floor(rnd() * KEYS.length)];
    case 6: {
      let x = [];
      const levels = 1 + Math.floor(rnd() * 800);
      for (let i = 0; i < levels; i += 1) x = [x];
      return x;
    }
    case 7: return Array.from({ length: Math.floor(rnd() * 3000) }, (_, i) => ({ slot: i % 70, source: i % 52, destination: i % 220, depth: i }));
    default: {
      if (depth > 3) return null;
      if (rnd() < 0.5) return Array.from({ length: Math.floor(rnd() * 4) }, () => junk(rnd, depth + 1));
      const o = {};
      for (let i = Math.floor(rnd() * 4); i > 0; i -= 1) own(o, KEYS[Math.floor(rnd() * KEYS.length)], junk(rnd, depth + 1));
      return o;
    }
  }
}

// Sets a key as an own property, as JSON.parse would ("__proto__" included).
function own(o, key, value) {
  Object.defineProperty(o, key, {
    value, enumerable: true, writable: true, configurable: true,
  });
}

// Every object and array of x, by a walk that is not recursive.
function containers(x) {
  const out = [];
  const work = [x];
  while (work.length > 0 && out.length < 5000) {
    const c = work.pop();
    if (c !== null && typeof c === 'object') {
      out.push(c);
      for (const k of Object.keys(c)) work.push(c[k]);
    }
  }
  return out;
}

function mutate(text, rnd) {
  const root = JSON.parse(text);
  const count = 1 + Math.floor(rnd() * 4);
  for (let m = 0; m < count; m += 1) {
    const all = containers(root);
    const target = all[Math.floor(rnd() * all.length)];
    const keys = Object.keys(target);
    const action = rnd();
    if (action < 0.15 && keys.length > 0) delete target[keys[Math.floor(rnd() * keys.length)]];
    else if (action < 0.6 && keys.length > 0) own(target, keys[Math.floor(rnd() * keys.length)], junk(rnd));
    else if (Array.isArray(target)) target.push(junk(rnd));
    else own(target, KEYS[Math.floor(rnd() * KEYS.length)], junk(rnd));
  }
  return JSON.stringify(Array.isArray(root) || rnd() < 0.9 ? root : junk(rnd));
}

function checkExpansion(x, where) {
  const ids = registryOrder();
  assert.deepEqual(Object.keys(x.values), ids, where);
  for (const id of ids) {
    const d = defsById.get(id);
    const v = x.values[id];
    assert.ok(Number.isFinite(v) && v >= d.min && v <= d.max, `${where}: ${id} = ${v}`);
  }
  const slots = x.routes.map((r) => r.slot);
  assert.ok(slots.every((s, i) => Number.isInteger(s) && s >= 0 && s < 64 && (i === 0 || s > slots[i - 1])), where);
  assert.equal(x.report.params + x.report.defaulted, ids.length, where);
}

test('seeded mutations of real patches run clean through the chain, the expansion and the bank', (t) => {
  registerFeatures();
  adoptRegistry(engineParams());
  const rnd = generator(SEED);
  const pool = seeds();
  const protoKeys = Object.getOwnPropertyNames(Object.prototype).join();
  let clean = 0;
  for (let n = 0; n < INPUTS; n += 1) {
    const text = mutate(pool[Math.floor(rnd() * pool.length)], rnd);
    const where = `input ${n} (seed ${SEED})`;
    const entry = JSON.parse(text);
    const before = JSON.stringify(entry);

    const migrated = presetMigrate(entry);
    if (migrated !== null) {
      assert.equal(Math.round(migrated.format), 12, where);
      const x = presetExpand(migrated);
      checkExpansion(x, where);
      routingThumbnail(x);
      presetDetails(migrated);
      assert.match(presetEntryHash(migrated), /^[0-9a-f]{8}$/, where);
      const body = presetFileBody(migrated);
      assert.equal(body.format, 12, where);
      assert.equal(JSON.parse(JSON.stringify(body)).schema, 'orvane.patch', where);
    }
    // The same entry, and a bank around it whose envelope may be mutated too.
    const bankText = rnd() < 0.2
      ? mutate(JSON.stringify({ schema: 'orvane.factory-bank', schemaVersion: 1, bankVersion: 1, presets: [] }), rnd)
      : JSON.stringify({ schema: 'orvane.factory-bank', schemaVersion: 1, bankVersion: 2, presets: [] });
    const bank = JSON.parse(bankText);
    if (bank !== null && typeof bank === 'object' && Array.isArray(bank.presets)) bank.presets.push(entry, entry);
    const state = presetAdoptFactoryBank(bank);
    assert.equal(state.count, state.accepted, where);
    assert.ok(state.refused_ids.length === state.refused, where);

    assert.equal(JSON.stringify(entry), before, `${where}: the input changed`);
    assert.equal(Object.getOwnPropertyNames(Object.prototype).join(), protoKeys, `${where}: Object.prototype changed`);
    assert.equal(Object.getPrototypeOf({}), Object.prototype);
    clean += 1;
  }
  t.diagnostic(`${clean} of ${INPUTS} mutated patches ran clean`);
  assert.equal(clean, INPUTS);
});
