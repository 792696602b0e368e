// "Queue for Factory" in the loaded patch's column (Sound Designer Mode, on the player's own
// patch outside Factory): files the saved patch into Factory, so the next release adds it.
// Only the saved patch moves; sound edits not saved yet stay edits, and the line says so.

import { make } from '../util/dom.js';
import { BANK_FACTORY } from '../library/bank_names.js';
import { patchChipState } from '../library/loaded_patch.js';
import { presetRelabel } from '../library/relabel.js';
import { presetSay } from '../library/save_line.js';
import { presetFinishInlineEdit } from './inline_edit.js';

export const QUEUE_FACTORY_LABEL = 'Queue for Factory';
export const QUEUE_FACTORY_TITLE = 'Place this saved patch in the Factory bank for the next Orvane release. Save any sound edits separately.';
export const QUEUED_TEXT = 'Queued for Factory. The next release adds this saved patch.';
export const QUEUED_EDITED_TEXT = 'Queued the saved patch for Factory. Save patch to include your current sound edits.';

// Keeps an open edit first (a refusal there stops it), then refiles the row.
export function presetQueueForFactory(id) {
  if (!presetFinishInlineEdit(true)) return false;
  const result = presetRelabel(id, { bank: BANK_FACTORY });
  if (!result.ok) {
    presetSay(result.error, 'error');
    return false;
  }
  presetSay(patchChipState().edited ? QUEUED_EDITED_TEXT : QUEUED_TEXT, 'saved');
  return true;
}

export function queueFactoryButton(id) {
  const b = make('button', {
    className: 'btn small preset-queue-factory',
    text: QUEUE_FACTORY_LABEL,
    attrs: { type: 'button', title: QUEUE_FACTORY_TITLE },
  });
  b.addEventListener('click', () => presetQueueForFactory(id));
  return b;
}
