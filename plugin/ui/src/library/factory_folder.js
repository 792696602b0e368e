// The factory folder line at the foot of the browser's list in Sound Designer Mode: how
// much of the shipped bank the patch folder holds, the button that brings the rest in, and
// once, after bringing it in, what that did. Texts only; the browser draws them.

import { defsById } from '../registry/page_state.js';
import { presetFactoryFolderState } from './release_state.js';

function patches(n) {
  return n === 1 ? `${n} patch` : `${n} patches`;
}

// The line's sentence for a folder state: {state: "offer" | "missing" | "complete", text}.
export function presetFactoryFolderText({
  total, linked, missing, mirrors,
}) {
  if (!mirrors) {
    return {
      state: 'offer',
      text: `Factory ships the ${total} patches built into Orvane. Bring them into your folder to edit them; each release then ships the Factory bank as your folder holds it.`,
    };
  }
  if (missing > 0) {
    const other = missing === 1 ? 'one' : String(missing);
    return {
      state: 'missing',
      text: `Factory ships from your folder: ${linked} of ${total} shipped patches have a file. The next release removes the other ${other}.`,
    };
  }
  return { state: 'complete', text: `Factory ships from your folder: all ${total} shipped patches have a file.` };
}

// The button's label, or "" when there is nothing to bring in or the registry is not known.
export function presetFactoryFolderButton({ missing, mirrors }, registryKnown) {
  if (!registryKnown || missing === 0) return '';
  if (!mirrors) return 'Bring the factory bank into my patches';
  return missing === 1 ? 'Bring back the missing patch' : `Bring back the ${missing} missing patches`;
}

// What one import of the bank did, {added, already, total}, in words.
export function presetFactoryImportText(report) {
  if (report === null || typeof report !== 'object') return '';
  if (!(report.added > 0)) return 'Every shipped patch already has a file.';
  return `Brought ${patches(report.added)} into your folder, in their banks.`;
}

// The whole line from the library as it stands: {state, text, button, report}. `report` is
// the last import's report still to be shown (or null).
export function presetFactoryFolderLine(report = null) {
  const folder = presetFactoryFolderState();
  return {
    ...presetFactoryFolderText(folder),
    button: presetFactoryFolderButton(folder, defsById.size > 0),
    report: presetFactoryImportText(report),
  };
}
