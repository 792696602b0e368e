// The store seam's records: what the host said about the patch folder, what the page has
// posted and not yet heard back about, the listing being put together, and what went wrong
// last. One object changed in place; `resetStoreState` puts it back as a page starts.
//
// Maps keyed by patch id are Map and Set objects: "__proto__" passes the native id rule.

function freshState() {
  return {
    // The file store was asked for (the plug-in's page, or a switch to "files").
    wantsFiles: false,
    // The host's last folder status; `writable` is null until the host has said.
    patchStoreFolder: {
      path: '', exists: false, writable: null, source: '', error: '',
    },
    // The file store was asked for but the folder cannot be written: saves go to the
    // page's own storage and the folder's files are listed read-only.
    patchStoreFallback: false,
    // Messages posted and not yet answered ("revealFolder" has no answer and is not counted).
    patchStorePending: 0,
    // List requests not yet answered by a complete listing.
    patchListRequests: 0,
    // {ok, id, path, error} of the last write answer, or null.
    patchStoreLastWrite: null,
    // The generation of the last listing adopted, -1 before any.
    patchListedGeneration: -1,
    // The chunks of one listing generation until its last chunk arrives, or null.
    patchListPartial: null,
    // What the last adopted listing drew, so an unchanged listing redraws nothing.
    patchListFingerprint: '',
    // [{file, reason}] the host could not read.
    patchStoreRefusedFiles: [],
    // The last failed read, delete or stars write, in words ("" when none).
    patchStoreError: '',
    // Entries of the page's own storage that are not rows but are still the player's
    // (refused as newer, listed by the folder under the same id, or not patches at all):
    // written back with the rows.
    presetStoreShadowed: [],
    // Writes in flight: id -> the entry written last, and how many are in flight.
    pendingWrites: new Map(),
    pendingWriteCounts: new Map(),
    // Deletes in flight: id -> how many.
    pendingDeletes: new Map(),
    // The id of a listed row whose load waits for its file to be read, or null.
    presetPendingReadLoad: null,
    // {written, skipped, failed, refused, posted} of the first-run move, or null.
    presetMigrationReport: null,
    presetMigrationPosted: false,
    factoryExportPosted: false,
    // {ok, written, error} of the export answer, or null.
    factoryExportResult: null,
    // The bank version the folder's Factory copy holds, or null when not known.
    factoryExportedVersion: null,
    // Every id the last adopted listing named, adopted as a row or not.
    listedIds: new Set(),
    // The stars, answers and bank flags as the page had them when it last posted a stars
    // write or adopted a listing, or null before either: the next write sends what changed
    // since.
    sentMaps: null,
    // The changes of each stars write in flight, oldest first.
    postedChanges: [],
    // {map, key} of the changes of stars writes the host could not make: the next write
    // brings them again, as the page then has them. A write the host refused as it stands
    // (past a limit) is not brought again.
    unkeptChanges: [],
    // Why the folder's library index could not be read, as the last listing said ("" when
    // it was read): its stars are not shown, and nothing is written over it.
    libraryError: '',
  };
}

export const storeState = freshState();

export function resetStoreState() {
  Object.assign(storeState, freshState());
}

// A message was posted that the host will answer.
export function notePosted() {
  storeState.patchStorePending += 1;
}

// An answer arrived: one message fewer is waiting (never below 0).
export function noteAnswered() {
  storeState.patchStorePending = Math.max(0, storeState.patchStorePending - 1);
}

// The host's error text, or "unknown error" when it gave none.
export function errorText(error) {
  return typeof error === 'string' && error !== '' ? error : 'unknown error';
}

export function quoted(text) {
  return `"${typeof text === 'string' ? text : ''}"`;
}

// Counting in-flight operations per id: add one, take one (true while any remain).
export function countUp(map, id) {
  map.set(id, (map.get(id) ?? 0) + 1);
}

export function countDown(map, id) {
  const left = (map.get(id) ?? 0) - 1;
  if (left > 0) map.set(id, left);
  else map.delete(id);
  return left > 0;
}
