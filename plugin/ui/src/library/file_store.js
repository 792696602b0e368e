// The file store: the player's patches as files in the patch folder, kept by the native
// patch library. Each operation posts one message and returns at once; the answers arrive
// later on the bridge (store_answers.js). Writes and deletes in flight are remembered, so a
// listing sent between a gesture and its answer can neither drop a save nor bring back a
// deleted patch.

import { postToEngine } from '../bridge/transport.js';
import { acknowledged, favOverlay } from './library_state.js';
import { mapAsObject } from './stored_maps.js';
import { presetBankFlagsState } from './banks.js';
import { presetFileBody } from './file_body.js';
import { countUp, notePosted, storeState } from './store_state.js';

export const fileStore = Object.freeze({
  kind: 'files',
  load() {},
  requestList() {
    storeState.patchListRequests += 1;
    notePosted();
    postToEngine({ type: 'listPatches' });
  },
  write(entry) {
    storeState.pendingWrites.set(entry.id, entry);
    countUp(storeState.pendingWriteCounts, entry.id);
    notePosted();
    postToEngine({ type: 'writePatch', patch: presetFileBody(entry) });
  },
  remove(id) {
    countUp(storeState.pendingDeletes, id);
    notePosted();
    postToEngine({ type: 'deletePatch', id });
  },
  // The whole star map, the answers and the bank flags, whichever changed, and the maps
  // they were changed from ("was": what the folder last confirmed), so that the host writes
  // only the change over what the folder holds now.
  writeFavorites() {
    notePosted();
    const maps = {
      favorites: mapAsObject(favOverlay),
      acknowledged: mapAsObject(acknowledged),
      banks: presetBankFlagsState(),
    };
    storeState.postedMaps.push(maps);
    postToEngine({
      type: 'writeFavorites',
      ...maps,
      ...(storeState.confirmedMaps === null ? {} : { was: storeState.confirmedMaps }),
    });
  },
  read(id) {
    notePosted();
    postToEngine({ type: 'readPatch', id });
    return true;
  },
  reveal(id) {
    postToEngine(typeof id === 'string' && id !== '' ? { type: 'revealFolder', id } : { type: 'revealFolder' });
    return true;
  },
});
