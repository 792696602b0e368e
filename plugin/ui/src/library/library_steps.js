// The patch library's steps in the page's hinges: the factory bank is adopted at start-up,
// after the player's own storage was read; stored patches read before the registry named
// the modulation sources are read again once it has; and the ready payload rebuilds the
// derived tags from the registry.

import { registerStep } from '../util/hinge.js';
import { factoryBankDocument } from './factory_bank.js';
import { presetAdoptFactoryBank, readoptFactoryBankIfBlind } from './factory_adoption.js';
import { adoptRegistryForTags } from './auto_tags.js';

// Patches whose reading depends on the source names (the format chain finds a labelled
// selector's source by its name): the factory bank's half.
export function rereadStoredPatches() {
  readoptFactoryBankIfBlind();
}

export function registerLibrarySteps() {
  registerStep('startUp', 'factoryBank', () => presetAdoptFactoryBank(factoryBankDocument()));
  registerStep('registryAdopted', 'rereadStoredPatches', rereadStoredPatches);
  registerStep('bootFromHost', 'adoptRegistryForTags', adoptRegistryForTags);
}
