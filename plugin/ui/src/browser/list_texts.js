// The words of the preset browser's left side, composed from plain data so they are tested
// without a page: the empty list's sentence, a star's title and name, a row's tag line,
// routes, provenance and write failure, the tag pills' titles, the move bar's count, the
// bank menu's lines, the store line and the warning about patches from a newer build.
// Every quoted text is written here once, whole where it has no placeholder.

export const NO_PATCHES_TEXT = 'No patches.';
export const CLEAR_FILTERS_LABEL = 'Clear filters';
export const FAVORITES_ON_LABEL = '★ Favorites';
export const FAVORITES_OFF_LABEL = '☆ Favorites';
export const MORE_TAGS_LABEL = 'More tags';
export const FEWER_TAGS_LABEL = 'Fewer tags';
export const TWIN_TITLE = 'The shipped patch. One of your own files carries the same name.';
export const READ_ONLY_BADGE = 'Read-only';
export const READ_ONLY_TITLE = 'A file in the patch folder, which this window could not write to. It loads; it cannot be saved over or deleted here.';
export const STAR_NO_PATCH_TITLE = 'Save this patch to favourite it.';
export const STAR_ARROW_TITLE = "Choose the star's colour";
export const STAR_STRIP_LABEL = 'Star colour';
export const STAR_NO_COLOUR_NAME = 'Star with no colour';
export const NAMED_BANK_TAB_TITLE = 'Right-click to rename or delete this bank.';
export const REVEAL_TITLE = 'Show the patch folder in the file browser';
export const RETRY_TITLE = 'Ask the host to try the patch folder again';
export const NEW_BANK_PLACEHOLDER = 'New bank name';
export const HEADING_TEXT = 'Presets';
export const PREV_TITLE = 'Previous patch (Up arrow)';
export const NEXT_TITLE = 'Next patch (Down arrow)';
export const SEARCH_PLACEHOLDER = 'Search name, author, tag';
export const CLOSE_LABEL = 'Close';
export const CONFIRM_SWITCH_LABEL = 'Ask before leaving an edited patch';
export const ALL_CATEGORIES_LABEL = 'All';
export const NO_CATEGORY_LABEL = 'No category';
export const ALL_BANKS_LABEL = 'All banks';
export const MOVE_TO_LABEL = 'Move to';
export const MOVE_LABEL = 'Move';
export const CLEAR_LABEL = 'Clear';
export const REVEAL_LABEL = 'Reveal';
export const RETRY_LABEL = 'Retry';
export const SHOW_DETAILS_LABEL = 'Show details';

function quoted(text) {
  return `"${typeof text === 'string' ? text : ''}"`;
}

function patches(n) {
  return `${n} ${n === 1 ? 'patch' : 'patches'}`;
}

// Items joined as a reader says them: "a", "a or b", "a, b or c" with `word` "or".
function alternatives(items, word) {
  if (items.length <= 1) return items.join('');
  return `${items.slice(0, -1).join(', ')} ${word} ${items[items.length - 1]}`;
}

// Whether a filter {text, tags, categories, favoritesOnly, bank} narrows the list at all.
export function filterIsSet(f) {
  return f.text.trim() !== '' || f.tags.length > 0 || f.categories.length > 0 || f.favoritesOnly || f.bank !== '';
}

// The sentence of a list the filter left empty: "No patches in Drums, tagged warm, matching
// "zz"." names every filter that is set, in a fixed order; with none, "No patches.".
export function emptyListText(f) {
  const parts = [];
  if (f.bank !== '') parts.push(`in ${f.bank}`);
  if (f.categories.length === 1) parts.push(`in the category ${f.categories[0] || 'no category'}`);
  else if (f.categories.length > 1) {
    parts.push(`in the categories ${alternatives(f.categories.map((c) => c || 'no category'), 'or')}`);
  }
  if (f.tags.length > 0) parts.push(`tagged ${alternatives(f.tags, 'and')}`);
  if (f.favoritesOnly) parts.push('starred');
  if (f.text.trim() !== '') parts.push(`matching ${quoted(f.text.trim())}`);
  return parts.length > 0 ? `No patches ${parts.join(', ')}.` : NO_PATCHES_TEXT;
}

// A star's {glyph, title, label} for a patch `name` ("" when the unit names no patch), its
// state and the label of its colour ("" for none).
export function starWords(name, favorite, colorLabel) {
  if (name === '') return { glyph: '☆', title: STAR_NO_PATCH_TITLE, label: STAR_NO_PATCH_TITLE.slice(0, -1) };
  if (favorite) {
    const colour = colorLabel ? ` (${colorLabel})` : '';
    return {
      glyph: '★',
      title: `${name} is a favourite${colour} — click to unfavourite it. Right-click, or the arrow beside it, for a colour.`,
      label: `Remove ${name} from favorites`,
    };
  }
  return { glyph: '☆', title: `Click to make ${name} a favourite.`, label: `Add ${name} to favorites` };
}

// A swatch of the star strip: its accessible name.
export function starSwatchName(label, color) {
  return color === '' ? STAR_NO_COLOUR_NAME : `${label} star`;
}

export function routeCountText(n) {
  return `${n} route(s)`;
}

