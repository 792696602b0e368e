// Saving over a shipped Factory patch in Sound Designer Mode, with the file store posting
// into a recording transport: an empty folder gets the whole bank first and the edited
// sound lands in the one linked file; a mirroring folder gets back only the patch being
// saved; every refusal is a text and writes nothing.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shippedRow, userRow } from '../support/library.mjs';
import { freshStore } from '../support/store.mjs';
import { defsById } from '../../src/registry/page_state.js';
import { setParam } from '../../src/registry/param_writer.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { factoryStore, presetStore } from '../../src/library/library_state.js';
import { presetLoad } from '../../src/library/preset_load.js';
import { presetRowById } from '../../src/library/rows.js';
import { setSoundDesigner } from '../../src/library/sound_designer.js';
import { presetReleaseState } from '../../src/library/release_state.js';
import {
  FACTORY_SAVE_NO_REGISTRY, FACTORY_SAVE_NOT_WRITABLE, FACTORY_SAVE_REFUSED, presetFactorySaveTarget,
  presetSaveShippedFactory,
} from '../../src/library/factory_save.js';
import { presetSaveFactoryTarget } from '../../src/library/save_targets.js';

const SHIPPED = () => [
  shippedRow('factory:iron', 'Iron Ladder Bass', { values: { cutoff: 300 } }),
  shippedRow('factory:glass', 'Glass Keys', { values: { cutoff: 4000 } }),
  shippedRow('factory:drum', 'Deep Kick', { bank: 'Drums' }),
];

const written = (ofType) => ofType('writePatch').map((m) => m.patch.factoryId ?? m.patch.id);

test('saving over a shipped Factory patch with an empty folder brings the bank in, then writes the one linked file', () => {
  const { ofType } = freshStore({ shipped: SHIPPED() });
  setSoundDesigner(true, false);
  presetLoad('factory:iron');
  assert.equal(presetFactorySaveTarget()?.id, 'factory:iron');
  setParam(defsById.get('cutoff'), 333);
  const answer = presetSaveFactoryTarget(presetRowById('factory:iron'));
  assert.equal(answer.ok, true);
  assert.equal(answer.importedBank, true);
  assert.deepEqual(written(ofType), ['factory:iron', 'factory:glass', 'factory:drum', 'factory:iron']);
  const file = presetStore.find((p) => p.factoryId === 'factory:iron');
  assert.equal(answer.entry.id, file.id);
  assert.deepEqual([file.values.cutoff, file.bank, file.name, presetStore.length], [333, 'Factory', 'Iron Ladder Bass', 3]);
  assert.equal(presetReleaseState(file).state, 'changed');
  assert.equal(presetReleaseState(presetStore.find((p) => p.factoryId === 'factory:glass')).state, 'released');

  // Mirroring now: a shipped patch whose file was deleted gets back only its own file.
  presetStore.splice(presetStore.findIndex((p) => p.factoryId === 'factory:glass'), 1);
  presetLoad('factory:glass');
  const again = presetSaveShippedFactory(presetRowById('factory:glass'));
  assert.deepEqual([again.ok, again.importedBank, presetStore.length], [true, false, 3]);
  assert.deepEqual(written(ofType).slice(4), ['factory:glass', 'factory:glass']);
});

test('saving over a shipped Factory patch refuses, writing nothing, anything it cannot prepare for release', () => {
  const cases = [
    ['outside Sound Designer Mode', { designer: false }, 'factory:iron', FACTORY_SAVE_REFUSED],
    ['Init', {}, 'factory:init', FACTORY_SAVE_REFUSED],
    ['a shipped patch of a named bank', {}, 'factory:drum', FACTORY_SAVE_REFUSED],
    ['the player\'s own patch', {}, 'p1', FACTORY_SAVE_REFUSED],
    ['before the registry', { registry: false }, 'factory:iron', FACTORY_SAVE_NO_REGISTRY],
    ['a read-only linked file', { mine: [userRow('p2', 'Iron Ladder Bass', { factoryId: 'factory:iron', bank: 'Factory', readOnly: true })] },
      'factory:iron', FACTORY_SAVE_NOT_WRITABLE],
    ['a linked file not read yet', { mine: [userRow('p2', 'Iron Ladder Bass', { factoryId: 'factory:iron', bank: 'Factory', stub: true })] },
      'factory:iron', FACTORY_SAVE_NOT_WRITABLE],
  ];
  for (const [what, { designer = true, registry = true, mine = [] }, id, error] of cases) {
    const { ofType } = freshStore({ shipped: SHIPPED(), mine: [userRow('p1', 'Mine'), ...mine] });
    setSoundDesigner(designer, false);
    if (!registry) adoptRegistry([]);
    const before = presetStore.length;
    assert.deepEqual(presetSaveShippedFactory(presetRowById(id) ?? factoryStore[0]), { ok: false, error }, what);
    assert.deepEqual([ofType('writePatch').length, presetStore.length], [0, before], what);
  }
  assert.deepEqual(presetSaveShippedFactory(null), { ok: false, error: FACTORY_SAVE_REFUSED });
});
