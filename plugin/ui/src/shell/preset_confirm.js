// The switch that asks before switching away from an edited patch (a machine preference,
// "orvane-preset-confirm-switch": on only for exactly "1"). The loading of patches reads
// `presetConfirmState()` when the player picks another sound (once the switch is installed
// as the library's reader, so a change made while storage cannot be written still holds
// until the page reloads); the switch is shown twice, in the preset browser's foot and in
// the Settings dialog, and both boxes follow it.

import { presetConfirmReader } from '../library/confirm_switch.js';
import { PRESET_CONFIRM_KEY } from '../library/store_keys.js';
import { $ } from '../util/dom.js';
import { readStored, writeStored } from '../util/storage.js';
export const PRESET_CONFIRM_CHECKBOX_IDS = Object.freeze(['preset-confirm-switch', 'settings-confirm-leave']);

let presetConfirm = null;

// Reads the stored switch on first use.
export function presetConfirmState() {
  if (presetConfirm === null) presetConfirm = readStored(PRESET_CONFIRM_KEY) === '1';
  return presetConfirm;
}

// Stores the switch and ticks both boxes; returns the new state.
export function setPresetConfirm(on) {
  presetConfirm = Boolean(on);
  writeStored(PRESET_CONFIRM_KEY, presetConfirm ? '1' : '0');
  if (typeof document !== 'undefined') {
    for (const id of PRESET_CONFIRM_CHECKBOX_IDS) {
      const box = $(id);
      if (box && box.checked !== presetConfirm) box.checked = presetConfirm;
    }
  }
  return presetConfirm;
}

// Makes this switch the one the library's loads ask.
export function installPresetConfirm() {
  presetConfirmReader(presetConfirmState);
}
