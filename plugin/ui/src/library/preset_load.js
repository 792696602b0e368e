// Loading a patch: expand the row over the registry's defaults, apply it, and make it the
// loaded patch with a baseline captured after applying (values are clamped on the way in,
// so a patch holding an out-of-range number does not read as edited against itself). A
// row only listed so far waits for its file. The paths that are a player choosing another
// sound (a row, the arrows, Initialize) go through the discard question when the player
// wants one; a load itself never asks.

import { callStep, runHinge } from '../util/hinge.js';
import { loadedPatch } from '../registry/page_state.js';
import { presetApply, presetCapture } from './patch_apply.js';
import { presetExpansionOf } from './patch_compare.js';
import { notePatchLoaded, settleEditedNow } from './loaded_patch.js';
import { presetRowById } from './rows.js';
import { presetQuery } from './query.js';
import { fileStore } from './file_store.js';
import { quoted, storeState } from './store_state.js';
import { presetSay } from './save_line.js';
import { presetConfirmSwitchOn } from './confirm_switch.js';
import { presetOfferFor, presetOfferTake } from './factory_offer.js';

export const DISCARD_LABEL = 'Discard and load';
export const KEEP_EDITING_LABEL = 'Keep editing';
export const LEGACY_WARNING_PREFIX = 'Some legacy settings could not be carried over: ';

// The id waiting for the discard question's answer, or null.
let presetPendingLoad = null;

function reportCopy(report) {
  return {
    ...report,
    unknownIds: report.unknownIds.slice(),
    unknownLabels: report.unknownLabels.slice(),
    migrationWarnings: report.migrationWarnings.slice(),
  };
}

// Says what a load could not carry over: the migration's warnings in the save line, the
// ids and labels this build does not have on the page's console.
function sayWhatWasSkipped(row, report) {
  if (report.migrationWarnings.length > 0) {
    presetSay(LEGACY_WARNING_PREFIX + report.migrationWarnings.join('; '), 'error');
  }
  const skipped = [...report.unknownIds, ...report.unknownLabels];
  if (skipped.length > 0) {
    console.warn(`Orvane: ${quoted(row.name)} was saved against a different build -- ${report.unknownIds.length} `
      + `unknown parameter(s) and ${report.unknownLabels.length} unknown setting(s) were skipped: ${skipped.join(', ')}`);
  }
}

// Loads the row with this id: {row, report} (the expansion's report), or null for an unknown
// id or a row whose file is still to be read (the load then resumes when the read lands).
export function presetLoad(id) {
  const row = presetRowById(id);
  if (!row) return null;
  if (row.stub === true) {
    storeState.presetPendingReadLoad = row.id;
    if (row.readRequested !== true) row.readRequested = fileStore.read(row.id) === true;
    return null;
  }
  storeState.presetPendingReadLoad = null;
  const expansion = presetExpansionOf(row);
  presetApply(expansion);
  notePatchLoaded(row.name, presetCapture(), { id: row.id });
  // The save form starts from the new name; a save outcome or warning of the last patch goes.
  runHinge('presetLoaded', row);
  presetOfferFor(row);
  const report = reportCopy(expansion.report);
  sayWhatWasSkipped(row, report);
  return { row, report };
}

function repaintStrips() {
  callStep('presetView', 'strips');
}

// Whether loading `row` would discard edits the player asked to be warned about: the
// switch is on, the loaded patch is edited, and the row is another patch (by id when one
// is loaded, else by name).
function wouldDiscard(row) {
  if (!presetConfirmSwitchOn() || loadedPatch.loadedPatchName === null) return false;
  // A write less than a comparison's settling time ago counts.
  settleEditedNow();
  if (!loadedPatch.patchEdited) return false;
  if (loadedPatch.loadedPatchId !== '') return row.id !== loadedPatch.loadedPatchId;
  return row.name !== loadedPatch.loadedPatchName;
}

// A load a player chose: asks first when it would discard wanted edits (the browser opens
// to show the question, and null is returned); otherwise drops any question and loads.
export function presetLoadGuarded(id) {
  const row = presetRowById(id);
  if (row && wouldDiscard(row)) {
    presetPendingLoad = row.id;
    if (callStep('presetBrowser', 'presetBrowserState')?.open !== true) callStep('presetBrowser', 'setPresetBrowser', true);
    repaintStrips();
    return null;
  }
  if (presetPendingLoad !== null) {
    presetPendingLoad = null;
    repaintStrips();
  }
  return presetLoad(id);
}

export function presetPendingLoadState() {
  return presetPendingLoad;
}

// The discard question for the strip: {id, text, discardLabel, keepLabel}, or null.
export function presetDiscardQuestion() {
  if (presetPendingLoad === null) return null;
  const target = presetRowById(presetPendingLoad);
  const targetName = target ? target.name : presetPendingLoad;
  return {
    id: presetPendingLoad,
    text: `${quoted(loadedPatch.loadedPatchName)} has unsaved edits. Load ${quoted(targetName)} and discard them?`,
    discardLabel: DISCARD_LABEL,
    keepLabel: KEEP_EDITING_LABEL,
  };
}

// The answer: true loads the waiting patch (the load's result), false keeps editing (null).
export function presetConfirmAnswer(discard) {
  const id = presetPendingLoad;
  if (id === null) return null;
  presetPendingLoad = null;
  repaintStrips();
  return discard === true ? presetLoad(id) : null;
}

// Loads the next (+1) or previous (-1) row of the list as shown, wrapping at both ends,
// through the discard question. The current row is the loaded id's, else the first with the
// loaded name; with neither, Next starts before the first row and Previous at the first.
export function presetStep(delta) {
  const rows = presetQuery();
  const n = rows.length;
  if (n === 0 || !Number.isInteger(delta) || delta === 0) return null;
  let pos = -1;
  if (loadedPatch.loadedPatchId !== '') pos = rows.findIndex((r) => r.id === loadedPatch.loadedPatchId);
  if (pos < 0 && loadedPatch.loadedPatchName !== null) pos = rows.findIndex((r) => r.name === loadedPatch.loadedPatchName);
  if (pos < 0) pos = delta > 0 ? -1 : 0;
  return presetLoadGuarded(rows[(((pos + delta) % n) + n) % n].id);
}

// The answer to the factory-update offer: "factory" loads the shipped version, "keep"
// leaves the player's patch loaded; both are remembered for this factory version. True
// when an offer was answered.
export function presetOfferAnswer(which) {
  if (which !== 'factory' && which !== 'keep') return false;
  const offer = presetOfferTake();
  if (!offer) return false;
  if (which === 'factory') presetLoad(offer.factoryId);
  return true;
}
