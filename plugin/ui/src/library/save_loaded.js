// The preset browser's pinned save button: its words say what a press will do, and a press
// writes the sound that plays. On the player's own patch it saves over that patch (after a
// warning when Ask Before Overwrite is on); on a Factory patch in Sound Designer Mode it
// saves into the file the release reads; anywhere else it saves a copy, answering a name
// that cannot be used with a free one. A warning is remembered as the exact text it was
// raised for, so the confirming press confirms THAT name.
//
// A confirmed warning about another of the player's patches overwrites that patch, as the
// warning says it will; it never quietly saves a copy under a free name instead.

import { callStep } from '../util/hinge.js';
import { defsById, loadedPatch } from '../registry/page_state.js';
import { askBeforeOverwriteState, defaultAuthorName } from '../shell/machine_prefs.js';
import { identifyLoadedPatch, presetLoadedEntry } from './loaded_patch.js';
import { nameKey, presetUserMatch } from './name_match.js';
import { patchAuthorText, patchNameText, presetKeptTagsOf } from './patch_texts.js';
import { presetSaveIntent, saveIntentMessage } from './save_intent.js';
import { presetSave } from './preset_save.js';
import { presetSaveAsCopy } from './save_copy.js';
import { presetEditTarget, presetFactoryTarget, presetSaveFactoryTarget } from './save_targets.js';
import { presetSay } from './save_line.js';
import { quoted } from './store_state.js';
import {
  noteSaveSuggestion, noteSaveWarning, presetSaveSuggestion, presetSaveWarnedFor, presetSeededNameValue,
} from './save_form.js';
import { RELABEL_NO_NAME } from './relabel.js';

export const SAVE_PATCH_LABEL = 'Save patch';
export const REPLACE_SOUND_LABEL = 'Replace sound';
export const SAVE_FACTORY_LABEL = 'Save factory patch';
export const REPLACE_FACTORY_LABEL = 'Replace factory sound';
export const SAVE_AS_MINE_LABEL = 'Save as my patch';

// The pinned button's {label, title}: what a press will do now.
export function presetSaveButtonWords() {
  const warned = presetSaveWarnedFor();
  const target = presetEditTarget();
  if (target) {
    return {
      label: warned !== null && nameKey(warned) === nameKey(target.name) ? REPLACE_SOUND_LABEL : SAVE_PATCH_LABEL,
      title: `Write the sound you hear into ${quoted(target.name)}`,
    };
  }
  const factory = presetFactoryTarget();
  if (factory) {
    return {
      label: warned === factory.id ? REPLACE_FACTORY_LABEL : SAVE_FACTORY_LABEL,
      title: `Write the sound you hear into the Factory patch ${quoted(factory.name)} for the next release`,
    };
  }
  return { label: SAVE_AS_MINE_LABEL, title: 'Save what you hear as a patch of your own, then name it' };
}

// The open name editor as the browser reports it ({text, saveAs}), or null.
function nameEditor() {
  const open = callStep('presetBrowser', 'inlineEditState');
  if (open === null || typeof open !== 'object' || open.field !== 'name') return null;
  return { text: typeof open.text === 'string' ? open.text : '', saveAs: open.saveAs === true };
}

function asks() {
  return askBeforeOverwriteState() === true;
}

// Saves the live sound over `row` under `name` (its own labels kept, the author falling back
// to the Default Author preference) and says so.
function saveOver(row, name) {
  const entry = presetSave({
    id: row.id, name, author: patchAuthorText(row.author) || defaultAuthorName(), tags: presetKeptTagsOf(row),
  });
  if (!entry) return null;
  presetSay(`Updated ${quoted(entry.name)} — the saved patch now holds what you have.`, 'updated');
  return entry;
}

