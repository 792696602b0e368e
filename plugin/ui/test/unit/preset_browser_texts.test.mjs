// The preset browser's words and places, composed from plain data: the empty list's
// sentence, the star's titles, a row's provenance and write failure, the move bar's and the
// bank menu's counts, the store line, the loaded patch's heading, the tag editor's refusal
// and suggestions, and where the floating pieces open.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  bankDeleteQuestion, bankMenuCountText, basedOnWords, centredScrollTop, emptyListText, newerRefusedText,
  selectedCountText, starWords, storeLineModel, unsyncedTitle,
} from '../../src/browser/list_texts.js';
import {
  categoryTagRefusal, commaParts, headingWords, savedOutcome, tagSuggestions,
} from '../../src/browser/column_texts.js';
import { bankMenuPlace, tagPalettePlace, tagSuggestPlace } from '../../src/browser/placement.js';

const NO_FILTER = {
  text: '', tags: [], categories: [], favoritesOnly: false, bank: '',
};

test('the empty list names every filter that emptied it, in order', () => {
  const rows = [
    [{}, 'No patches.'],
    [{ text: '   ' }, 'No patches.'],
    [{ bank: 'Drums', tags: ['warm'], text: 'zz' }, 'No patches in Drums, tagged warm, matching "zz".'],
    [{ categories: ['Pad'] }, 'No patches in the category Pad.'],
    [{ categories: ['Pad', 'Keys', ''] }, 'No patches in the categories Pad, Keys or no category.'],
    [{ tags: ['warm', 'dark'], favoritesOnly: true }, 'No patches tagged warm and dark, starred.'],
  ];
  for (const [f, want] of rows) assert.equal(emptyListText({ ...NO_FILTER, ...f }), want, JSON.stringify(f));
});

test('the star\'s titles and names', () => {
  assert.deepEqual(starWords('', false, ''), {
    glyph: '☆', title: 'Save this patch to favourite it.', label: 'Save this patch to favourite it',
  });
  assert.deepEqual(starWords('Bass', false, ''), { glyph: '☆', title: 'Click to make Bass a favourite.', label: 'Add Bass to favorites' });
  assert.equal(starWords('Bass', true, 'Red').title,
    'Bass is a favourite (Red) — click to unfavourite it. Right-click, or the arrow beside it, for a colour.');
  assert.equal(starWords('Bass', true, '').title,
    'Bass is a favourite — click to unfavourite it. Right-click, or the arrow beside it, for a colour.');
  assert.equal(starWords('Bass', true, '').label, 'Remove Bass from favorites');
});

test('a row\'s provenance and write failure', () => {
  assert.deepEqual(basedOnWords('Iron', null), { text: 'based on Iron', title: 'Saved from "Iron".', updated: false });
  const updated = basedOnWords('Iron', { madeWith: '0.4.0' });
  assert.equal(updated.text, 'based on Iron · factory updated since Orvane 0.4.0');
  assert.equal(basedOnWords('Iron', { madeWith: '' }).text, 'based on Iron · factory updated');
  assert.equal(updated.title, 'Saved from the shipped patch "Iron", which has changed in this version of Orvane. Loading this patch offers the new factory version; nothing is replaced unless you choose it.');
  assert.equal(unsyncedTitle('Bass', 'disk full'),
    '"Bass" could not be written to the patch folder: disk full. It stays in the list for this session only.');
  assert.equal(unsyncedTitle('Bass', ''),
    '"Bass" could not be written to the patch folder. It stays in the list for this session only.');
});

test('counts of the move bar and the bank menu', () => {
  assert.deepEqual([1, 2].map(selectedCountText), ['1 patch selected', '2 patches selected']);
  assert.equal(bankMenuCountText(3, 0), '3 of your patches');
  assert.equal(bankMenuCountText(0, 1), '0 of your patches · 1 shipped patch stays in it');
  assert.equal(bankMenuCountText(2, 4), '2 of your patches · 4 shipped patches stay in it');
  assert.equal(bankDeleteQuestion('Drums', 1), 'Delete the bank Drums? Its patch moves to My patches. No patch is deleted.');
  assert.equal(bankDeleteQuestion('Drums', 2), 'Delete the bank Drums? Its 2 patches move to My patches. No patch is deleted.');
  assert.equal(newerRefusedText(2),
    '2 saved preset(s) were made by a newer version of Orvane and cannot be opened here. They have not been deleted.');
});

const STORE = {
  folder: '', writable: null, fallback: false, error: '', refusedFiles: [], migration: null, storeError: '',
};

