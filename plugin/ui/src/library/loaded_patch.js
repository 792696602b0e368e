// Which patch is loaded, and whether the instrument still holds exactly that sound.
//
// "Edited" is never a flag an editing gesture sets: it is the answer of comparing the live
// state with the snapshot taken when the patch was loaded, so every writer (a knob, a cable,
// undo, host automation, a restored state) is covered and a knob turned away and back
// reads unedited again. The comparison runs once per burst of writes, 180 ms after the first.
//
// The loaded name and id travel into the host's saved state ("notePatch") and come back in
// the ready payload and the "patchIdentity" push, so a reopened project names its patch.

import { isPlainObject } from '../util/plain.js';
import { defsById, loadedPatch } from '../registry/page_state.js';
import { postToEngine } from '../bridge/transport.js';
import { presetCapture } from './patch_apply.js';
import {
  patchSnapshotsAgree, presetExpansionOf, presetRowMatching,
} from './patch_compare.js';
import { presetRowById } from './rows.js';
import { presetFirstNamed, presetUserMatch } from './name_match.js';
import { refreshPatchChip } from './patch_chip.js';

export const PATCH_UNNAMED = 'Unsaved';
export const PATCH_EDIT_SETTLE_MS = 180;

// The record as a page starts with it.
const NOTHING_LOADED = Object.freeze({ ...loadedPatch });

let compareTimer = null;
// The identity the host holds, as far as the page knows: the last one sent or received.
let hostHolds = null;

function cancelCompare() {
  if (compareTimer !== null) clearTimeout(compareTimer);
  compareTimer = null;
}

// Back to a page that has loaded nothing (a fresh page, a test).
export function resetLoadedPatch() {
  cancelCompare();
  hostHolds = null;
  Object.assign(loadedPatch, NOTHING_LOADED);
}

// The one answer to "what is loaded" that every display reads.
export function patchChipState() {
  return {
    name: loadedPatch.loadedPatchName,
    id: loadedPatch.loadedPatchId,
    edited: loadedPatch.patchEdited,
    identified: loadedPatch.loadedPatchName !== null,
  };
}

// Makes a named patch the loaded one, unedited, with `snapshot` (or a fresh capture) as the
// baseline. An id never outlives its name: "Unsaved" has none.
export function notePatchLoaded(name, snapshot, meta) {
  const named = typeof name === 'string' && name.trim() !== '' ? name : PATCH_UNNAMED;
  loadedPatch.loadedPatchName = named;
  loadedPatch.loadedPatchId = named !== PATCH_UNNAMED && isPlainObject(meta) && typeof meta.id === 'string'
    ? meta.id : '';
  loadedPatch.loadedPatchUnresolved = false;
  loadedPatch.loadedPatchBaseline = isPlainObject(snapshot) ? snapshot : presetCapture();
  loadedPatch.patchEdited = false;
  cancelCompare();
  refreshPatchChip();
}

// Names the live sound by comparing it with every row (not a stub), in library order: the
// first match becomes the loaded patch, none makes "Unsaved" loaded. Before the registry
// nothing is named: a name invented from no evidence would be written into the host's state.
export function identifyLoadedPatch() {
  if (defsById.size === 0) return null;
  const live = presetCapture();
  const row = presetRowMatching(live);
  notePatchLoaded(row ? row.name : PATCH_UNNAMED, live, row ? { id: row.id } : {});
  return loadedPatch.loadedPatchName;
}

// An identity from outside ({id, name, edited}); a field of the wrong type reads as empty.
export function identityFrom(p) {
  const o = isPlainObject(p) ? p : {};
  return {
    id: typeof o.id === 'string' ? o.id : '',
    name: typeof o.name === 'string' ? o.name : '',
    edited: o.edited === true,
  };
}

