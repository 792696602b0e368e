// Stars. One map, favOverlay (row id -> colour name), holds every star: a key present means
// a favourite, and the value "" a favourite without a colour, which is not the same as no
// star. Colours are kept and exchanged as these names, never as colour values; the style
// sheet maps each name to a theme token.

import { factoryStore, favOverlay, presetStore } from './library_state.js';

export const PRESET_FAV_COLORS = Object.freeze(['', 'gold', 'red', 'orange', 'green', 'blue', 'purple']);
export const PRESET_FAV_LABELS = Object.freeze(['No colour', 'Gold', 'Red', 'Orange', 'Green', 'Blue', 'Purple']);

export function presetFavColorOk(color) {
  return typeof color === 'string' && PRESET_FAV_COLORS.includes(color);
}

// Sets every shipped and player's row's `favorite` and `favoriteColor` from the star map.
// Init reads the map each time it is derived.
export function presetMirrorStars() {
  for (const store of [factoryStore, presetStore]) {
    for (const row of store) {
      const color = favOverlay.get(row.id);
      row.favorite = color !== undefined;
      row.favoriteColor = color ?? '';
    }
  }
}
