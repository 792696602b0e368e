// The rows the player has chosen to move together. Only the player's writable rows can be
// chosen. A toggle gesture adds or removes one row and makes it the anchor; a range gesture
// adds every movable row between the anchor and the row, inclusive, in the order the list
// shows them, and leaves the anchor where it was. Without an anchor, or when either row is
// not in the list (the filter hides it), a range gesture acts as a toggle.

import { presetStore } from './library_state.js';
import { presetQuery } from './query.js';
import { isShippedRow, presetUserRow } from './rows.js';
import { repaintPresetSelection } from './browser_seam.js';

// Chosen ids in the order they were chosen, and the anchor (an id, or null).
const selection = new Set();
let anchor = null;

export function presetRowMovable(p) {
  return p !== null && typeof p === 'object' && !isShippedRow(p) && p.readOnly !== true;
}

// Drops chosen ids no longer among the player's rows (or no longer movable).
function prune() {
  for (const id of selection) if (!presetRowMovable(presetUserRow(id))) selection.delete(id);
  if (anchor !== null && !presetStore.some((r) => r.id === anchor)) anchor = null;
}

export function presetSelectionState() {
  prune();
  return [...selection];
}

export function presetSelectionAnchor() {
  return anchor;
}

// Chooses exactly the movable rows among `ids`; returns the ids actually chosen.
export function presetSelectRows(ids) {
  selection.clear();
  for (const id of Array.isArray(ids) ? ids : []) if (presetRowMovable(presetUserRow(id))) selection.add(id);
  anchor = selection.size > 0 ? [...selection][selection.size - 1] : null;
  repaintPresetSelection();
  return [...selection];
}

export function presetClearSelection() {
  selection.clear();
  anchor = null;
  repaintPresetSelection();
}

function toggle(id) {
  if (selection.has(id)) selection.delete(id);
  else selection.add(id);
  anchor = id;
}

// The pointer's and keyboard's gesture on the row `id`: a toggle, or with `range` the rows
// from the anchor to it. Returns the chosen ids.
export function presetSelectClick(id, range = false) {
  prune();
  if (presetRowMovable(presetUserRow(id))) {
    const list = range && anchor !== null ? presetQuery() : null;
    const from = list ? list.findIndex((r) => r.id === anchor) : -1;
    const to = list ? list.findIndex((r) => r.id === id) : -1;
    if (from < 0 || to < 0) toggle(id);
    else {
      for (let i = Math.min(from, to); i <= Math.max(from, to); i += 1) {
        if (presetRowMovable(list[i])) selection.add(list[i].id);
      }
    }
    repaintPresetSelection();
  }
  return [...selection];
}
