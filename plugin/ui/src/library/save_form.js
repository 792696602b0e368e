// What the saving commands remember between two presses, and the save form's start: the
// text an overwrite warning was last raised for (a name, or a shipped row's id: a second
// press goes through only while that text is unchanged, so it confirms THAT name), the
// suggestion a refused name was answered with, the last save's outcome (the browser says it
// and brings the written row on screen), the name a save starts from, the copy whose
// category was only suggested, and the tags chosen before a copy exists. Nothing of a save
// survives closing the browser or loading another patch.

import { callStep } from '../util/hinge.js';
import { loadedPatch } from '../registry/page_state.js';
import { PATCH_UNNAMED } from './loaded_patch.js';
import { presetSay } from './save_line.js';
import { patchNameText, patchTagList } from './patch_texts.js';

const form = {
  warnedFor: null,
  suggestion: null,
  saved: null,
  seededName: '',
  categorySuggestedId: null,
  pendingTags: null,
};

// Back to a page that has saved nothing (a fresh page, a test).
export function resetSaveForm() {
  Object.assign(form, {
    warnedFor: null, suggestion: null, saved: null, seededName: '', categorySuggestedId: null, pendingTags: null,
  });
}

export function repaintSaveButton() {
  callStep('presetView', 'saveButton');
}

// The warning: the exact text it was raised for, or null.
export function presetSaveWarnedFor() {
  return form.warnedFor;
}

export function noteSaveWarning(text) {
  form.warnedFor = text;
  repaintSaveButton();
}

// The suggestion a shipped or read-only name was answered with, while it stands.
export function presetSaveSuggestion() {
  return form.suggestion;
}

export function noteSaveSuggestion(text) {
  form.suggestion = text;
}

// A save went through: no warning or suggestion stands any more, and its outcome is kept.
export function noteSaved(entry, replaced) {
  form.warnedFor = null;
  form.suggestion = null;
  form.saved = { id: entry.id, name: entry.name, replaced };
  form.seededName = entry.name;
}

// {id, name, replaced} of the last save, or null.
export function presetSavedState() {
  return form.saved ? { ...form.saved } : null;
}

// The name editor's text changed: a warning raised for another text goes down, and so does
// the report of a save under another name, so the next press is judged afresh.
export function presetSaveNameTyped(typed) {
  const text = patchNameText(typed);
  let changed = false;
  if (form.warnedFor !== null && text !== form.warnedFor) {
    form.warnedFor = null;
    form.suggestion = null;
    changed = true;
  }
  if (form.saved !== null && text !== form.saved.name) {
    const { id } = form.saved;
    form.saved = null;
    callStep('presetView', 'repaintRow', id);
    changed = true;
  }
  if (changed) {
    presetSay('');
    repaintSaveButton();
  }
}

// The name the browser's save starts from: the loaded name, never "Unsaved".
export function presetSeededNameValue() {
  return form.seededName;
}

// Closes an open editor without keeping, seeds the name from the chip and repaints the
// save button; run when the browser is built and after every load, so Save always acts on
// the patch named in front of the player.
export function seedPresetSaveFields() {
  callStep('presetBrowser', 'finishInlineEdit', false);
  const name = loadedPatch.loadedPatchName;
  form.seededName = typeof name === 'string' && name !== PATCH_UNNAMED ? name : '';
  repaintSaveButton();
}

// Drops the remembered warning and the last save's report, hides the save line and takes
// the just-saved mark off its row; run when the browser opens or closes and when another
// patch is loaded.
export function presetForgetSave() {
  const saved = form.saved;
  form.warnedFor = null;
  form.suggestion = null;
  form.saved = null;
  presetSay('');
  if (saved) callStep('presetView', 'repaintRow', saved.id);
  repaintSaveButton();
}

// The copy whose category was only suggested (until the player touches the category).
export function presetCategorySuggestedId() {
  return form.categorySuggestedId;
}

export function noteCategorySuggested(id) {
  form.categorySuggestedId = id;
}

// Tags chosen before a patch exists, for the next copy saved: null clears; a text is split
// at commas; each tag is cleaned, and empties dropped.
export function presetSetPendingTags(tags) {
  form.pendingTags = tags === null || tags === undefined ? null : patchTagList(tags);
  return presetPendingTagsValue();
}

export function presetPendingTagsValue() {
  return form.pendingTags ? form.pendingTags.slice() : null;
}
