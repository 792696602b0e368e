// A control's tooltip, composed in one place for every control: the printed label with the
// registry name (or the name alone when the label is missing or the same), then the help
// sentence, the display note and whatever the caller adds, one per line.

import { UI_DISPLAY_NOTE } from '../data/ui_display_note.js';
import { UI_GLOSS, UI_LABELS } from './page_state.js';

function own(table, id) {
  return Object.prototype.hasOwnProperty.call(table, id) ? table[id] : undefined;
}

// The word printed on the control: its short label, else its registry name.
export function controlLabel(d) {
  return own(UI_LABELS, d.id) || d.name;
}

export function controlTitle(d, extra) {
  const label = controlLabel(d);
  const lines = [label !== d.name ? `${label} — ${d.name}` : d.name];
  for (const line of [own(UI_GLOSS, d.id), own(UI_DISPLAY_NOTE, d.id), extra]) {
    if (line) lines.push(line);
  }
  return lines.join('\n');
}
