// Format 6 to 7: the ensemble becomes a mode of the modulation effect. A patch whose
// ensemble was on and whose modulation effect was off moves the ensemble's settings into
// the modulation effect in ENSEMBLE mode and takes over the ensemble's place in the chain;
// when both were on, the modulation effect wins. The old ensemble is switched off either way.

import { isFiniteNumber } from '../../util/plain.js';
import { copyValues, hasOwn, isLabelled, nextEntry, storedValue } from '../patch_model.js';

// The ensemble's own defaults, used for settings a patch did not store as numbers.
const ENSEMBLE_SETTINGS = [
  ['rate', 0.6], ['depth', 0.6], ['mix', 0.5], ['feedback', 0], ['spread', 1],
];
const ENSEMBLE_MODE_INDEX = 3;
const ENSEMBLE_POS_DEFAULT = 7;
const MODFX_POS_DEFAULT = 6;

// A switch stored as a number above 0.5, or as the word 1, on or true in any case.
export function isSwitchOn(v) {
  if (typeof v === 'number') return v > 0.5;
  return typeof v === 'string' && /^(1|on|true)$/i.test(v);
}

export function migrateEnsembleMode(entry) {
  if (!isSwitchOn(storedValue(entry.values, 'ens_on'))) return nextEntry(entry, 7, {});
  const values = copyValues(entry.values);
  if (!isSwitchOn(storedValue(entry.values, 'modfx_on'))) {
    values.modfx_on = 1;
    values.modfx_mode = isLabelled(entry.values) ? 'ENSEMBLE' : ENSEMBLE_MODE_INDEX;
    for (const [name, fallback] of ENSEMBLE_SETTINGS) {
      const v = storedValue(entry.values, `ens_${name}`);
      values[`modfx_${name}`] = isFiniteNumber(v) ? v : fallback;
    }
    // The two slots trade places, so the chain positions stay a permutation.
    values.modfx_pos = hasOwn(entry.values, 'ens_pos') ? entry.values.ens_pos : ENSEMBLE_POS_DEFAULT;
    values.ens_pos = hasOwn(entry.values, 'modfx_pos') ? entry.values.modfx_pos : MODFX_POS_DEFAULT;
  }
  values.ens_on = 0;
  return nextEntry(entry, 7, { values });
}
