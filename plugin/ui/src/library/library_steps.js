// The patch library's steps in the page's hinges: the store is chosen and the factory bank
// adopted at start-up, after the player's own storage was read; stored patches read before
// the registry named the modulation sources are read again once it has; the ready payload
// notes the registry, rebuilds the derived tags, adopts the loaded identity and then asks
// for the listing; the host's answers reach the store; every value write and route edit
// asks whether the loaded patch is still what is sounding; every chip refresh sends the
// identity when it changed; an undo step keeps the loaded identity and gives it back; a
// load forgets the last save and starts the save form afresh;
// in Sound Designer Mode a save over a shipped Factory patch goes into its linked file.

import { registerStep } from '../util/hinge.js';
import { defsById, MOD_SOURCES } from '../registry/page_state.js';
import { MACHINE_PREFERENCE_IDS } from '../data/machine_preferences.js';
import { factoryBankDocument } from './factory_bank.js';
import { presetAdoptFactoryBank, readoptFactoryBankIfBlind } from './factory_adoption.js';
import { adoptRegistryForTags } from './auto_tags.js';
import { patchStore } from './store_seam.js';
import { browserStore, browserStoreLoadedBlind } from './browser_store.js';
import { presetStoreInit, presetStoreRequestList } from './patch_store.js';
import { presetStoreHostHandlers } from './store_answers.js';
import {
  adoptHostIdentity, loadedIdentityForUndo, notePatchMaybeEdited, noteRegistryCount, postPatchIdentity,
  restoreLoadedIdentity,
} from './loaded_patch.js';
import { presetBackfillAutoTags } from './backfill.js';
import { presetForgetSave, seedPresetSaveFields } from './save_form.js';
import { presetFactorySaveTarget, presetSaveShippedFactory } from './factory_save.js';

// Patches whose reading depends on the source names (the format chain finds a labelled
// selector's source by its name): the factory bank, and the page's own storage when it is
// the store.
export function rereadStoredPatches() {
  readoptFactoryBankIfBlind();
  if (patchStore === browserStore && browserStoreLoadedBlind() && MOD_SOURCES.length > 0) browserStore.load();
}

export function registerLibrarySteps() {
  registerStep('startUp', 'presetStore', presetStoreInit);
  registerStep('startUp', 'factoryBank', () => presetAdoptFactoryBank(factoryBankDocument()));
  registerStep('registryAdopted', 'rereadStoredPatches', rereadStoredPatches);
  registerStep('bootFromHost', 'noteRegistryCount', () => noteRegistryCount(defsById.size));
  registerStep('bootFromHost', 'adoptRegistryForTags', adoptRegistryForTags);
  registerStep('bootFromHost', 'patchIdentity', (payload) => adoptHostIdentity(payload.patch));
  registerStep('bootFromHost', 'presetStoreRequestList', () => {
    presetStoreRequestList();
  });
  for (const [method, handler] of Object.entries(presetStoreHostHandlers())) {
    registerStep('hostMessages', method, handler);
  }
  registerStep('hostMessages', 'patchIdentity', adoptHostIdentity);
  registerStep('noteParamWritten', 'patchChipCheck', (id) => {
    if (!MACHINE_PREFERENCE_IDS.has(id)) notePatchMaybeEdited();
  });
  registerStep('patchChanged', 'patchEdited', notePatchMaybeEdited);
  registerStep('tagsAdopted', 'backfill', presetBackfillAutoTags);
  registerStep('refreshPatchChip', 'identity', postPatchIdentity);
  registerStep('undoIdentity', 'capture', loadedIdentityForUndo);
  registerStep('undoIdentity', 'restore', restoreLoadedIdentity);
  registerStep('presetLoaded', 'forgetSave', presetForgetSave);
  registerStep('presetLoaded', 'seedSaveFields', seedPresetSaveFields);
  registerStep('factorySave', 'target', presetFactorySaveTarget);
  registerStep('factorySave', 'save', presetSaveShippedFactory);
}
