// The host's answers to the store's messages, as the bridge hands them to the page. Each
// accepts only a plain object and reads a missing or mistyped field as a failure or a zero;
// none throws. Every answer but a listing chunk (and a folder status) answers one message.

import { isPlainObject } from '../util/plain.js';
import { callStep } from '../util/hinge.js';
import { writeStored } from '../util/storage.js';
import {
  factoryBankVersion, presetStore, presetUserRefused, replacePresetUserRefused,
} from './library_state.js';
import { presetMigrate } from './migrations.js';
import { presetMirrorStars } from './stars.js';
import { presetRowFromFile } from './stored_rows.js';
import { presetUserRow } from './rows.js';
import { patchStore, replacePatchStore } from './store_seam.js';
import { browserStore } from './browser_store.js';
import { fileStore } from './file_store.js';
import {
  countDown, errorText, noteAnswered, quoted, storeState,
} from './store_state.js';
import { presetAdoptFileList, presetRowReread } from './file_listing.js';
import { starsWriteRefused } from './library_changes.js';
import { presetLoad } from './preset_load.js';
import { presetBackfillAutoTags } from './backfill.js';
import { presetSay } from './save_line.js';
import { redrawPresetBrowser, refreshPresetRowsIfOpen } from './browser_seam.js';
import { PRESET_MIGRATED_KEY } from './store_keys.js';

function answer(m) {
  return isPlainObject(m) ? m : {};
}

function text(v) {
  if (typeof v === 'string') return v;
  return v === undefined || v === null ? '' : String(v);
}

// A count from the host: a whole number of at least 0, else 0.
function count(v) {
  return Number.isFinite(v) && v >= 0 ? Math.floor(v) : 0;
}

export function repaintStoreLine() {
  callStep('presetView', 'storeLine');
}

// Rows whose write failed hold the only copy of their sound; moving to the page's own
// storage keeps them there.
function carryUnsyncedInto(rows) {
  for (const row of rows) {
    if (presetStore.some((r) => r.id === row.id)) continue;
    row.unsynced = false;
    presetStore.unshift(row);
    browserStore.write(row);
  }
}

// "folderStatus": where the folder is and whether it can be written. A folder that cannot
// be written puts saves into the page's own storage (the fallback) and the next listing
// shows the folder's files read-only; a writable one ends the fallback.
export function adoptFolderStatus(m) {
  const o = answer(m);
  const folder = {
    path: text(o.path),
    exists: o.exists === true,
    writable: o.writable === true,
    source: o.source === 'browser' ? 'browser' : 'files',
    error: text(o.error),
  };
  storeState.patchStoreFolder = folder;
  const wanted = !folder.writable || folder.source === 'browser';
  if (wanted && patchStore === fileStore) {
    const unsynced = presetStore.filter((r) => r.unsynced === true);
    storeState.patchStoreFallback = true;
    replacePatchStore(browserStore);
    browserStore.load();
    carryUnsyncedInto(unsynced);
  } else if (!wanted && storeState.patchStoreFallback) {
    storeState.patchStoreFallback = false;
    replacePatchStore(fileStore);
  }
  redrawPresetBrowser();
  repaintStoreLine();
}

// "patchRead": a listed row's whole file. The row is rebuilt from it (keeping its place,
// its read-only mark and its file name), and a load waiting for it proceeds. A failed read
// lets the row be asked again; a patch from a newer build leaves the list, counted.
export function adoptPatchRead(m) {
  noteAnswered();
  const o = answer(m);
  const index = typeof o.id === 'string' ? presetStore.findIndex((r) => r.id === o.id) : -1;
  if (index < 0) return;
  const row = presetStore[index];
  const waiting = storeState.presetPendingReadLoad === row.id;
  // Saved over since it was listed: the page's own write is newer than the file as read.
  if (row.stub !== true && storeState.pendingWrites.has(row.id)) {
    row.readRequested = false;
    if (waiting) storeState.presetPendingReadLoad = null;
    return;
  }
  const migrated = o.ok === true && isPlainObject(o.patch) ? presetMigrate({ ...o.patch, id: row.id }) : undefined;
  if (migrated === undefined) {
    row.readRequested = false;
    if (waiting) storeState.presetPendingReadLoad = null;
    storeState.patchStoreError = `${quoted(row.name)} could not be read: ${errorText(o.error)}`;
    repaintStoreLine();
    return;
  }
  if (migrated === null) {
    replacePresetUserRefused(presetUserRefused + 1);
    presetStore.splice(index, 1);
    if (waiting) storeState.presetPendingReadLoad = null;
    redrawPresetBrowser();
    return;
  }
  const fresh = presetRowFromFile(migrated, { readOnly: row.readOnly === true, file: row.file });
  presetRowReread(row, fresh);
  presetStore[index] = fresh;
  presetMirrorStars();
  refreshPresetRowsIfOpen();
  if (waiting) {
    storeState.presetPendingReadLoad = null;
    presetLoad(fresh.id);
  }
  presetBackfillAutoTags();
}

