// Whether a load asks before it discards edits to the loaded patch ("Ask before leaving an
// edited patch", off unless the stored text is exactly "1"). The Settings dialog owns the
// switch and its writer; the library only reads it, through this one reader, which a
// holder of the switch may replace (presetConfirmReader) so that a state kept in memory
// when storage cannot be written is honoured too.

import { readStored } from '../util/storage.js';
import { PRESET_CONFIRM_KEY } from './store_keys.js';

function storedSwitch() {
  return readStored(PRESET_CONFIRM_KEY) === '1';
}

let reader = storedSwitch;

export function presetConfirmSwitchOn() {
  return reader() === true;
}

// Replaces the reader; anything but a function restores the stored switch.
export function presetConfirmReader(fn) {
  reader = typeof fn === 'function' ? fn : storedSwitch;
}
