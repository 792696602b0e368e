// Format 7 to 8: the VOX wah's voice resistor and its resonance become one control. The
// resistor (22 k to 100 k ohms, 33 k the classic value) is read as the resonance it gave;
// the resistor itself is parked at 33 k.

import { hasOwn, copyValues, nextEntry, storedValue } from '../patch_model.js';

const VOICE_MIN_OHMS = 22000;
const VOICE_CLASSIC_OHMS = 33000;
const VOICE_MAX_OHMS = 100000;
const RESO_AT_CLASSIC = 1.5;
const RESO_AT_MAX = 4.2;

// The resonance the voice resistor gave: 0 at 22 k, 1.5 at 33 k, 4.2 at 100 k, logarithmic
// in the resistance between them. Anything that does not read as a number is the classic 33 k.
export function wahVoiceToReso(value) {
  const n = typeof value === 'number' || typeof value === 'string' || typeof value === 'boolean'
    ? Number(value)
    : NaN;
  const ohms = Math.min(VOICE_MAX_OHMS, Math.max(VOICE_MIN_OHMS, Number.isFinite(n) ? n : VOICE_CLASSIC_OHMS));
  if (ohms <= VOICE_MIN_OHMS) return 0;
  if (ohms === VOICE_CLASSIC_OHMS) return RESO_AT_CLASSIC;
  if (ohms >= VOICE_MAX_OHMS) return RESO_AT_MAX;
  if (ohms < VOICE_CLASSIC_OHMS) {
    return (RESO_AT_CLASSIC * Math.log(ohms / VOICE_MIN_OHMS)) / Math.log(VOICE_CLASSIC_OHMS / VOICE_MIN_OHMS);
  }
  return RESO_AT_CLASSIC
    + ((RESO_AT_MAX - RESO_AT_CLASSIC) * Math.log(ohms / VOICE_CLASSIC_OHMS)) / Math.log(VOICE_MAX_OHMS / VOICE_CLASSIC_OHMS);
}

export function migrateWahReso(entry) {
  const storesVoice = hasOwn(entry.values, 'wah_voice');
  const storesReso = hasOwn(entry.values, 'wah_reso');
  if (!storesVoice && !storesReso) return nextEntry(entry, 8, {});
  const model = storedValue(entry.values, 'wah_model');
  const vox = model === undefined || model === 0 || model === 'WAH VOX';
  const values = copyValues(entry.values);
  if (vox) values.wah_reso = wahVoiceToReso(storesVoice ? entry.values.wah_voice : VOICE_CLASSIC_OHMS);
  if (storesVoice) values.wah_voice = VOICE_CLASSIC_OHMS;
  return nextEntry(entry, 8, { values });
}
