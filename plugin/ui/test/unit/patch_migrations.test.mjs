// The patch format chain: each step on the examples that define it, the frozen depth-scale
// table against the engine's, and the refusals of the chain's runner.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineFixture, engineParams } from '../support/fixture.mjs';
import {
  assertHolds, deepFreeze, formatOnePatch, oldPatches, plain,
} from '../support/patches.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { K_FORMAT3 } from '../../src/data/k_format3.js';
import { MOD_DEST_SCALE } from '../../src/data/mod_destinations.js';
import {
  MIGRATION_STEP_LIMIT, PRESET_MIGRATIONS, migrateThrough, presetMigrate,
} from '../../src/library/migrations.js';
import { PRESET_BUS_HEADROOM_F5 } from '../../src/library/migrate/unity_master.js';

const FILTER_DRIVE_K = MOD_DEST_SCALE[17].k;
const STOMP_DRIVE_K = MOD_DEST_SCALE[42].k;

// 64 routes LFO 2 -> Osc 1 PW, one per slot.
const fullMatrix = () => Array.from({ length: 64 }, (_, slot) => ({ slot, source: 21, destination: 1, depth: 1 }));

// The registry each row reads: the engine's, or the engine's with one default changed
// (a hand-made registry), or none (before the ready payload).
function registry(kind) {
  if (kind === 'none') return [];
  const params = engineParams();
  if (kind === 'drive default 0') params.find((p) => p.id === 'drive').def = 0;
  return params;
}