function saveFactory(shipped) {
  if (asks() && presetSaveWarnedFor() !== shipped.id) {
    noteSaveWarning(shipped.id);
    presetSay(`Saving will replace ${quoted(shipped.name)} for the next release. Press Replace factory sound to confirm.`, 'overwrite');
    return null;
  }
  const result = presetSaveFactoryTarget(shipped);
  if (!result.ok) {
    presetSay(result.error, 'error');
    return null;
  }
  presetSay(`Saved ${quoted(shipped.name)} to the Factory patch folder for the next release.`, 'updated');
  return result.entry;
}

// Says what the intent needs before saving, naming the button as it reads now (after the
// warning it may read otherwise).
function sayIntent(intent) {
  presetSay(saveIntentMessage(intent, presetSaveButtonWords().label), intent.kind);
}

// A name other than the writable target's own: judged as a typed name.
function saveUnder(wanted, editorText) {
  const intent = presetSaveIntent(wanted);
  if (intent.kind === 'factory' || intent.kind === 'readonly') {
    const remembered = presetSaveSuggestion();
    if (remembered !== null) return presetSaveAsCopy(editorText || remembered);
    // Remembered as a warning for the offered name too, so typing another text takes the
    // message down and the next press judges that text afresh.
    noteSaveWarning(intent.suggestion);
    noteSaveSuggestion(intent.suggestion);
    sayIntent(intent);
    callStep('presetBrowser', 'openInlineEdit', 'name', { saveAs: true, text: intent.suggestion });
    return null;
  }
  if (intent.kind === 'overwrite' || intent.kind === 'overwrite-other') {
    if (asks() && presetSaveWarnedFor() !== intent.name) {
      noteSaveWarning(intent.name);
      sayIntent(intent);
      return null;
    }
    return saveOver(presetUserMatch(intent.name), intent.name);
  }
  return presetSaveAsCopy(wanted);
}

// The writable target under its own name.
function saveOverTarget(target, wanted) {
  if (asks() && presetSaveWarnedFor() !== wanted) {
    const intent = presetSaveIntent(wanted);
    noteSaveWarning(wanted);
    const button = presetSaveButtonWords().label;
    const message = intent.kind === 'overwrite' || intent.kind === 'overwrite-other' ? saveIntentMessage(intent, button)
      : `Saving replaces the sound stored in ${quoted(target.name)} with what you hear now. Press ${quoted(button)} to do it.`;
    presetSay(message, 'overwrite');
    return null;
  }
  return saveOver(target, wanted);
}

// A press of the pinned button: the saved entry, or null (warned, asked for a name, refused,
// or nothing to save under).
export function presetSaveLoadedSound() {
  if (defsById.size === 0) return null;
  if (loadedPatch.loadedPatchName === null) identifyLoadedPatch();
  const editor = nameEditor();
  const target = presetEditTarget();
  if (editor) {
    if (editor.saveAs || !target) {
      const typed = patchNameText(editor.text);
      if (typed === '') {
        presetSay(RELABEL_NO_NAME, 'error');
        return null;
      }
      // A copy of the loaded patch under its own name takes the next free name; a typed
      // name is judged like any other: a shipped or read-only one is answered with a free
      // name, another of the player's patches is overwritten after its warning.
      if (presetSaveIntent(typed).kind === 'overwrite') return presetSaveAsCopy(typed);
      return saveUnder(typed, typed);
    }
    // A rename in progress is kept first; a refused one stops the save.
    if (callStep('presetBrowser', 'finishInlineEdit', true) === false) return null;
  }
  const factory = target ? null : presetFactoryTarget();
  if (factory) return saveFactory(factory);
  const editorText = editor ? patchNameText(editor.text) : '';
  const wanted = editorText || (presetLoadedEntry()?.name ?? '') || presetSeededNameValue();
  const name = patchNameText(wanted);
  if (name === '') return null;
  const kept = presetEditTarget();
  if (!kept || nameKey(name) !== nameKey(kept.name)) return saveUnder(name, editorText);
  return saveOverTarget(kept, name);
}