// The provenance on a row saved from another patch: {text, title, updated}; `offer` is the
// factory-update offer's facts ({madeWith}) while it applies, else null.
export function basedOnWords(basedOnName, offer) {
  if (offer) {
    const since = offer.madeWith ? ` since Orvane ${offer.madeWith}` : '';
    return {
      text: `based on ${basedOnName} · factory updated${since}`,
      title: `Saved from the shipped patch ${quoted(basedOnName)}, which has changed in this version of Orvane. Loading this patch offers the new factory version; nothing is replaced unless you choose it.`,
      updated: true,
    };
  }
  return { text: `based on ${basedOnName}`, title: `Saved from ${quoted(basedOnName)}.`, updated: false };
}

// The title of a row whose last write failed; the host's error only when the last failed
// write was this row's and carried one.
export function unsyncedTitle(name, error) {
  const why = error ? `: ${error}` : '';
  return `${quoted(name)} could not be written to the patch folder${why}. It stays in the list for this session only.`;
}

export function tagPillTitle(tag, chosen) {
  return chosen
    ? `Stop showing only the patches tagged ${tag}. Right-click to choose the tag's colour.`
    : `Show only the patches tagged ${tag}. Right-click to choose the tag's colour.`;
}

export function selectedCountText(n) {
  return `${n} ${n === 1 ? 'patch' : 'patches'} selected`;
}

// The bank menu's count line: the player's patches in it, and the shipped ones that stay.
export function bankMenuCountText(mine, shipped) {
  const stay = shipped === 0 ? ''
    : ` · ${shipped} ${shipped === 1 ? 'shipped patch stays' : 'shipped patches stay'} in it`;
  return `${mine} of your patches${stay}`;
}

export function bankDeleteQuestion(name, mine) {
  const move = mine === 1 ? 'Its patch moves' : `Its ${mine} patches move`;
  return `Delete the bank ${name}? ${move} to My patches. No patch is deleted.`;
}

export function bankJoinNote(name) {
  return `A bank called ${name} exists: these patches join it.`;
}

export function newerRefusedText(n) {
  return `${n} saved preset(s) were made by a newer version of Orvane and cannot be opened here. They have not been deleted.`;
}

// What the store line says, from the store's facts (patchStoreState()): null when hidden,
// else {main: {text, warn}, title, reveal, retry, notes: [text], refused: {summary, items}
// or null}.
export function storeLineModel(s) {
  const folderKnown = s.folder !== '';
  const hostSaid = folderKnown || s.writable !== null;
  const notes = storeNotes(s);
  const refused = s.refusedFiles.length > 0 ? {
    summary: `${s.refusedFiles.length} patch file(s) could not be read. They are still in the folder. Show details`,
    items: s.refusedFiles.map((f) => (f.reason ? `${f.file}: ${f.reason}` : f.file)),
  } : null;
  if (!hostSaid && !s.fallback && notes.length === 0 && refused === null) return null;
  let main = null;
  if (s.fallback) {
    const why = s.error ? ` (${s.error})` : '';
    main = {
      text: `Patches are being kept in this plug-in window's own storage because ${folderKnown ? s.folder : 'the patch folder'} could not be written${why}.`,
      warn: true,
    };
  } else if (folderKnown) {
    main = { text: `Your patches live in ${s.folder}`, warn: false };
  }
  return {
    main,
    title: folderKnown ? s.folder : '',
    reveal: folderKnown,
    retry: s.fallback || refused !== null,
    notes,
    refused,
  };
}

// The store's notes: the folder's library index while it cannot be read, and, each said
// once, the first-run move and the last store error.
function storeNotes(s) {
  const notes = [];
  if (s.libraryError) {
    notes.push(`library.json in the patch folder could not be read (${s.libraryError}). Its stars, answers and bank flags are not shown, and it is left as it is: no star set now is kept until it is fixed or removed.`);
  }
  const m = s.migration;
  if (m && m.failed.length > 0) {
    const who = m.failed.map((f) => `${f.name || f.id} (${f.error || 'unknown error'})`).join(', ');
    notes.push(`${m.failed.length} patch(es) could not be moved from this plug-in window's storage into the folder: ${who}. They stay in this window's storage and the move is tried again next time.`);
  } else if (m && m.written > 0) {
    notes.push(`Moved ${m.written} patch(es) from this plug-in window's storage into ${s.folder || 'the patch folder'}.`);
  }
  if (m && m.error) {
    notes.push(`The stars from this plug-in window's storage could not be kept in the folder (${m.error}). They stay in this window's storage and the move is tried again next time.`);
  }
  if (m && m.refused > 0) {
    notes.push(`${m.refused} stored preset(s) were made by a newer version of Orvane and were left where they are.`);
  }
  if (s.storeError) notes.push(s.storeError);
  return notes;
}

// Where the list scrolls to centre a row: from the list's scroll position and the
// rectangles of the row and the list.
export function centredScrollTop(current, rowTop, listTop, listHeight, rowHeight) {
  return Math.max(0, current + (rowTop - listTop) - Math.max(0, (listHeight - rowHeight) / 2));
}

export { patches as patchCountText };
