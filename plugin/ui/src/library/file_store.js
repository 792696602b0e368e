// The file store: the player's patches as files in the patch folder, kept by the native
// patch library. Each operation posts one message and returns at once; the answers arrive
// later on the bridge (store_answers.js). Writes and deletes in flight are remembered, so a
// listing sent between a gesture and its answer can neither drop a save nor bring back a
// deleted patch.

import { postToEngine } from '../bridge/transport.js';
import { libraryChanges, libraryMaps } from './library_changes.js';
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
  // What the player changed in the star map, the answers and the bank flags since the
  // last stars write was posted (or the last listing adopted), each member as it is now
  // ({map, key, to}; `to` null takes it away), with the changes of a write the host could
  // not make brought again (never those of one it refused as they stand). The host applies them in order over what the folder holds, so a star
  // taken off and put back between two answers is sent as both changes, and nothing else
  // (another window's stars, an earlier change still on its way) is touched.
  writeFavorites() {
    const maps = libraryMaps();
    const changes = libraryChanges(storeState.sentMaps, maps, storeState.unkeptChanges);
    storeState.sentMaps = maps;
    storeState.unkeptChanges = [];
    if (changes.length === 0) return;
    notePosted();
    storeState.postedChanges.push(changes);
    postToEngine({ type: 'writeFavorites', changes });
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