test('each step of the chain on its examples', () => {
  // to: the format the row stops at (12 when not given); expect: what the result holds.
  const rows = [
    {
      name: 'no format is format 1: a depth value moves onto its route, then on through the chain',
      entry: { values: { mod3_depth: 0.4, mod5_depth: 0.3 }, routes: [{ slot: 2, source: 1, destination: 0 }, { slot: 70, source: 1, destination: 0 }] },
      to: 2,
      expect: { format: 2, values: { mod3_depth: undefined, mod5_depth: 0.3 }, routes: [{ slot: 2, source: 1, destination: 0, depth: 0.4 }] },
    },
    {
      name: 'the same entry at the current format',
      entry: { values: { mod3_depth: 0.4 }, routes: [{ slot: 2, source: 1, destination: 0 }] },
      expect: { format: 12, routes: [{ slot: 2, source: 1, destination: 0, depth: 0.4 }] },
    },
    {
      name: '2 to 3: depths divided by the frozen format-3 scale and clamped',
      entry: {
        format: 2,
        routes: [
          { slot: 0, source: 0, destination: 11, depth: 1.0 }, { slot: 1, source: 0, destination: 0, depth: 100 },
          { slot: 2, source: 0, destination: 300, depth: 2 }, { slot: 3, source: 0, destination: 1, depth: 'x' },
        ],
      },
      to: 3,
      expect: {
        routes: [{ depth: 0.625 }, { depth: 15 }, { depth: 2 }, { depth: 0 }],
      },
    },
    {
      name: '3 to 4: a Filter Drive route keeps the drive reached at full source',
      entry: { format: 3, values: { drive: 2.0 }, routes: [{ slot: 0, source: 1, destination: 17, depth: 2.0 }] },
      to: 4,
      expect: { routes: [{ depth: Math.log2(2) / FILTER_DRIVE_K }], driveRoutesLeftUnconverted: undefined },
    },
    {
      name: '3 to 4: with no stored drive over a registry default of 0 the route passes through and is counted',
      registry: 'drive default 0',
      entry: { format: 3, values: {}, routes: [{ slot: 0, source: 1, destination: 17, depth: 2.0 }, null, { slot: 1, source: 1, destination: 0, depth: 3 }] },
      to: 4,
      expect: {
        routes: [{ slot: 0, depth: 2.0 }, { slot: 1, depth: 3 }], driveRoutesLeftUnconverted: 1,
      },
    },
    {
      name: '3 to 4: an unstored drive takes the engine default; a route that would drive below zero is kept',
      entry: { format: 3, values: { stomp_drive: 0.4 }, routes: [{ slot: 0, source: 1, destination: 18, depth: 1 }, { slot: 1, source: 1, destination: 42, depth: -0.5 }] },
      to: 4,
      expect: { routes: [{ depth: 1 / FILTER_DRIVE_K }, { depth: -0.5 }], driveRoutesLeftUnconverted: 1 },
    },
    {
      name: '4 to 5: a format-4 volume becomes the unity master',
      entry: { format: 4, values: { volume: 0.3 } },
      to: 5,
      expect: { values: { volume: 1.503563 } },
    },
    {
      name: '4 to 5: full volume is the top of the master range',
      entry: { format: 4, values: { volume: 1.0 } },
      to: 5,
      expect: { values: { volume: 1 / 0.199526 } },
    },
    {
      name: '4 to 5: a patch without volume keeps none',
      entry: { format: 4, values: { cutoff: 500 } },
      to: 5,
      expect: { values: { volume: undefined, cutoff: 500 } },
    },
    {
      name: '5 to 6: the reverb model becomes VELM in the form it was stored',
      entry: { format: 5, values: { reverb_model: 'PLATE', volume: 'loud' } },
      to: 6,
      expect: { values: { reverb_model: 'VELM' } },
    },
    {
      name: '5 to 6: a numbered reverb model',
      entry: { format: 5, values: { reverb_model: 1 } },
      to: 6,
      expect: { values: { reverb_model: 3 } },
    },
    {
      name: '6 to 7: a labelled ensemble becomes the modulation effect in ENSEMBLE mode, positions swapped',
      entry: { format: 6, values: { ens_on: 'ON', ens_rate: 0.3, osc1_wave: 'SAW' } },
      to: 7,
      expect: {
        values: {
          ens_on: 0, modfx_on: 1, modfx_mode: 'ENSEMBLE', modfx_rate: 0.3, modfx_depth: 0.6, modfx_mix: 0.5,
          modfx_feedback: 0, modfx_spread: 1, modfx_pos: 7, ens_pos: 6,
        },
      },
    },
    {
      name: '6 to 7: an unlabelled ensemble takes mode 3 and its stored positions',
      entry: { format: 6, values: { ens_on: 1, ens_pos: 4, modfx_pos: 9 } },
      to: 7,
      expect: { values: { modfx_mode: 3, modfx_pos: 4, ens_pos: 9, ens_on: 0 } },
    },
    {
      name: '6 to 7: with the modulation effect on, only the ensemble switch changes',
      entry: { format: 6, values: { ens_on: 'true', modfx_on: 1, modfx_mode: 0, ens_rate: 0.3 } },
      to: 7,
      expect: { values: { ens_on: 0, modfx_on: 1, modfx_mode: 0, ens_rate: 0.3, modfx_rate: undefined, modfx_pos: undefined } },
    },
    {
      name: '7 to 8: a VOX patch storing only the resonance ends at the classic voice',
      entry: { format: 7, values: { wah_reso: 3.0 } },
      to: 8,
      expect: { values: { wah_reso: 1.5, wah_voice: undefined } },
    },
    {
      name: '7 to 8: the voice resistor read as resonance on the VOX; parked on any model',
      entry: { format: 7, values: { wah_voice: 100000 } },
      to: 8,
      expect: { values: { wah_reso: 4.2, wah_voice: 33000 } },
    },
    {
      name: '7 to 8: the VOX model stored by its index',
      entry: { format: 7, values: { wah_model: 0, wah_voice: 22000, wah_reso: 2 } },
      to: 8,
      expect: { values: { wah_reso: 0, wah_voice: 33000 } },
    },
    {
      name: '7 to 8: another wah model keeps its resonance',
      entry: { format: 7, values: { wah_model: 'SYN SVF', wah_voice: 22000, wah_reso: 2 } },
      to: 8,
      expect: { values: { wah_reso: 2, wah_voice: 33000 } },
    },
    {
      name: '8 to 9: the cabinet size selector becomes a route, the pair reset in labels',
      entry: { format: 8, values: { cab_size_mod_src: 'MOD WHEEL', cab_size_mod_depth: 0.5 }, routes: [{ slot: 0, source: 1, destination: 0, depth: 1 }] },
      to: 9,
      expect: {
        values: { cab_size_mod_src: 'OFF', cab_size_mod_depth: 0 },
        routes: [{ slot: 0 }, {
          slot: 1, source: 8, sourceName: 'Mod Wheel', destination: 46, destName: 'Cab Size', depth: -0.5 / 0.26666667,
        }],
        migrationWarnings: undefined,
      },
    },
    {
      name: '8 to 9: numbered jacks: a pan needs a depth, a CV amp takes full depth',
      entry: { format: 8, values: { outa_pan_src: 9, outa_pan_depth: 0, vca1_cv: 9, outb_pan_src: 1, outb_pan_depth: -0.25 } },
      to: 9,
      expect: {
        values: { outa_pan_src: 0, outa_pan_depth: 0, vca1_cv: 0, outb_pan_src: 0, outb_pan_depth: 0 },
        routes: [
          { slot: 0, source: 0, sourceName: 'LFO 1', destination: 205, destName: 'VCA 2 Pan', depth: -0.25 / 0.13333334 },
          { slot: 1, source: 8, destination: 206, destName: 'CV Amp 1 CV', depth: 15 },
        ],
      },
    },
    {
      name: '8 to 9: with all 64 slots routed the pair is reset and the lost route is said',
      entry: { format: 8, values: { cab_size_mod_src: 2, cab_size_mod_depth: 0.5 }, routes: fullMatrix() },
      to: 9,
      expect: {
        values: { cab_size_mod_src: 0, cab_size_mod_depth: 0 },
        routes: fullMatrix(),
        migrationWarnings: ['Mod Wheel → Cab Size omitted: all modulation slots are occupied'],
      },
    },
    {
      name: '9 to 10: LFO 1 without stored modes takes the registry defaults',
      entry: { format: 9, values: {} },
      to: 10,
      expect: {
        values: {
          lfo_tune_mode: 2, lfo_tune_amt: 15.904712, lfo2_tune_mode: 2, lfo2_tune_amt: 0, osc1_tune_mode: 0, osc1_tune_amt: 0,
        },
        migrationWarnings: undefined,
      },
    },
    {
      name: '9 to 10: explicit, secondary and ratio operations; Ramp 2 retired',
      entry: {
        format: 9,
        values: {
          osc1_freq_mode: 'PARTIAL', osc1_freq_amt: 2, osc1_mod_mode: 'CENTS', osc1_mod_amt: 10,
          osc2_mod_mode: 'MTPLY', osc2_mod_amt: -2, osc3_mod_mode: 1, osc3_mod_amt: 4, osc4_freq_mode: 'SUBHRM', osc4_freq_amt: 3,
          lfo_freq_mode: 'SYNC', lfo_freq_amt: 0, lfo2_rate: 20000, lfo2_mod_mode: 'BEATS', ramp2_up: 0.2, ramp2_rest: 0,
        },
        routes: [{ slot: 4, source: 13, destination: 0, depth: 1 }, { slot: 5, source: 0, destination: 178, depth: 1 }, { slot: 6, source: 0, destination: 0, depth: 1 }],
      },
      to: 10,
      expect: {
        values: {
          osc1_tune_mode: 1, osc1_tune_amt: 2, osc2_tune_mode: 1, osc2_tune_amt: -1, osc3_tune_mode: 3, osc3_tune_amt: 4,
          osc4_tune_mode: 1, osc4_tune_amt: -3, lfo_tune_mode: 4, lfo_tune_amt: 4, lfo2_tune_mode: 2, lfo2_tune_amt: 50,
          osc1_freq_mode: 'PARTIAL',
        },
        routes: [{ slot: 6 }],
        migrationWarnings: [
          'osc1: secondary tuning operation omitted', 'lfo2: secondary tuning operation omitted', 'Ramp 2 route 5 omitted',
          'Ramp 2 route 6 omitted', 'ramp2_up retired',
        ],
      },
    },
    {
      name: '10 to 11: only the format moves',
      entry: { format: 10, values: { cutoff: 1 }, routes: [] },
      to: 11,
      expect: { format: 11, values: { cutoff: 1 }, routes: [] },
    },
    {
      name: '11 to 12: LFO 1 to cutoff becomes a route',
      entry: { format: 11, values: { lfo_to_cutoff: 0.5 }, routes: [{ slot: 0, source: 2, destination: 0, depth: 1 }] },
      expect: {
        values: { lfo_to_cutoff: 0 },
        routes: [{ slot: 0 }, { slot: 1, source: 0, sourceName: 'LFO 1', destination: 0, destName: 'Cutoff', depth: 0.5 }],
      },
    },
    {
      name: '11 to 12: added to an existing LFO 1 route, clipped and said',
      entry: { format: 11, values: { lfo_to_cutoff: 2 }, routes: [{ slot: 3, source: 0, destination: 0, depth: 14 }] },
      expect: {
        routes: [{ slot: 3, depth: 15 }], migrationWarnings: ['LFO 1 → Cutoff depth clipped during migration'],
      },
    },
    {
      name: '11 to 12: no free slot',
      entry: { format: 11, values: { lfo_to_cutoff: -1 }, routes: fullMatrix() },
      expect: {
        values: { lfo_to_cutoff: 0 }, routes: fullMatrix(), migrationWarnings: ['LFO 1 → Cutoff omitted: all modulation slots are occupied'],
      },
    },
  ];
  for (const row of rows) {
    adoptRegistry(registry(row.registry));
    const input = deepFreeze(structuredClone(row.entry));
    const result = migrateThrough(input, PRESET_MIGRATIONS, row.to ?? 12);
    assert.ok(result, `${row.name}: refused`);
    assert.equal(result.format, row.to ?? 12, row.name);
    assertHolds(plain(result), row.expect, row.name);
  }
});

