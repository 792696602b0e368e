// Sound Designer Mode: a preference of the machine for whoever prepares a release. It adds
// the controls that file patches into Factory, flag a named bank to ship and show where each
// shipped patch stands; it changes nothing about how any patch sounds, saves or loads. Kept
// in local storage under "orvane.soundDesigner": on only for exactly "1", off by default and
// when storage cannot be read. Read once, on first use.

import { runHinge } from '../util/hinge.js';
import { readStored, writeStored } from '../util/storage.js';
import { redrawPresetBrowser } from './browser_seam.js';

export const SOUND_DESIGNER_KEY = 'orvane.soundDesigner';
export const SOUND_DESIGNER_CHECKBOX_ID = 'settings-sound-designer';

let soundDesigner = null;

// Reads the stored preference (again).
export function loadSoundDesigner() {
  soundDesigner = readStored(SOUND_DESIGNER_KEY) === '1';
  return soundDesigner;
}

export function soundDesignerState() {
  return soundDesigner ?? loadSoundDesigner();
}

// Switches the mode, ticks the Settings checkbox when the page has one, stores "1" or "0"
// unless `persist` is false, redraws the open browser and runs "preferenceChanged" with the
// key. Returns the new state.
export function setSoundDesigner(on, persist = true) {
  soundDesigner = Boolean(on);
  const box = typeof document === 'undefined' ? null : document.getElementById(SOUND_DESIGNER_CHECKBOX_ID);
  if (box && box.checked !== soundDesigner) box.checked = soundDesigner;
  if (persist) writeStored(SOUND_DESIGNER_KEY, soundDesigner ? '1' : '0');
  redrawPresetBrowser();
  runHinge('preferenceChanged', SOUND_DESIGNER_KEY);
  return soundDesigner;
}