// "patchWritten": the write is no longer in flight; a failed one marks its row unsynced
// (it stays in the list) and says so in the save line.
export function adoptPatchWritten(m) {
  noteAnswered();
  const o = answer(m);
  const ok = o.ok === true;
  const id = typeof o.id === 'string' ? o.id : '';
  storeState.patchStoreLastWrite = {
    ok, id, path: typeof o.path === 'string' ? o.path : null, error: typeof o.error === 'string' ? o.error : null,
  };
  const written = storeState.pendingWrites.get(id);
  if (!countDown(storeState.pendingWriteCounts, id)) storeState.pendingWrites.delete(id);
  const row = presetUserRow(id);
  if (row) {
    row.unsynced = !ok;
    callStep('presetView', 'repaintRow', id);
  }
  const name = row ? row.name : written?.name;
  if (!ok && typeof name === 'string') {
    presetSay(`${quoted(name)} could not be written to the patch folder: ${errorText(o.error)}. It stays in the list for this session only.`, 'error');
  }
}

// "patchDeleted": a refusal is said, and the list is asked for again so the folder's truth
// (the file still there) comes back.
export function adoptPatchDeleted(m) {
  noteAnswered();
  const o = answer(m);
  const id = typeof o.id === 'string' ? o.id : '';
  countDown(storeState.pendingDeletes, id);
  if (o.ok === true) return;
  storeState.patchStoreError = `The file for ${quoted(id)} could not be deleted: ${errorText(o.error)}`;
  repaintStoreLine();
  fileStore.requestList();
}

// "favoritesWritten". A write that landed is in the folder. The changes of one the host
// could not write are brought again by the next stars write (a listing shows the folder's
// truth first). One the host refused as it stands would be refused again with every later
// click, and take the clicks with it: it is said once and dropped, and the folder is listed
// again so the refused change leaves the list too.
export function adoptFavoritesWritten(m) {
  noteAnswered();
  const o = answer(m);
  const changes = storeState.postedChanges.shift() ?? [];
  if (o.ok === true) return;
  const refused = starsWriteRefused(o.error);
  if (!refused) {
    for (const { map, key } of changes) storeState.unkeptChanges.push({ map, key });
  }
  storeState.patchStoreError = `The stars could not be written: ${errorText(o.error)}`;
  repaintStoreLine();
  if (refused) fileStore.requestList();
}

// "patchesMigrated": the first-run move's report; only a move in which nothing failed, the
// folder's index of stars included ("error"), is recorded as done, so a partial move is
// tried again at the next start (the host skips what is already there).
export function adoptPatchesMigrated(m) {
  noteAnswered();
  const o = answer(m);
  const failed = Array.isArray(o.failed)
    ? o.failed.map((f) => ({ id: text(f?.id), name: text(f?.name), error: text(f?.error) })) : null;
  const error = text(o.error);
  const posted = storeState.presetMigrationReport;
  const written = count(o.written);
  storeState.presetMigrationReport = {
    written,
    skipped: count(o.skipped),
    failed: failed ?? [],
    error,
    refused: posted ? posted.refused : 0,
    posted: posted ? posted.posted : 0,
  };
  if (failed !== null && failed.length === 0 && error === '') {
    writeStored(PRESET_MIGRATED_KEY, JSON.stringify({ at: Date.now(), written }));
  }
  repaintStoreLine();
}

// "factoryExported": on success the folder's Factory copy is of this bank version.
export function adoptFactoryExported(m) {
  noteAnswered();
  const o = answer(m);
  storeState.factoryExportResult = {
    ok: o.ok === true, written: count(o.written), error: typeof o.error === 'string' ? o.error : null,
  };
  if (o.ok === true) storeState.factoryExportedVersion = factoryBankVersion;
  repaintStoreLine();
}

// "folderRevealed": sent only when the host could not show the folder (no file manager
// answered); said in the store line like the other store errors. It answers no message
// the page counts ("revealFolder" has no answer of its own).
export function adoptFolderRevealed(m) {
  const o = answer(m);
  if (o.ok === true) return;
  storeState.patchStoreError = `The patch folder could not be shown: ${errorText(o.error)}`;
  repaintStoreLine();
}

// The answer entry points, by the bridge method that delivers each.
export function presetStoreHostHandlers() {
  return {
    folderStatus: adoptFolderStatus,
    patchesListed: presetAdoptFileList,
    patchRead: adoptPatchRead,
    patchWritten: adoptPatchWritten,
    patchDeleted: adoptPatchDeleted,
    favoritesWritten: adoptFavoritesWritten,
    patchesMigrated: adoptPatchesMigrated,
    factoryExported: adoptFactoryExported,
    folderRevealed: adoptFolderRevealed,
  };
}
