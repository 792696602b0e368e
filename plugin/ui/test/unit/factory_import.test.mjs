// Bringing the 52 shipped entries into the patch folder in Sound Designer Mode: one linked
// file per missing entry, written through the store, the same sound as its entry; the
// second time nothing; fresh ids that differ even within one millisecond.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { factoryStore, favOverlay, presetStore } from '../../src/library/library_state.js';
import { presetIdOk, presetNewId } from '../../src/library/patch_ids.js';
import { presetImportFactoryBank, presetTakeFactoryImportReport } from '../../src/library/factory_import.js';
import { presetFactoryFolderLine } from '../../src/library/factory_folder.js';
import { presetReleaseState } from '../../src/library/release_state.js';
import { presetShadowedShipped } from '../../src/library/shadowed.js';
import { presetAdoptFactoryBank } from '../../src/library/factory_adoption.js';
import { setSoundDesigner } from '../../src/library/sound_designer.js';
import { autoTagsFor } from '../../src/library/auto_tags.js';
import { presetExpand } from '../../src/library/expand.js';
import { patchSnapshotsAgree } from '../../src/library/patch_compare.js';
import { FACTORY_BANK } from '../../../../presets/factory-bank.mjs';
import { resetLibrary } from '../support/library.mjs';

test('presetNewId: fifty ids made in one millisecond with one random number all differ', (t) => {
  t.mock.method(Date, 'now', () => 1765650000000);
  t.mock.method(Math, 'random', () => 0.5);
  const ids = Array.from({ length: 50 }, () => presetNewId());
  assert.equal(new Set(ids).size, 50);
  for (const id of ids) assert.ok(presetIdOk(id) && id.startsWith('p'), id);
});

function bank({ registry = true, designer = true } = {}) {
  const store = resetLibrary({ registry });
  presetAdoptFactoryBank(FACTORY_BANK);
  setSoundDesigner(designer, false);
  presetTakeFactoryImportReport();
  return store;
}

test('presetImportFactoryBank: one linked file per shipped entry, then nothing; only in the mode and with the registry', () => {
  for (const opts of [{ designer: false }, { registry: false }]) {
    const store = bank(opts);
    assert.deepEqual(presetImportFactoryBank(), { added: 0, already: 0, total: factoryStore.length }, JSON.stringify(opts));
    assert.equal(presetStore.length, 0);
    assert.equal(store.named('write').length, 0);
  }

  const store = bank();
  favOverlay.set(factoryStore[2].id, 'gold');
  assert.deepEqual(presetImportFactoryBank(), { added: 52, already: 0, total: 52 });
  assert.deepEqual(presetStore.map((f) => f.factoryId), factoryStore.map((s) => s.id), 'in bank order, at the front');
  assert.deepEqual(store.named('write').map((c) => c[1]), presetStore.map((f) => f.id));
  assert.equal(new Set(presetStore.map((f) => f.id)).size, 52);
  assert.ok(!presetStore.some((f) => f.factoryId === 'factory:init'), 'Init is never brought in');
  assert.equal(presetShadowedShipped().size, 52, 'every shipped row is shadowed');
  for (const [i, f] of presetStore.entries()) {
    const s = factoryStore[i];
    assert.equal(f.basedOn, null, f.name);
    assert.equal(f.factory, false, f.name);
    assert.equal(f.name, s.name);
    assert.deepEqual(Object.keys(f.values).filter((id) => /^mod\d+_depth$/.test(id)), [], `${f.name}: depths ride on the routes`);
    assert.ok(f.routes.every((r) => typeof r.depth === 'number'), f.name);
    assert.deepEqual(f.tags, autoTagsFor(f), `${f.name}: the derived tags`);
    assert.ok(patchSnapshotsAgree(presetExpand(f), presetExpand(s)), `${f.name}: the entry's sound`);
    assert.equal(presetReleaseState(f).state, 'released', f.name);
  }
  assert.ok(presetStore.some((f) => f.routes.length > 0), 'the bank has routed patches');
  assert.equal(presetStore[2].favoriteColor, 'gold', 'a star is carried to the file');
  assert.equal(favOverlay.get(presetStore[2].id), 'gold');
  assert.equal(store.named('writeFavorites').length, 1);
  assert.equal(presetFactoryFolderLine(presetTakeFactoryImportReport()).report, 'Brought 52 patches into your folder, in their banks.');
  assert.equal(presetTakeFactoryImportReport(), null, 'the report is shown once');

  assert.deepEqual(presetImportFactoryBank(), { added: 0, already: 52, total: 52 });
  assert.equal(store.named('write').length, 52, 'the second import writes nothing');
  assert.equal(presetFactoryFolderLine(presetTakeFactoryImportReport()).report, 'Every shipped patch already has a file.');

  // A file moved to My patches no longer stands for its entry: bringing it back makes one file.
  presetStore[7].bank = '';
  assert.deepEqual(presetImportFactoryBank(), { added: 1, already: 51, total: 52 });
  assert.equal(presetStore[0].factoryId, factoryStore[7].id);
  assert.equal(presetFactoryFolderLine(presetTakeFactoryImportReport()).report, 'Brought 1 patch into your folder, in their banks.');
});
