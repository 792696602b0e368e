// The folder's listing ("patchesListed"), which arrives in chunks of one generation and
// replaces the player's rows wholesale once complete. A listing pushed between a gesture
// and the host's answer to it can neither drop a save nor bring back a deleted patch: the
// writes and deletes in flight win over what the folder says. A row whose write failed
// stays (it is the only copy of that sound) until the player saves or deletes it.
//
// In the fallback (the folder cannot be written) the folder's files are listed read-only,
// followed by the patches of the page's own storage the folder does not have.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import {
  acknowledged, bankFlags, favOverlay, presetStore, replacePresetUserRefused,
} from './library_state.js';
import { presetMigrate } from './migrations.js';
import { presetFavColorOk, presetMirrorStars } from './stars.js';
import {
  mapAsObject, presetAdoptStoredMaps, presetValidAnswers, presetValidBankFlags, presetValidStars,
} from './stored_maps.js';
import { presetRowFromFile, readBrowserEntries, storedStar } from './stored_rows.js';
import { libraryMaps, withLibraryChanges } from './library_changes.js';
import { storedJson } from './browser_store.js';
import { fileStore } from './file_store.js';
import { patchStore } from './store_seam.js';
import { noteAnswered, storeState } from './store_state.js';
import { reresolveLoadedPatch } from './loaded_patch.js';
import { refreshPatchChip } from './patch_chip.js';
import { redrawPresetBrowser } from './browser_seam.js';
import { presetExportFactoryIfStale, presetMigrateFromBrowserStore } from './folder_moves.js';
import { presetBackfillAutoTags } from './backfill.js';
import { PRESET_ACK_KEY, PRESET_BANKS_KEY, PRESET_FAV_KEY } from './store_keys.js';

// What the listing said of each row it made: row -> {file, size, mtime, readOnly}. A later
// listing that says the same of the file keeps the row object (and so its caches, and the
// contents of a file read after it was listed without them).
const listedFacts = new WeakMap();

function factsOf(e) {
  return {
    file: typeof e.file === 'string' ? e.file : '',
    size: isFiniteNumber(e.size) ? e.size : -1,
    mtime: isFiniteNumber(e.mtime) ? e.mtime : -1,
    readOnly: e.readOnly === true,
  };
}

function sameFacts(a, b) {
  return a !== undefined && a.file === b.file && a.size === b.size && a.mtime === b.mtime && a.readOnly === b.readOnly;
}

// A row rebuilt from its file after it was listed (a read that landed) keeps what the
// listing said of that file.
export function presetRowReread(old, fresh) {
  const facts = listedFacts.get(old);
  if (facts) listedFacts.set(fresh, facts);
}

// The row a listed entry stands for.
function rowOf(e, previous) {
  const facts = factsOf(e);
  const old = previous.get(e.id);
  // Unchanged on disk: the row already made is kept, unless it was only listed and the
  // listing now carries the whole patch.
  if (old && old.unsynced !== true && sameFacts(listedFacts.get(old), facts) && !(old.stub === true && e.stub !== true)) {
    return old;
  }
  const migrated = presetMigrate(e);
  if (migrated === null) return null;
  const row = presetRowFromFile(migrated, { readOnly: facts.readOnly, stub: e.stub === true, file: facts.file });
  listedFacts.set(row, facts);
  return row;
}

