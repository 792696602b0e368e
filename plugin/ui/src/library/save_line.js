// The browser's save line as the library leaves it: one sentence and its kind, or nothing.
// Outcomes ("saved", "updated"), failures ("error") and warnings ("overwrite",
// "overwrite-other", "factory", "readonly") all go through presetSay; the browser paints it
// (the step 'saveLine' of "presetView") where the save button is.

import { callStep } from '../util/hinge.js';

let line = null;

// Says `text` with its kind; an empty text takes the line down.
export function presetSay(text, kind) {
  line = typeof text === 'string' && text !== '' ? { text, kind: typeof kind === 'string' ? kind : '' } : null;
  callStep('presetView', 'saveLine');
}

// {text, kind} or null.
export function presetSaveLineState() {
  return line ? { ...line } : null;
}
