// Writing a star. A star is a mark on a patch, not its sound: starring writes the star map
// (with the answers and the bank flags) and never a patch file. Init can be starred though
// it lives in no store. A colour always makes a favourite; "No colour" ("") is a favourite
// without a colour, not an unfavourite. While the list shows favourites only, the rows are
// refilled (the row set changed); otherwise only the stars showing that id repaint, so the
// list never jumps under the player's hand.

import { favOverlay } from './library_state.js';
import { presetFavColorOk } from './stars.js';
import { PRESET_INIT_ID, presetRowById } from './rows.js';
import { presetFilterState } from './query.js';
import { patchStore } from './store_seam.js';
import { refreshPresetRowsIfOpen, refreshPresetStarIfOpen } from './browser_seam.js';

// The row a star may be written on (a shipped or player's row, or Init), or null.
function starredRow(id) {
  if (typeof id !== 'string' || id === '') return null;
  return presetRowById(id);
}

function stateOf(id) {
  const color = favOverlay.get(id);
  return { favorite: color !== undefined, color: color ?? '' };
}

// {favorite, color} of the row, or null when the library has no such row.
export function presetFavoriteState(id) {
  return starredRow(id) ? stateOf(id) : null;
}

// Stars the row (with `color` when it is one of the seven, else the colour it had, or none
// for a new star) or takes its star off. The state set, or false for no such row.
export function presetSetFavorite(id, on, color) {
  const row = starredRow(id);
  if (!row) return false;
  if (on) favOverlay.set(id, presetFavColorOk(color) ? color : (favOverlay.get(id) ?? ''));
  else favOverlay.delete(id);
  const now = stateOf(id);
  if (id !== PRESET_INIT_ID) {
    row.favorite = now.favorite;
    row.favoriteColor = now.color;
  }
  patchStore.writeFavorites(id);
  if (presetFilterState().favoritesOnly) refreshPresetRowsIfOpen();
  else refreshPresetStarIfOpen(id);
  return now;
}

// The new state, or false for no such row.
export function presetToggleFavorite(id) {
  const row = starredRow(id);
  return row ? presetSetFavorite(id, !favOverlay.has(id)) : false;
}

// Stars the row in `color` (one of the seven): the colour now worn, or null.
export function presetSetFavoriteColor(id, color) {
  if (!presetFavColorOk(color)) return null;
  const set = presetSetFavorite(id, true, color);
  return set ? set.color : null;
}
