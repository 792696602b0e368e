// The factory-update offer: a patch of the player's saved from a shipped one remembers the
// shipped patch's content hash ("basedOn"); when the shipped patch has changed since, loading
// the player's patch offers the new factory version once ("Load the factory version" or
// "Keep mine"). Either answer is remembered per patch and factory version, so the question
// comes back only for a later change. Nothing is ever replaced in silence.

import { isPlainObject } from '../util/plain.js';
import { callStep } from '../util/hinge.js';
import { acknowledged } from './library_state.js';
import { presetRowById, presetUserRow } from './rows.js';
import { FACTORY_ID_PREFIX } from './patch_model.js';
import { presetFactoryIdOk } from './patch_ids.js';
import { patchStore } from './store_seam.js';
import { quoted } from './store_state.js';

export const OFFER_FACTORY_LABEL = 'Load the factory version';
export const OFFER_KEEP_LABEL = 'Keep mine';

// {id, name, factoryId, factoryName, factoryHash, basedOnHash, madeWith} while the strip is
// up, else null.
let presetOffer = null;

// For one of the player's patches saved from a shipped one that has changed since and that
// the player has not answered for at this version: {factoryId, factoryName, factoryHash,
// basedOnHash, madeWith}; otherwise null. A file linked to a shipped entry is that entry
// itself, not a copy of it: nothing is offered to it.
export function presetFactoryUpdate(id) {
  const row = presetUserRow(id);
  if (!row || presetFactoryIdOk(row.factoryId)) return null;
  const based = row.basedOn;
  if (!isPlainObject(based) || typeof based.id !== 'string' || !based.id.startsWith(FACTORY_ID_PREFIX)
    || typeof based.name !== 'string' || typeof based.hash !== 'string') return null;
  const shipped = presetRowById(based.id);
  if (!shipped || typeof shipped.hash !== 'string' || shipped.hash === based.hash) return null;
  if (acknowledged.get(row.id) === shipped.hash) return null;
  return {
    factoryId: shipped.id,
    factoryName: shipped.name,
    factoryHash: shipped.hash,
    basedOnHash: based.hash,
    madeWith: typeof row.madeWith === 'string' ? row.madeWith : '',
  };
}

// The strip's sentence for an offer.
export function presetOfferText(offer) {
  const since = offer.madeWith !== '' ? ` since Orvane ${offer.madeWith}` : '';
  return `${quoted(offer.name)} is based on ${quoted(offer.factoryName)}, and the factory version has changed${since}.`;
}

function repaintStrips() {
  callStep('presetView', 'strips');
}

// Puts the offer up for the row just loaded, or takes any earlier one down.
export function presetOfferFor(row) {
  const update = row ? presetFactoryUpdate(row.id) : null;
  const next = update ? { id: row.id, name: row.name, ...update } : null;
  if (next === null && presetOffer === null) return;
  presetOffer = next;
  repaintStrips();
}

// The offer with its sentence and buttons, or null.
export function presetOfferState() {
  if (!presetOffer) return null;
  return {
    ...presetOffer, text: presetOfferText(presetOffer), factoryLabel: OFFER_FACTORY_LABEL, keepLabel: OFFER_KEEP_LABEL,
  };
}

// Records the answer (the shipped hash, written with the stars) and takes the strip down;
// the offer answered, or null when none was up.
export function presetOfferTake() {
  const offer = presetOffer;
  if (!offer) return null;
  presetOffer = null;
  acknowledged.set(offer.id, offer.factoryHash);
  patchStore.writeFavorites();
  repaintStrips();
  return offer;
}