// The rows of a complete listing: {rows, listed, refused, fromListing}.
function listedRows(entries) {
  const previous = new Map(presetStore.map((r) => [r.id, r]));
  const rows = [];
  const fromListing = new Set();
  const seen = new Set();
  const listed = new Set();
  let refused = 0;
  for (const e of entries) {
    if (!isPlainObject(e) || typeof e.id !== 'string' || typeof e.name !== 'string') continue;
    listed.add(e.id);
    if (seen.has(e.id) || storeState.pendingDeletes.has(e.id)) continue;
    const mine = storeState.pendingWrites.get(e.id) ?? (previous.get(e.id)?.unsynced === true ? previous.get(e.id) : null);
    const row = mine ?? rowOf(e, previous);
    if (row === null) {
      refused += 1;
      continue;
    }
    seen.add(e.id);
    rows.push(row);
    if (!mine) fromListing.add(row);
  }
  for (const [id, entry] of storeState.pendingWrites) {
    if (!seen.has(id)) {
      seen.add(id);
      rows.push(entry);
    }
  }
  for (const r of previous.values()) {
    if (r.unsynced === true && !seen.has(r.id) && !storeState.pendingDeletes.has(r.id)) {
      seen.add(r.id);
      rows.push(r);
    }
  }
  return {
    rows, listed, refused, fromListing,
  };
}

// The fallback's library: the folder's rows read-only, then the page's own stored patches
// the folder does not list; the maps the folder's overlaid by the page's own.
function withBrowserStorage(listing, found) {
  const {
    entries, raws, shadowed, refused,
  } = readBrowserEntries();
  for (const row of found.fromListing) row.readOnly = true;
  const own = [];
  const shadow = shadowed.slice();
  entries.forEach((e, i) => {
    if (found.listed.has(e.id)) shadow.push(raws[i]);
    else own.push(presetRowFromFile(e));
  });
  const stars = presetValidStars(listing.favorites);
  for (const [id, color] of presetValidStars(storedJson(PRESET_FAV_KEY))) stars.set(id, color);
  for (const e of entries) {
    const star = storedStar(e, presetFavColorOk);
    if (star !== undefined) stars.set(e.id, star);
  }
  const answers = presetValidAnswers(listing.acknowledged);
  for (const [id, hash] of presetValidAnswers(storedJson(PRESET_ACK_KEY))) answers.set(id, hash);
  const flags = presetValidBankFlags(listing.banks);
  for (const [name, flag] of presetValidBankFlags(storedJson(PRESET_BANKS_KEY))) flags.set(name, flag);
  return {
    rows: [...found.rows, ...own],
    shadowed: shadow,
    refused: found.refused + refused,
    maps: { favorites: mapAsObject(stars), acknowledged: mapAsObject(answers), banks: mapAsObject(flags) },
  };
}

function refusedFilesOf(list) {
  const out = [];
  const files = new Set();
  for (const f of list) {
    if (!isPlainObject(f)) continue;
    const file = typeof f.file === 'string' ? f.file : String(f.file ?? '');
    if (files.has(file)) continue;
    files.add(file);
    out.push({ file, reason: typeof f.reason === 'string' ? f.reason : String(f.reason ?? '') });
  }
  return out;
}

// What the list draws from: the rows' identity, provenance and facts on disk, the stars, the
// answers, the bank flags and the refused files.
function fingerprint() {
  const rows = presetStore.map((r) => {
    const facts = listedFacts.get(r);
    return [r.id, r.name, r.file, r.readOnly === true, r.stub === true, r.unsynced === true,
      r.basedOn ? [r.basedOn.id, r.basedOn.name, r.basedOn.hash] : null, facts ? [facts.size, facts.mtime] : null];
  });
  return JSON.stringify([rows, [...favOverlay], [...acknowledged], [...bankFlags], storeState.patchStoreRefusedFiles,
    storeState.libraryError]);
}

