// Adopting the compiled factory bank into the library: the envelope checks, entries refused
// alone, the shipped rows and their hashes, and the second reading once the registry has
// named the modulation sources.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { oldPatches } from '../support/patches.mjs';
import { registerFeatures } from '../../src/main.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { FACTORY_BANK } from '../../../../presets/factory-bank.mjs';
import {
  factoryRaw, factoryStore, favOverlay, replacePresetUserRefused,
} from '../../src/library/library_state.js';
import { presetAdoptFactoryBank, presetFactoryState } from '../../src/library/factory_adoption.js';
import { presetFileBody } from '../../src/library/file_body.js';
import { presetEntryHash } from '../../src/library/patch_hash.js';
import { presetMigrate } from '../../src/library/migrations.js';

const ANALOG_BASS = () => oldPatches().find((p) => p.id === 'factory:analog-bass');
const bank = (presets, envelope = {}) => ({
  schema: 'orvane.factory-bank', schemaVersion: 1, bankVersion: 1, presetFormat: 4, engine: { paramCount: 547, modRouteCount: 64 }, presets, ...envelope,
});

beforeEach(() => {
  registerFeatures();
  adoptRegistry(engineParams());
  favOverlay.clear();
  replacePresetUserRefused(0);
});

test('a bank refused whole leaves no shipped rows and says why', () => {
  presetAdoptFactoryBank(bank([ANALOG_BASS()]));
  assert.equal(factoryStore.length, 1);
  const rows = [
    [null, 'no bank'],
    ['bank', 'no bank'],
    [[bank([])], 'no bank'],
    [bank([ANALOG_BASS()], { schema: 'orvane.patch' }), 'wrong schema: orvane.patch'],
    [bank([ANALOG_BASS()], { schema: undefined }), 'wrong schema: undefined'],
    [bank([ANALOG_BASS()], { schemaVersion: 2 }), 'bank envelope v2 is newer than this build (v1)'],
    [bank([ANALOG_BASS()], { schemaVersion: '1' }), 'bank envelope v1 is newer than this build (v1)'],
  ];
  for (const [doc, reason] of rows) {
    assert.deepEqual(presetAdoptFactoryBank(doc), {
      ok: false, reason, accepted: 0, refused: 0, refused_ids: [], count: 0, ids: [], userRefused: 0,
    }, reason);
    assert.equal(factoryStore.length, 0);
    assert.equal(factoryRaw.length, 0);
  }
  // The native export reads a bank without an envelope version as the first one; so does the page.
  assert.equal(presetAdoptFactoryBank(bank([ANALOG_BASS()], { schemaVersion: undefined })).ok, true);
});

test('entries are refused alone; shipped rows are migrated, starred and hashed over the bank\'s own text', () => {
  favOverlay.set('factory:analog-bass', 'red');
  replacePresetUserRefused(2);
  const raw = ANALOG_BASS();
  const presets = [
    raw,
    { ...ANALOG_BASS(), id: 'user:bass' },
    { ...ANALOG_BASS(), id: 'factory:future', format: 13 },
    { ...ANALOG_BASS(), id: 'factory:nameless', name: 7 },
    'not an entry',
    { ...ANALOG_BASS(), name: 'Second Iron Bass' },
    { id: 'factory:plain', name: 'Plain', format: 12, tags: 'init' },
  ];
  const state = presetAdoptFactoryBank(bank(presets, { bankVersion: 3.6 }));
  assert.deepEqual(state, {
    ok: false,
    reason: 'some presets refused',
    accepted: 2,
    refused: 5,
    refused_ids: ['user:bass', 'factory:future', 'factory:nameless', '<unnamed>', 'factory:analog-bass'],
    count: 2,
    ids: ['factory:analog-bass', 'factory:plain'],
    userRefused: 2,
  });
  assert.deepEqual(factoryRaw, [raw, presets[6]]);
  const [row, plain] = factoryStore;
  assert.equal(row.format, 12);
  assert.equal(row.factory, true);
  assert.equal(row.favorite, true);
  assert.equal(row.favoriteColor, 'red');
  assert.equal(plain.favorite, false);
  assert.equal(plain.favoriteColor, '');
  assert.deepEqual(plain.tags, []);
  assert.deepEqual(row.tags, raw.tags);
  assert.equal(row.hash, presetEntryHash(raw));
  assert.notEqual(row.hash, presetEntryHash(row), 'the hash is over the entry as written, not its migration');
  assert.equal(presetEntryHash(presetMigrate(raw)), presetEntryHash(row), 'migrating again changes nothing');
  assert.ok(Math.abs(row.values.volume - 0.741405 / 0.199526) < 1e-9);
  assert.equal(row.routes[0].depth, 2.5);
  assert.equal(raw.format, 4, 'the raw entry is never changed');
  // The bank's version is the one a patch file is stamped with.
  assert.equal(presetFileBody({ id: 'p1', name: 'P' }).bankVersion, 4);

  const clean = presetAdoptFactoryBank(bank([ANALOG_BASS()]));
  assert.deepEqual([clean.ok, clean.reason, clean.accepted, clean.refused], [true, 'ok', 1, 0]);
  assert.deepEqual(presetFactoryState(), clean);
});

test('an empty bank is adopted with nothing refused and the reason "no presets"; the shipped bank adopts cleanly', () => {
  const empty = presetAdoptFactoryBank(bank([]));
  assert.deepEqual(empty, {
    ok: false, reason: 'no presets', accepted: 0, refused: 0, refused_ids: [], count: 0, ids: [], userRefused: 0,
  });
  assert.equal(presetAdoptFactoryBank(bank(undefined)).reason, 'no presets');

  const shipped = presetAdoptFactoryBank(FACTORY_BANK);
  assert.equal(shipped.refused, 0, `refused: ${shipped.refused_ids}`);
  assert.equal(shipped.count, FACTORY_BANK.presets.length);
  assert.equal(shipped.reason, FACTORY_BANK.presets.length > 0 ? 'ok' : 'no presets');
});

test('a bank adopted before the registry named the sources is read again once it has', () => {
  adoptRegistry([]);
  const panned = {
    id: 'factory:panned', name: 'Panned', format: 8, values: { outb_pan_src: 'LFO 1', outb_pan_depth: 0.5, drive: 2 },
    routes: [{ slot: 0, source: 1, destination: 17, depth: 2 }],
  };
  presetAdoptFactoryBank(bank([panned]));
  const blind = factoryStore[0];
  assert.deepEqual(blind.routes.map((r) => r.destination), [17], 'no source of that name is known yet');

  adoptRegistry(engineParams()); // the registry adopted: its 'rereadStoredPatches' step runs
  const [row] = factoryStore;
  assert.notEqual(row, blind);
  assert.deepEqual(row.routes.map((r) => [r.slot, r.source, r.sourceName, r.destination, r.destName]), [
    [0, 1, undefined, 17, undefined], [1, 0, 'LFO 1', 205, 'VCA 2 Pan'],
  ]);
  assert.ok(Math.abs(row.routes[1].depth - 0.5 / 0.13333334) < 1e-9);
  assert.equal(row.values.outb_pan_src, 'OFF');

  // Adopted with the names known: a later registry adoption leaves the rows alone.
  adoptRegistry(engineParams());
  assert.equal(factoryStore[0], row);
});
