// The automatic-tag backfill: each of the player's patches gets, once per page, the derived
// tags it does not carry yet, and is written back only when that added something. A folder
// that refuses the write is therefore asked once per patch and page, not forever.

import { isPlainObject } from '../util/plain.js';
import { defsById } from '../registry/page_state.js';
import { presetStore } from './library_state.js';
import { autoTagsFor } from './auto_tags.js';
import { presetMergeTags } from './shown_tags.js';
import { isShippedRow } from './rows.js';
import { patchStore } from './store_seam.js';

// The ids already considered on this page.
const autoTagBackfilled = new Set();

// Runs after every adopted listing, after a listed row's file was read, and when the
// registry arrives (nothing before it: the value rules need it). The number of patches
// rewritten.
export function presetBackfillAutoTags() {
  if (defsById.size === 0) return 0;
  let written = 0;
  for (const row of presetStore) {
    // A row listed without its values is considered once its file has been read.
    if (isShippedRow(row) || row.readOnly === true || row.stub === true || !isPlainObject(row.values)
      || autoTagBackfilled.has(row.id)) continue;
    autoTagBackfilled.add(row.id);
    const merged = presetMergeTags(row.tags, autoTagsFor(row));
    if (merged.length === presetMergeTags(row.tags, []).length) continue;
    row.tags = merged;
    patchStore.write(row);
    written += 1;
  }
  return written;
}

// Forgets which ids were considered.
export function autoTagBackfillReset() {
  autoTagBackfilled.clear();
}