// The row an identity names: by id; else the player's writable row answering to the name;
// else the first row with exactly that name. `withStubs` false passes over unread rows.
function rowNamedBy(id, name, withStubs) {
  const byId = id !== '' ? presetRowById(id) : null;
  if (byId && (withStubs || byId.stub !== true)) return byId;
  const mine = presetUserMatch(name);
  if (mine && (withStubs || mine.stub !== true)) return mine;
  return presetFirstNamed(name, withStubs);
}

// Adopts the identity the host kept (the ready payload's "patch", the "patchIdentity"
// push). False when it names nothing (the caller then identifies by comparison). A row that
// answers becomes the loaded patch with its own expansion as baseline, edited or not by
// comparison (the host's flag is only advisory); otherwise the name and id stay loaded,
// unresolved, with the host's flag, until a listing has the row.
export function adoptPatchIdentity(p) {
  const { id, name: given, edited } = identityFrom(p);
  const name = given.trim();
  if (name === '' || defsById.size === 0) return false;
  loadedPatch.patchIdentitySuppress = true;
  try {
    const row = rowNamedBy(id, name, false);
    if (row) {
      notePatchLoaded(row.name, presetExpansionOf(row), { id: row.id });
      loadedPatch.patchEdited = !patchSnapshotsAgree(presetCapture(), loadedPatch.loadedPatchBaseline);
    } else {
      notePatchLoaded(name, presetCapture(), { id });
      loadedPatch.loadedPatchUnresolved = true;
      loadedPatch.patchEdited = edited;
    }
  } finally {
    loadedPatch.patchIdentitySuppress = false;
  }
  refreshPatchChip();
  return true;
}

// The host's own identity, arriving in the ready payload or a push: noted as what the host
// holds (so an identity the page merely adopts is never sent back), then adopted, or the
// live sound identified when it names nothing.
export function adoptHostIdentity(p) {
  hostHolds = identityFrom(p);
  if (!adoptPatchIdentity(p)) identifyLoadedPatch();
}

// A listing arrived: an identity no row answered to is adopted again, and an unedited
// "Unsaved" sound is looked for again among the new rows.
export function reresolveLoadedPatch() {
  if (defsById.size === 0 || loadedPatch.loadedPatchName === null) return;
  if (loadedPatch.loadedPatchUnresolved) {
    adoptPatchIdentity({ id: loadedPatch.loadedPatchId, name: loadedPatch.loadedPatchName, edited: loadedPatch.patchEdited });
  } else if (loadedPatch.loadedPatchName === PATCH_UNNAMED && !loadedPatch.patchEdited) {
    identifyLoadedPatch();
  }
}

// Sends the identity when it changed ("notePatch"), from every chip refresh. "Unsaved"
// goes as an empty name and id, so a reopened project identifies by comparison instead of
// showing the page's word for not knowing. True when sent.
export function postPatchIdentity() {
  if (defsById.size === 0 || loadedPatch.patchIdentitySuppress || loadedPatch.loadedPatchName === null) return false;
  const name = loadedPatch.loadedPatchName === PATCH_UNNAMED ? '' : loadedPatch.loadedPatchName;
  const id = name !== '' ? loadedPatch.loadedPatchId : '';
  const edited = loadedPatch.patchEdited === true;
  if (hostHolds && hostHolds.id === id && hostHolds.name === name && hostHolds.edited === edited) return false;
  hostHolds = { id, name, edited };
  postToEngine({
    type: 'notePatch', id, name, edited,
  });
  return true;
}

function compareWithBaseline() {
  compareTimer = null;
  if (!loadedPatch.loadedPatchBaseline) return;
  const live = presetCapture();
  const edited = !patchSnapshotsAgree(live, loadedPatch.loadedPatchBaseline);
  if (edited === loadedPatch.patchEdited) return;
  if (edited) {
    // The sound left the loaded patch: it may have arrived at another one (a host restoring
    // a different project into the open editor sends values and routes, no name).
    const row = presetRowMatching(live);
    if (row) {
      notePatchLoaded(row.name, live, { id: row.id });
      return;
    }
  }
  loadedPatch.patchEdited = edited;
  refreshPatchChip();
}

