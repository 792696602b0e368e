// Helpers of the library model's tests: a store that records what the library hands it, a
// storage kept in memory, a player's row, and a library reset to a known state.

import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { HINGE_STEPS, registerFeatures } from '../../src/main.js';
import { unregisterStep } from '../../src/util/hinge.js';
import {
  acknowledged, bankFlags, factoryRaw, factoryStore, favOverlay, presetStore,
} from '../../src/library/library_state.js';
import { replacePatchStore } from '../../src/library/store_seam.js';
import { presetSetFilter } from '../../src/library/query.js';
import { presetClearSelection } from '../../src/library/selection.js';
import { setSoundDesigner } from '../../src/library/sound_designer.js';
import { replacePresetBankReport } from '../../src/library/banks.js';
import { autoTagForget } from '../../src/library/auto_tags.js';
import { engineParams } from './fixture.mjs';
import { forgetHeldWrites } from '../../src/util/storage.js';

// Every call the library makes on its store, in order: [method, argument].
export function recordingStore({ readAnswers = true } = {}) {
  const calls = [];
  return {
    calls,
    kind: 'files',
    load() { calls.push(['load']); },
    requestList() { calls.push(['requestList']); },
    write(entry) { calls.push(['write', entry.id, entry.bank]); },
    remove(id) { calls.push(['remove', id]); },
    writeFavorites(id) { calls.push(['writeFavorites', id]); },
    read(id) {
      calls.push(['read', id]);
      return readAnswers;
    },
    reveal(id) {
      calls.push(['reveal', id]);
      return true;
    },
    named(method) {
      return calls.filter((c) => c[0] === method);
    },
  };
}

export function memoryStorage(initial = {}) {
  const items = new Map(Object.entries(initial));
  return {
    items,
    getItem: (k) => (items.has(k) ? items.get(k) : null),
    setItem: (k, v) => items.set(k, String(v)),
    removeItem: (k) => items.delete(k),
  };
}

// A storage of a fresh page: what an earlier page held in memory is forgotten with it.
export function installStorage(value) {
  forgetHeldWrites();
  Object.defineProperty(globalThis, 'localStorage', { value, configurable: true, writable: true });
}

// A player's row at the current format: no bank (My patches) unless given.
export function userRow(id, name, fields = {}) {
  return {
    id, name, author: '', tags: [], category: '', teaches: '', format: 12, values: {}, routes: [], factory: false,
    favorite: false, favoriteColor: '', basedOn: null, bank: '', factoryId: '', ...fields,
  };
}

// A shipped row as the bank adoption makes it.
export function shippedRow(id, name, fields = {}) {
  return {
    id, name, author: 'Orvane', tags: [], category: '', teaches: '', format: 12, values: {}, routes: [], factory: true,
    favorite: false, favoriteColor: '', hash: '00000000', ...fields,
  };
}

// An empty library with the fixture's registry (or none), no stars, flags or filter, Sound
// Designer Mode off, and a fresh recording store, which is returned.
export function resetLibrary({ registry = true, shipped = [], mine = [] } = {}) {
  registerFeatures();
  // No preset browser in Node: the library's requests to it go unanswered unless a test
  // registers a recorder of its own.
  for (const hinge of ['presetBrowser', 'presetView']) {
    for (const step of HINGE_STEPS[hinge]) unregisterStep(hinge, step);
  }
  unregisterStep('refreshPatchChip', 'browserLine');
  adoptRegistry(registry ? engineParams() : []);
  autoTagForget();
  for (const m of [favOverlay, acknowledged, bankFlags]) m.clear();
  factoryStore.length = 0;
  factoryRaw.length = 0;
  presetStore.length = 0;
  factoryStore.push(...shipped);
  presetStore.push(...mine);
  setSoundDesigner(false, false);
  const store = recordingStore();
  replacePatchStore(store);
  presetSetFilter({
    text: '', tags: [], categories: [], favoritesOnly: false, bank: '',
  });
  presetClearSelection();
  replacePresetBankReport(null);
  return store;
}