function adopt(listing) {
  const found = listedRows(listing.entries);
  let library;
  if (storeState.patchStoreFallback) {
    library = withBrowserStorage(listing, found);
  } else {
    // The folder's maps with the stars writes still on their way applied over them, in
    // order: a listing the folder made before a change landed does not take it back.
    // Changes whose write failed are not: the list shows what the folder holds.
    library = {
      rows: found.rows,
      shadowed: [],
      refused: found.refused,
      maps: withLibraryChanges(
        { favorites: listing.favorites, acknowledged: listing.acknowledged, banks: listing.banks },
        storeState.postedChanges.flat(),
      ),
    };
    storeState.unkeptChanges = [];
  }
  storeState.presetStoreShadowed = library.shadowed;
  replacePresetUserRefused(library.refused);
  presetStore.length = 0;
  for (const row of library.rows) presetStore.push(row);
  presetAdoptStoredMaps(library.maps);
  presetMirrorStars();
  if (!storeState.patchStoreFallback) storeState.sentMaps = libraryMaps();
  storeState.libraryError = typeof listing.libraryError === 'string' ? listing.libraryError : '';
  if (isFiniteNumber(listing.factoryExported)) storeState.factoryExportedVersion = listing.factoryExported;
  storeState.patchStoreRefusedFiles = refusedFilesOf(listing.refused);
  storeState.patchListedGeneration = listing.generation;
  storeState.listedIds = found.listed;

  reresolveLoadedPatch();
  for (const row of presetStore) {
    if (row.stub === true && row.readRequested !== true) row.readRequested = fileStore.read(row.id) === true;
  }
  const print = fingerprint();
  if (print !== storeState.patchListFingerprint) {
    storeState.patchListFingerprint = print;
    redrawPresetBrowser();
  }
  refreshPatchChip();
  presetMigrateFromBrowserStore();
  presetExportFactoryIfStale();
  presetBackfillAutoTags();
}

// A chunk count or index the answer leaves out reads as that of a listing in one chunk.
function wholeOr(v, fallback) {
  return v === undefined ? fallback : v;
}

// One "patchesListed" chunk. The listing is adopted once every chunk of its generation has
// arrived; a chunk of another generation starts over (an unfinished older listing is
// discarded), a chunk older than the one being gathered is ignored, and chunk numbers that
// are not sane whole numbers, or that disagree within a generation, never adopt a partial
// listing; a chunk without a list of entries is no part of a listing. True when this chunk
// completed a listing that was adopted.
export function presetAdoptFileList(m) {
  if (!isPlainObject(m) || !Array.isArray(m.entries)) return false;
  const generation = isFiniteNumber(m.generation) ? m.generation : 0;
  const chunks = wholeOr(m.chunks, 1);
  const chunk = wholeOr(m.chunk, 0);
  if (!Number.isSafeInteger(chunks) || !Number.isSafeInteger(chunk) || chunks < 1 || chunk < 0 || chunk >= chunks) {
    return false;
  }
  let partial = storeState.patchListPartial;
  if (partial && generation < partial.generation) return false;
  if (!partial || partial.generation !== generation) {
    partial = {
      generation, chunks, seen: new Set(), broken: false, entries: [], refused: [],
      favorites: undefined, acknowledged: undefined, banks: undefined, factoryExported: undefined, libraryError: '',
    };
    storeState.patchListPartial = partial;
  }
  if (partial.seen.has(chunk)) return false;
  partial.seen.add(chunk);
  if (partial.chunks !== chunks) partial.broken = true;
  for (const e of m.entries) partial.entries.push(e);
  if (Array.isArray(m.refused)) for (const f of m.refused) partial.refused.push(f);
  for (const key of ['favorites', 'acknowledged', 'banks']) if (isPlainObject(m[key])) partial[key] = m[key];
  if (isFiniteNumber(m.factoryExported)) partial.factoryExported = m.factoryExported;
  if (typeof m.libraryError === 'string') partial.libraryError = m.libraryError;
  if (partial.seen.size < partial.chunks) return false;

  storeState.patchListPartial = null;
  if (partial.broken) return false;
  if (storeState.patchListRequests > 0) {
    storeState.patchListRequests -= 1;
    noteAnswered();
  }
  // A listing pushed while the page keeps its patches in its own storage by choice has
  // nothing to say to it.
  if (patchStore !== fileStore && !storeState.patchStoreFallback) return false;
  adopt(partial);
  return true;
}
