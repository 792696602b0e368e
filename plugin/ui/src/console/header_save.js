// The header's SAVE and SAVE AS. SAVE writes the sound over the patch the player is on in
// one gesture: the player's own patch, or in Sound Designer Mode the Factory patch's file.
// With Ask Before Overwrite on, the first press only asks (the button reads OVERWRITE? for
// 4 s) and a second press while it asks saves; the question is about ONE patch, and every
// other way out (the timer, Escape, a click elsewhere, switching the preference, SAVE AS,
// another patch on screen, another page) takes it down without writing. With nothing to
// write over, SAVE acts as SAVE AS, which never writes by itself: it opens the browser's
// name editor so the save ends with a name the player typed. There is no keyboard shortcut
// for saving: a web view that took the host's save shortcut would save a patch instead of
// the host's project.

import { callStep } from '../util/hinge.js';
import { defsById } from '../registry/page_state.js';
import { askBeforeOverwriteState } from '../shell/machine_prefs.js';
import { refreshPatchChip } from '../library/patch_chip.js';
import { presetSave } from '../library/preset_save.js';
import { presetKeptTagsOf } from '../library/patch_texts.js';
import { presetSay } from '../library/save_line.js';
import {
  presetFactoryTarget, presetSaveFactoryTarget, presetWritableTarget,
} from '../library/save_targets.js';
import { HEADER_SAVE_CONFIRM_WORD } from './patch_cluster_model.js';

export const HEADER_SAVE_CONFIRM_MS = 4000;
export const HEADER_JUST_SAVED_MS = 1200;

let headerSaveConfirmMs = HEADER_SAVE_CONFIRM_MS;
let headerSaveArmedId = null;
let confirmTimer = null;
let justSaved = false;
let justSavedTimer = null;

// What SAVE would write over: {kind: "writable" | "factory", row}, or null.
export function headerSaveTarget() {
  const row = presetWritableTarget();
  if (row) return { kind: 'writable', row };
  const shipped = presetFactoryTarget();
  return shipped ? { kind: 'factory', row: shipped } : null;
}

export function headerSaveConfirmWord() {
  return HEADER_SAVE_CONFIRM_WORD;
}

// A positive finite number replaces the question's time; anything else only reads it.
export function setHeaderSaveConfirmMs(ms) {
  if (typeof ms === 'number' && Number.isFinite(ms) && ms > 0) headerSaveConfirmMs = ms;
  return headerSaveConfirmMs;
}

export function headerSaveConfirmState() {
  return {
    armed: headerSaveArmedId !== null, id: headerSaveArmedId, word: HEADER_SAVE_CONFIRM_WORD, ms: headerSaveConfirmMs,
  };
}

// True while the button carries its just-saved mark.
export function headerJustSaved() {
  return justSaved;
}

function stopConfirmTimer() {
  if (confirmTimer !== null) clearTimeout(confirmTimer);
  confirmTimer = null;
}

function armHeaderSave(id) {
  stopConfirmTimer();
  headerSaveArmedId = id;
  // The question runs out by itself; running out cancels, it never saves.
  confirmTimer = setTimeout(() => {
    confirmTimer = null;
    disarmHeaderSave();
  }, headerSaveConfirmMs);
  refreshPatchChip();
}

// Takes the question down without writing; true when one was up.
export function disarmHeaderSave() {
  if (headerSaveArmedId === null) return false;
  stopConfirmTimer();
  headerSaveArmedId = null;
  refreshPatchChip();
  return true;
}

function markJustSaved() {
  if (justSavedTimer !== null) clearTimeout(justSavedTimer);
  justSaved = true;
  justSavedTimer = setTimeout(() => {
    justSavedTimer = null;
    justSaved = false;
    callStep('refreshPatchChip', 'cluster');
  }, HEADER_JUST_SAVED_MS);
  callStep('refreshPatchChip', 'cluster');
}

// Back to a page that has asked nothing (a test).
export function resetHeaderSave() {
  stopConfirmTimer();
  if (justSavedTimer !== null) clearTimeout(justSavedTimer);
  justSavedTimer = null;
  justSaved = false;
  headerSaveArmedId = null;
  headerSaveConfirmMs = HEADER_SAVE_CONFIRM_MS;
}

function browserOpen() {
  return callStep('presetBrowser', 'presetBrowserState')?.open === true;
}

function openBrowser() {
  if (!browserOpen()) callStep('presetBrowser', 'setPresetBrowser', true);
}

// SAVE AS: opens the browser and the loaded patch's name editor for a copy, with the name
// selected so the first keystroke replaces it and the original is left alone. Null.
export function patchSaveAsFromHeader() {
  if (defsById.size === 0) return null;
  disarmHeaderSave();
  openBrowser();
  callStep('presetBrowser', 'openInlineEdit', 'name', { saveAs: true, select: true });
  return null;
}

// SAVE: the saved entry, or null (it asked, opened the name editor, or was refused).
export function patchSaveFromHeader() {
  if (defsById.size === 0) return null;
  const target = headerSaveTarget();
  if (!target) return patchSaveAsFromHeader();
  if (askBeforeOverwriteState() && headerSaveArmedId !== target.row.id) {
    armHeaderSave(target.row.id);
    return null;
  }
  // Down before writing, so the repaint the save causes draws the button at rest.
  disarmHeaderSave();
  let entry = null;
  if (target.kind === 'factory') {
    const result = presetSaveFactoryTarget(target.row);
    if (!result.ok) {
      openBrowser();
      presetSay(result.error, 'error');
      return null;
    }
    entry = result.entry;
  } else {
    const { row } = target;
    entry = presetSave({
      id: row.id, name: row.name, author: row.author, tags: presetKeptTagsOf(row),
    });
  }
  if (entry) markJustSaved();
  return entry;
}
