// What saving under a typed name would do. One of the player's own writable patches
// answering to the name is overwritten (the loaded one, or another); a name only a shipped
// patch or a file this window cannot write carries is refused, and a free name is offered
// instead; any other name makes a new patch. A saved patch wins over a shipped one of the
// same name. The name is judged as a save would write it.

import { loadedPatch } from '../registry/page_state.js';
import { quoted } from './store_state.js';
import { PATCH_UNNAMED } from './loaded_patch.js';
import { nameKey, presetFirstAnswering, presetFreeName, presetUserMatch } from './name_match.js';
import { isShippedRow } from './rows.js';
import { patchNameText } from './patch_texts.js';

function intent(kind, name, suggestion = '') {
  return { kind, name, suggestion };
}

// Whether `name` is the loaded patch's (the chip's name, not "Unsaved").
export function isLoadedName(name) {
  const loaded = loadedPatch.loadedPatchName;
  return typeof loaded === 'string' && loaded !== PATCH_UNNAMED && nameKey(loaded) === nameKey(name);
}

// {kind, name, suggestion}: kind "none", "overwrite", "overwrite-other", "factory" or
// "readonly"; `suggestion` only where the name cannot be used at all.
export function presetSaveIntent(typed) {
  const name = patchNameText(typed);
  if (name === '') return intent('none', '');
  if (presetUserMatch(name)) {
    return isLoadedName(name)
      ? intent('overwrite', name)
      : intent('overwrite-other', name);
  }
  const first = presetFirstAnswering(name);
  if (first && isShippedRow(first)) {
    const suggestion = presetFreeName(name);
    return intent('factory', name, suggestion);
  }
  if (first && first.readOnly === true) {
    const suggestion = presetFreeName(name);
    return intent('readonly', name, suggestion);
  }
  return intent('none', name);
}

// What the save line says of an intent that needs a word before saving; `button` is what the
// save button reads while the line is up (the line names the button the player sees).
export function saveIntentMessage({ kind, name, suggestion }, button) {
  const overwrites = `Saving OVERWRITES it — press ${quoted(button)} to replace it, or change the name to keep both.`;
  const offered = `Your copy will be saved as ${quoted(suggestion)} — press ${quoted(button)} to keep that name, or type one of your own.`;
  switch (kind) {
    case 'overwrite': return `${quoted(name)} is the patch you have loaded. ${overwrites}`;
    case 'overwrite-other': return `${quoted(name)} is another patch you saved. ${overwrites}`;
    case 'factory': return `${quoted(name)} is a shipped patch and cannot be overwritten. ${offered}`;
    case 'readonly': return `${quoted(name)} is a patch file this window cannot write over. ${offered}`;
    default: return '';
  }
}
