// The store seam: every persistent change the library makes (a refiled patch, a star, a
// "keep mine" answer, a bank flag) is handed to the active store, fire-and-forget, after the
// in-memory library has changed. The library never waits for the store and never reads back
// from it; the store's answers arrive later through the bridge.
//
// A store object offers:
//   kind             "browser", "files", or "none" for the inert store below
//   load()           read what the store keeps into the library
//   requestList()    ask for the listing (the file store; nothing elsewhere)
//   write(entry)     keep this row (the row object itself; the store copies what it sends)
//   remove(id)       forget this row
//   writeFavorites(id)  keep the star map, the answers and the bank flags; `id` names the row
//                    whose star changed, or is undefined when only the flags or answers did
//   read(id)         ask for a listed row's file; true when the question was sent
//   reveal(id)       show the folder (or the row's file) in the system's file browser; true
//                    when it was asked
//
// Until a real store is installed the active store is the inert one: it keeps nothing, so a
// page without any store still works in memory.

function inertStore() {
  return Object.freeze({
    kind: 'none',
    load() {},
    requestList() {},
    write() {},
    remove() {},
    writeFavorites() {},
    read() {
      return false;
    },
    reveal() {
      return false;
    },
  });
}

export const INERT_STORE = inertStore();

export let patchStore = INERT_STORE;

// Makes `store` the active store; anything that is not an object restores the inert one.
export function replacePatchStore(store) {
  patchStore = store !== null && typeof store === 'object' ? store : INERT_STORE;
  return patchStore;
}
