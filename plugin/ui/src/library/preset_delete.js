// Deleting one of the player's patches. A shipped id or a file this window cannot write is
// refused by id, whatever the view offers. A write of the row still in flight is forgotten,
// so a listing that crosses the delete cannot bring it back from the page's own copy. The
// loaded patch may be deleted: its sound is still loaded and keeps its name, but no row
// holds it any more, so a later save makes a new patch.

import { presetStore } from './library_state.js';
import { FACTORY_ID_PREFIX } from './patch_model.js';
import { storeState } from './store_state.js';
import { patchStore } from './store_seam.js';
import { notePatchDeleted } from './loaded_patch.js';
import { redrawPresetBrowser } from './browser_seam.js';

// The number of rows removed (0 or 1).
export function presetDelete(id) {
  if (typeof id !== 'string' || id.startsWith(FACTORY_ID_PREFIX)) return 0;
  const index = presetStore.findIndex((r) => r.id === id);
  if (index < 0 || presetStore[index].readOnly === true) return 0;
  presetStore.splice(index, 1);
  storeState.pendingWrites.delete(id);
  storeState.pendingWriteCounts.delete(id);
  patchStore.remove(id);
  notePatchDeleted(id);
  redrawPresetBrowser();
  return 1;
}