test('the store line from the store\'s facts', () => {
  assert.equal(storeLineModel(STORE), null, 'hidden until the host said where the folder is');
  const known = storeLineModel({ ...STORE, folder: '/p', writable: true });
  assert.deepEqual([known.main, known.reveal, known.retry, known.refused], [
    { text: 'Your patches live in /p', warn: false }, true, false, null,
  ]);
  assert.equal(storeLineModel({ ...STORE, fallback: true, error: 'EACCES' }).main.text,
    "Patches are being kept in this plug-in window's own storage because the patch folder could not be written (EACCES).");
  const fallback = storeLineModel({ ...STORE, folder: '/p', fallback: true });
  assert.equal(fallback.main.text,
    "Patches are being kept in this plug-in window's own storage because /p could not be written.");
  assert.deepEqual([fallback.main.warn, fallback.retry], [true, true]);
  const refused = storeLineModel({ ...STORE, folder: '/p', refusedFiles: [{ file: 'a.json', reason: 'bad' }, { file: 'b.json' }] });
  assert.deepEqual(refused.refused, {
    summary: '2 patch file(s) could not be read. They are still in the folder. Show details',
    items: ['a.json: bad', 'b.json'],
  });
  assert.equal(refused.retry, true);
  const notes = storeLineModel({
    ...STORE,
    folder: '/p',
    migration: { failed: [{ name: 'A', error: 'x' }, { id: 'b' }], written: 0, refused: 2 },
    storeError: 'Could not write.',
  }).notes;
  assert.deepEqual(notes, [
    "2 patch(es) could not be moved from this plug-in window's storage into the folder: A (x), b (unknown error). They stay in this window's storage and the move is tried again next time.",
    '2 stored preset(s) were made by a newer version of Orvane and were left where they are.',
    'Could not write.',
  ]);
  assert.deepEqual(storeLineModel({ ...STORE, folder: '/p', migration: { failed: [], written: 3, refused: 0 } }).notes,
    ["Moved 3 patch(es) from this plug-in window's storage into /p."]);
  assert.deepEqual(storeLineModel({
    ...STORE, folder: '/p', migration: { failed: [], written: 1, error: 'could not write /p/library.json', refused: 0 },
  }).notes, [
    "Moved 1 patch(es) from this plug-in window's storage into /p.",
    "The stars from this plug-in window's storage could not be kept in the folder (could not write /p/library.json). They stay in this window's storage and the move is tried again next time.",
  ]);
});

test('the loaded patch\'s heading and the save line after a rebuild', () => {
  assert.deepEqual(headingWords({ name: null, edited: false }), {
    name: '…', title: "Waiting for the engine's registry.", label: 'Loaded patch: waiting for the engine', edited: false,
  });
  assert.deepEqual(headingWords({ name: 'Bass', edited: true }), {
    name: 'Bass', title: 'Bass — edited since it was loaded', label: 'Loaded patch Bass, edited', edited: true,
  });
  assert.equal(headingWords({ name: 'Bass', edited: false }).label, 'Loaded patch Bass, unedited');
  assert.deepEqual(savedOutcome({ name: 'Bass 2', replaced: false }), { text: 'Saved "Bass 2" as a new patch.', kind: 'saved' });
  assert.deepEqual(savedOutcome({ name: 'Bass', replaced: true }),
    { text: 'Updated "Bass" — the saved patch now holds what you have.', kind: 'updated' });
});

test('the tag editor: a category word refused, suggestions prefix first and at most 8, commas', () => {
  assert.equal(categoryTagRefusal('pad'), 'Pad is a category. Choose it from the category beside the author.');
  const library = ['acid', 'airy', 'bright', 'dark', 'factory', 'init', 'pad', 'warm', 'wide', 'x1', 'x2', 'x3', 'x4', 'x5', 'x6', 'x7', 'x8'];
  const isCategory = (t) => t === 'pad';
  assert.deepEqual(tagSuggestions('', library, new Set(['warm']), isCategory),
    ['acid', 'airy', 'bright', 'dark', 'wide', 'x1', 'x2', 'x3']);
  assert.deepEqual(tagSuggestions('r', library, new Set(), isCategory), ['airy', 'bright', 'dark', 'warm']);
  assert.deepEqual(tagSuggestions('w', library, new Set(), isCategory), ['warm', 'wide']);
  assert.deepEqual(tagSuggestions('a', library, new Set(), isCategory), ['acid', 'airy', 'dark', 'warm']);
  assert.deepEqual(commaParts('warm, dark,'), { done: ['warm', ' dark'], rest: '' });
  assert.deepEqual(commaParts('warm'), { done: [], rest: 'warm' });
});

test('where the floating pieces open', () => {
  // The tag palette: at the pill's left within 8 .. width - 196; below when 86 px fit.
  assert.deepEqual(tagPalettePlace({ left: 2, top: 100, bottom: 120 }, 1000, 800), { left: 8, top: 124 });
  assert.deepEqual(tagPalettePlace({ left: 900, top: 100, bottom: 120 }, 1000, 800), { left: 804, top: 124 });
  assert.deepEqual(tagPalettePlace({ left: 300, top: 700, bottom: 720 }, 1000, 800), { left: 300, top: 610 });
  assert.deepEqual(tagPalettePlace({ left: 300, top: 690, bottom: 710 }, 1000, 800), { left: 300, top: 714 });
  assert.deepEqual(bankMenuPlace({ left: 900, bottom: 50 }, 1000), { left: 744, top: 54 });
  // Suggestions: below when 22 px a row plus 8 fits with 4 to spare, else above; 160 wide.
  assert.deepEqual(tagSuggestPlace({ left: 10, top: 600, bottom: 620, width: 100 }, 3, 800),
    { left: 10, top: 622, width: 160, above: false });
  assert.deepEqual(tagSuggestPlace({ left: 10, top: 710, bottom: 730, width: 200 }, 3, 800),
    { left: 10, top: 634, width: 200, above: true });
  // Scrolling a row into view centres it, never above the top.
  assert.equal(centredScrollTop(0, 500, 100, 400, 86), 243);
  assert.equal(centredScrollTop(0, 120, 100, 400, 86), 0);
});
