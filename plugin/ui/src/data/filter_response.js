// The filter rails' response slot: which response control each filter model owns, and the
// build selector some models show under it. Model indices are the choice indices of
// "filter_model" and "filter2_model" (fixed, because patches store them); an id is the
// rail's prefix ("filter_" or "filter2_") followed by the row's suffix.

import { GROUPS } from './rails.js';

// [model index, id suffix, model name]. Models 1, 2, 4, 7 and 13 own no response control.
export const FILTER_RESPONSE_BY_MODEL = Object.freeze([
  [0, 'slope', 'LADDER'],
  [3, 'morph', 'SVF'],
  [5, 'sk_response', 'SALLEN-K'],
  [6, 'xpander_mode', '15-MODE'],
  [8, 'lpg_mode', 'LPG'],
  [9, 'input', 'STEINER'],
  [10, 'wasp_response', 'WASP'],
  [11, 'vowel', 'FORMANT'],
  [12, 'cem_slope', 'PRO 3'],
].map((row) => Object.freeze(row)));

// The build selector shown in the slot's second row.
export const FILTER_VARIANT_BY_MODEL = Object.freeze([
  [5, 'sk_revision', 'SALLEN-K'],
  [6, 'drive_char', '15-MODE'],
  [10, 'wasp_variant', 'WASP'],
].map((row) => Object.freeze(row)));

const idsFor = (rows, prefix) => rows.map(([, suffix]) => prefix + suffix);
const idAt = (rows, prefix, model) => {
  const row = rows.find(([m]) => m === model);
  return row ? prefix + row[1] : null;
};

export const responseIdsFor = (prefix) => idsFor(FILTER_RESPONSE_BY_MODEL, prefix);
export const variantIdsFor = (prefix) => idsFor(FILTER_VARIANT_BY_MODEL, prefix);
// The id model `model` shows in the slot of `prefix`, or null.
export const responseIdAt = (prefix, model) => idAt(FILTER_RESPONSE_BY_MODEL, prefix, model);
export const variantIdAt = (prefix, model) => idAt(FILTER_VARIANT_BY_MODEL, prefix, model);

// The selector of every rail that has a response slot.
export const RESPONSE_SLOT_SELECTORS = new Set(GROUPS.filter((g) => g.response).map((g) => `${g.response}model`));
