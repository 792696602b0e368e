// Format 5 to 6: one reverb engine. Whatever model a patch chose, it now reads the VELM
// model, written in the form the patch stored it in (a label or an index).

import { copyValues, hasOwn, nextEntry } from '../patch_model.js';

export function migrateOneReverb(entry) {
  const model = hasOwn(entry.values, 'reverb_model') ? entry.values.reverb_model : undefined;
  if (typeof model !== 'string' && typeof model !== 'number') return nextEntry(entry, 6, {});
  const values = copyValues(entry.values);
  values.reverb_model = typeof model === 'string' ? 'VELM' : 3;
  return nextEntry(entry, 6, { values });
}
