// Format 4 to 5: "volume" becomes a unity master fader over a fixed bus headroom. A format-4
// volume v was a gain before the engine's -14.0 dB bus headroom; the master that plays the
// same level is v / headroom. Both constants are frozen with format 5.

import { isFiniteNumber } from '../../util/plain.js';
import { clamp, copyValues, nextEntry, storedValue } from '../patch_model.js';

// The engine's -14.0 dB bus headroom, as the six-decimal literal format 5 used.
export const PRESET_BUS_HEADROOM_F5 = 0.199526;
// The top of the master fader's range at format 5.
export const PRESET_MASTER_MAX_F5 = 1.0 / 0.199526;

export function migrateUnityMaster(entry) {
  const volume = storedValue(entry.values, 'volume');
  // A patch that does not mention the volume takes the new default at expansion.
  if (!isFiniteNumber(volume)) return nextEntry(entry, 5, {});
  const values = copyValues(entry.values);
  values.volume = clamp(volume / PRESET_BUS_HEADROOM_F5, 0, PRESET_MASTER_MAX_F5);
  return nextEntry(entry, 5, { values });
}
