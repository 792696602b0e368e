// What a save of the loaded sound can write over. The writable row: the player's own row
// with the loaded id, when a named patch is loaded and this window may write the row. The
// factory target: in Sound Designer Mode, the loaded shipped patch whose file the release
// step reads (the mode's own feature answers through the dispatch table "factorySave";
// without it there is none). The editable target: the writable row once it has been read,
// the only row whose labels the browser lets the player edit.

import { callStep } from '../util/hinge.js';
import { loadedPatch } from '../registry/page_state.js';
import { PATCH_UNNAMED, presetLoadedEntry } from './loaded_patch.js';
import { isShippedRow, presetWritableRow } from './rows.js';

export function presetWritableTarget() {
  const name = loadedPatch.loadedPatchName;
  if (name === null || name === PATCH_UNNAMED || loadedPatch.loadedPatchId === '') return null;
  return presetWritableRow(loadedPatch.loadedPatchId);
}

// The loaded shipped row a factory save can write for, or null.
export function presetFactoryTarget() {
  const row = callStep('factorySave', 'target');
  return row !== null && typeof row === 'object' && isShippedRow(row) ? row : null;
}

// Saves the live sound into the file that stands for `shipped`: {ok: true, entry} or
// {ok: false, error}.
export function presetSaveFactoryTarget(shipped) {
  const answer = callStep('factorySave', 'save', shipped);
  if (answer !== null && typeof answer === 'object' && answer.ok === true) return answer;
  const error = answer !== null && typeof answer === 'object' && typeof answer.error === 'string' ? answer.error : '';
  return { ok: false, error: error || 'The Factory patch could not be saved.' };
}

export function presetEditTarget() {
  const row = presetLoadedEntry();
  if (!row || isShippedRow(row) || row.readOnly === true || row.stub === true) return null;
  return row;
}

// The loaded row when it is a shipped patch (Init included), else null.
export function presetLoadedShipped() {
  const row = presetLoadedEntry();
  return row && isShippedRow(row) ? row : null;
}
