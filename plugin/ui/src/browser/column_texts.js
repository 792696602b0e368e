// The words of the loaded patch's column, composed from plain data: the heading, the
// identity line, the empty description, the editable labels, the tag chips' titles, the
// save line's outcome after a rebuild, the tag editor's refusal and suggestions.

import { CATEGORY_WORD_TAGS } from '../data/categories.js';

export const HEADING_WAITING = '…';
export const WAITING_TITLE = "Waiting for the engine's registry.";
export const WAITING_LABEL = 'Loaded patch: waiting for the engine';
export const IDENTITY_WAITING = 'Waiting for the engine.';
export const IDENTITY_NOT_SAVED = 'Not saved as a patch yet.';
export const AUTHOR_YOU = 'by You';
// A shipped patch that names no author.
export const AUTHOR_NONE = '—';
export const NO_CATEGORY = 'No category';
export const DESCRIPTION_EMPTY = 'No description yet. Click to add one.';
export const DESCRIPTION_PLACEHOLDER = 'What this patch is for, and what to try on it.';
export const AUTHOR_PLACEHOLDER = 'Your name';
export const TAG_PLACEHOLDER = 'Add a tag';
export const TAG_SUGGEST_LABEL = 'Tag suggestions';
export const ADD_TAG_LABEL = '+ tag';
export const ADD_TAG_TITLE = 'Add a tag (click to edit)';
export const NEW_BANK_LABEL = 'New bank…';
// Factory as a bank to file into, in Sound Designer Mode.
export const FACTORY_QUEUED_LABEL = 'Factory (queued for release)';
export const NO_NAME_ERROR = 'A patch needs a name.';
export const COPY_FAILED_ERROR = 'The copy could not be saved.';
export const TAG_SUGGEST_MAX = 8;

// The bank select's "New bank…" entry; no bank name can equal it (a bank name holds no
// control character).
export const BANK_NEW_VALUE = '\u0000new';

function quoted(text) {
  return `"${typeof text === 'string' ? text : ''}"`;
}

// The heading's {name, title, label, edited} for the chip's state ({name, edited}).
export function headingWords(chip) {
  if (chip.name === null) {
    return {
      name: HEADING_WAITING, title: WAITING_TITLE, label: WAITING_LABEL, edited: false,
    };
  }
  return {
    name: chip.name,
    title: chip.edited ? `${chip.name} — edited since it was loaded` : chip.name,
    label: `Loaded patch ${chip.name}, ${chip.edited ? 'edited' : 'unedited'}`,
    edited: chip.edited,
  };
}

// The author as the row and the loaded patch's column both print it: a patch of the
// player's own (`own`) that names nobody is the player's.
export function authorWords(author, own) {
  if (author) return `by ${author}`;
  return own ? AUTHOR_YOU : AUTHOR_NONE;
}

export function editableTitle(label) {
  return `${label}: click to edit`;
}

export function columnTagTitle(tag) {
  return `Show every patch tagged ${tag}. Right-click to choose the tag's colour.`;
}

export function removeTagWords(tag) {
  return { title: `Remove tag ${tag}`, label: `Remove the tag ${tag}` };
}

// The save line after the panel was rebuilt following a save ({name, replaced}).
export function savedOutcome(saved) {
  return saved.replaced
    ? { text: `Updated ${quoted(saved.name)} — the saved patch now holds what you have.`, kind: 'updated' }
    : { text: `Saved ${quoted(saved.name)} as a new patch.`, kind: 'saved' };
}

// The refusal of a category word typed as a tag ("pad" -> "Pad is a category. ...").
export function categoryTagRefusal(tag) {
  const category = CATEGORY_WORD_TAGS[tag] ?? tag;
  return `${category} is a category. Choose it from the category beside the author.`;
}

// The tag editor's suggestions for `typed` (already lower-cased and trimmed): every tag of
// the library the row does not show, without "factory", "init" and category words; those
// beginning with the typed text first, then those containing it elsewhere; at most 8.
export function tagSuggestions(typed, libraryTags, shownKeys, isCategoryWord) {
  const offer = libraryTags.filter((t) => t !== 'factory' && t !== 'init' && !shownKeys.has(t) && !isCategoryWord(t));
  if (typed === '') return offer.slice(0, TAG_SUGGEST_MAX);
  const starts = offer.filter((t) => t.startsWith(typed));
  const inside = offer.filter((t) => !t.startsWith(typed) && t.includes(typed));
  return [...starts, ...inside].slice(0, TAG_SUGGEST_MAX);
}

// The complete parts of a tag text with commas: {done: [parts before the last comma],
// rest: what follows it}.
export function commaParts(text) {
  const parts = text.split(',');
  return { done: parts.slice(0, -1), rest: parts[parts.length - 1] };
}