// The loaded patch as an undo step keeps it, or null before anything is loaded. The baseline
// is never changed in place (a load or an identification replaces it whole), so the step
// holds it as it is.
export function loadedIdentityForUndo() {
  if (loadedPatch.loadedPatchName === null) return null;
  return {
    name: loadedPatch.loadedPatchName,
    id: loadedPatch.loadedPatchId,
    baseline: loadedPatch.loadedPatchBaseline,
    unresolved: loadedPatch.loadedPatchUnresolved,
  };
}

// An undo or redo restored the sound of a moment when `identity` was loaded. Within one
// patch the usual comparison follows the writes. Across a load the header names the patch
// whose sound is playing: the patch loaded then, unedited when the sound still equals it
// (compared with its row as the library holds it now, else with the baseline it had), else
// the first library patch the sound equals, else the patch loaded then, edited.
export function restoreLoadedIdentity(identity) {
  if (!isPlainObject(identity) || typeof identity.name !== 'string' || loadedPatch.loadedPatchName === null) return;
  const id = typeof identity.id === 'string' ? identity.id : '';
  if (identity.name === loadedPatch.loadedPatchName && id === loadedPatch.loadedPatchId) return;
  const row = identity.name !== PATCH_UNNAMED ? rowNamedBy(id, identity.name, false) : null;
  cancelCompare();
  loadedPatch.loadedPatchName = row ? row.name : identity.name;
  // Without its row the id goes (the row was deleted since), unless the row was never
  // listed yet (an identity the host kept, still unresolved).
  loadedPatch.loadedPatchUnresolved = row ? false : identity.unresolved === true;
  loadedPatch.loadedPatchId = row ? row.id : (loadedPatch.loadedPatchUnresolved ? id : '');
  loadedPatch.loadedPatchBaseline = row ? presetExpansionOf(row)
    : (isPlainObject(identity.baseline) ? identity.baseline : presetCapture());
  // Compared as a write would be, now rather than a settling time later: the loaded patch
  // counts as unedited, so a sound that left it is looked for among the library's patches.
  loadedPatch.patchEdited = false;
  compareWithBaseline();
  refreshPatchChip();
}

// The hook every value write and route edit ends in: one comparison per burst of writes.
export function notePatchMaybeEdited() {
  if (!loadedPatch.loadedPatchBaseline || compareTimer !== null) return;
  compareTimer = setTimeout(compareWithBaseline, PATCH_EDIT_SETTLE_MS);
}

// Runs a comparison still waiting for its settling time now, so a question about edits made
// a moment ago sees them.
export function settleEditedNow() {
  if (compareTimer === null) return;
  clearTimeout(compareTimer);
  compareWithBaseline();
}

// The loaded row was deleted: the sound is still loaded and keeps its name, but no row
// holds it any more, so a later save makes a new patch.
export function notePatchDeleted(id) {
  if (loadedPatch.loadedPatchId === '' || loadedPatch.loadedPatchId !== id) return;
  loadedPatch.loadedPatchId = '';
  refreshPatchChip();
}

// The loaded row was renamed: the loaded name follows it.
export function notePatchRenamed(id, name) {
  if (loadedPatch.loadedPatchId === '' || loadedPatch.loadedPatchId !== id || loadedPatch.loadedPatchName === name) return;
  loadedPatch.loadedPatchName = name;
  refreshPatchChip();
}

// The registry's size, for the chip's tooltip.
export function noteRegistryCount(n) {
  loadedPatch.registryCount = Number.isInteger(n) && n > 0 ? n : 0;
  refreshPatchChip();
}

// The loaded patch as a library row, or null: the row with the loaded id, else the player's
// writable row answering to the name, else the first row with exactly that name.
export function presetLoadedEntry() {
  if (loadedPatch.loadedPatchName === null) identifyLoadedPatch();
  const name = loadedPatch.loadedPatchName;
  if (name === null || name === PATCH_UNNAMED) return null;
  return rowNamedBy(loadedPatch.loadedPatchId, name, true);
}