test('the frozen format-3 depth scale differs from the engine\'s only where the scale changed since', () => {
  const engine = engineFixture().modDestScale;
  assert.equal(K_FORMAT3.length, 195);
  // One float step (the engine's Tape Feedback and Plate Decay) is not a change of scale.
  const changed = K_FORMAT3.flatMap((k, i) => (Math.abs(k - engine[i]) > 1e-6 * Math.abs(k) ? [i] : []));
  assert.deepEqual(changed, [17, 18, 22, 24, 42, 46, 83, 94, 122, 153, 155, 157]);
  assert.ok(Object.isFrozen(K_FORMAT3));
});

test('the chain refuses what it cannot carry and never changes its input', () => {
  adoptRegistry(engineParams());
  const up = (n) => (e) => ({ ...e, format: n });
  // Steps 1 -> 2 -> ... -> n + 1.
  const chainOf = (n) => Object.fromEntries(Array.from({ length: n }, (_, i) => [i + 1, up(i + 2)]));
  const rows = [
    ['a non-object', null, PRESET_MIGRATIONS, 12],
    ['an array', [], PRESET_MIGRATIONS, 12],
    ['a string', 'patch', PRESET_MIGRATIONS, 12],
    ['a patch from a newer build', { format: 13, values: {} }, PRESET_MIGRATIONS, 12],
    ['a format below the first', { format: 0, values: {} }, PRESET_MIGRATIONS, 12],
    ['a step that goes back', { format: 1 }, { 1: up(2), 2: up(1) }, 3],
    ['a step that stays', { format: 1 }, { 1: (e) => ({ ...e }) }, 2],
    ['a step that gives no entry', { format: 1 }, { 1: () => null }, 2],
    ['a gap in the chain', { format: 1 }, { 1: up(2) }, 3],
    ['a chain longer than the limit', { format: 1 }, chainOf(MIGRATION_STEP_LIMIT + 1), MIGRATION_STEP_LIMIT + 2],
  ];
  for (const [name, entry, steps, target] of rows) {
    assert.equal(migrateThrough(entry, steps, target), null, name);
  }
  // A step that does not move forward is refused at once, not retried.
  let calls = 0;
  assert.equal(migrateThrough({ format: 1 }, { 1: (e) => { calls += 1; return { ...e }; } }, 2), null);
  assert.equal(calls, 1);
  // The limit itself is a legal chain.
  const longest = migrateThrough({ format: 1 }, chainOf(MIGRATION_STEP_LIMIT), 1 + MIGRATION_STEP_LIMIT);
  assert.equal(longest.format, 1 + MIGRATION_STEP_LIMIT);

  // Every old patch, frozen, passes; an entry already current comes back as itself.
  const inputs = [...oldPatches(), formatOnePatch({ volume: 0.4 }, [{ slot: 7, source: 8, destination: 17, depth: 1.5 }])];
  for (const entry of inputs) {
    const before = JSON.stringify(entry);
    const out = presetMigrate(deepFreeze(entry));
    assert.equal(out.format, 12, entry.name);
    assert.equal(JSON.stringify(entry), before, entry.name);
    // The result owns its containers: writing into it reaches no stored original.
    out.values.cutoff = 1;
    out.routes.forEach((r) => { r.depth = 0; });
  }
  const current = { format: 12, values: { cutoff: 300 }, routes: [] };
  assert.equal(presetMigrate(current), current);
  assert.equal(presetMigrate({ format: 12.4 }).format, 12.4, 'a rounded format of 12 is current');
});
