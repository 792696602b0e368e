// Saving, relabelling, deleting and starring, in Node on the engine's real registry with the
// file store posting into a recording transport: what a save writes and where it lands, the
// intent of a typed name and the free name, deleting, relabelling and the stars as tables,
// the texts a player types, the copy, and the browser's pinned button with its warnings.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shippedRow, userRow } from '../support/library.mjs';
import { freshStore } from '../support/store.mjs';
import { defsById, replaceHostInfo } from '../../src/registry/page_state.js';
import { registerStep } from '../../src/util/hinge.js';
import { setParam } from '../../src/registry/param_writer.js';
import { addModRoute } from '../../src/modulation/route_mirror.js';
import { factoryBankVersion, presetStore } from '../../src/library/library_state.js';
import { registryIds } from '../../src/library/registry_ids.js';
import { presetEntryHash } from '../../src/library/patch_hash.js';
import { notePatchLoaded, patchChipState } from '../../src/library/loaded_patch.js';
import { presetLoad } from '../../src/library/preset_load.js';
import { presetSetFilter } from '../../src/library/query.js';
import { presetSaveLineState } from '../../src/library/save_line.js';
import { presetFreeName } from '../../src/library/name_match.js';
import { presetSaveIntent, saveIntentMessage } from '../../src/library/save_intent.js';
import { presetSave } from '../../src/library/preset_save.js';
import { presetDelete } from '../../src/library/preset_delete.js';
import { presetRelabel } from '../../src/library/relabel.js';
import { BANK_FACTORY_ERROR } from '../../src/library/banks.js';
import {
  presetFavoriteState, presetSetFavorite, presetSetFavoriteColor, presetToggleFavorite,
} from '../../src/library/favorites.js';
import { presetSaveAsCopy } from '../../src/library/save_copy.js';
import {
  presetCategorySuggestedId, presetPendingTagsValue, presetSavedState, presetSaveNameTyped, presetSetPendingTags,
} from '../../src/library/save_form.js';
import { presetSaveButtonWords, presetSaveLoadedSound } from '../../src/library/save_loaded.js';
import { holdSwitch } from '../../src/shell/machine_prefs.js';
import { storeState } from '../../src/library/store_state.js';
import { setSoundDesigner } from '../../src/library/sound_designer.js';

const d = (id) => defsById.get(id);
const chip = () => [patchChipState().name, patchChipState().id, patchChipState().edited];
const written = (ofType) => ofType('writePatch').map((m) => m.patch.id);

// The browser's inline editors as the save commands reach them: a name editor the test
// opens and closes, and every request recorded.
function standInBrowser() {
  const browser = { open: false, editor: null, calls: [] };
  registerStep('presetBrowser', 'setPresetBrowser', (open) => {
    browser.calls.push(['setPresetBrowser', open]);
    browser.open = open;
  });
  registerStep('presetBrowser', 'presetBrowserState', () => ({ open: browser.open }));
  registerStep('presetBrowser', 'openInlineEdit', (field, opts) => {
    browser.calls.push(['openInlineEdit', field, opts]);
    browser.editor = { field, text: opts?.text ?? '', saveAs: opts?.saveAs === true };
    return true;
  });
  registerStep('presetBrowser', 'finishInlineEdit', (keep) => {
    browser.calls.push(['finishInlineEdit', keep]);
    browser.editor = null;
    return true;
  });
  registerStep('presetBrowser', 'inlineEditState', () => browser.editor);
  return browser;
}

test('a save captures every value with each routed depth on its route; a new patch gets a fresh id, its parent and this build, in place keeps id, star and place', () => {
  const { ofType } = freshStore({
    shipped: [shippedRow('factory:iron', 'Iron Ladder Bass', { hash: 'abcdef01', values: { cutoff: 300 } })],
    mine: [userRow('p1', 'Bass', { values: { cutoff: 500 } }), userRow('p2', 'Pad', { values: { cutoff: 700 } })],
  });
  replaceHostInfo({ version: '0.5.0', format: 'VST3 plug-in' });
  presetSetFavorite('p2', true, 'red');
  presetLoad('factory:iron');
  assert.equal(addModRoute(0, 0), 0);
  setParam(d('mod1_depth'), 2.5);
  setParam(d('mod5_depth'), 1.25);

  const fresh = presetSave({ name: '  Deep \t Growl ' });
  assert.match(fresh.id, /^p[0-9a-z]+$/);
  assert.equal(fresh.name, 'Deep Growl');
  assert.equal(fresh.replaced, false);
  assert.deepEqual(fresh.basedOn, { id: 'factory:iron', name: 'Iron Ladder Bass', hash: 'abcdef01' });
  assert.deepEqual([fresh.madeWith, fresh.bankVersion, fresh.format, fresh.factory, fresh.bank],
    ['0.5.0', factoryBankVersion, 12, false, '']);
  assert.deepEqual(fresh.routes, [{
    slot: 0, source: 0, destination: 0, depth: 2.5,
  }]);
  assert.deepEqual(Object.keys(fresh.values).sort(), registryIds().filter((id) => id !== 'mod1_depth').sort(),
    'the full map, less the routed slot\'s depth');
  assert.equal(fresh.values.mod5_depth, 1.25, 'an unrouted slot\'s depth stays a value');
  assert.equal(fresh.values.cutoff, 300);
  assert.deepEqual(presetStore.map((r) => r.id), [fresh.id, 'p1', 'p2'], 'a new patch goes to the front');
  assert.deepEqual(chip(), ['Deep Growl', fresh.id, false], 'and is loaded, unedited');
  assert.deepEqual(presetSavedState(), { id: fresh.id, name: 'Deep Growl', replaced: false });
  const body = ofType('writePatch').at(-1).patch;
  assert.deepEqual([body.id, body.name, body.routes, body.values.cutoff], [fresh.id, 'Deep Growl', fresh.routes, 300]);

  presetLoad('p2');
  setParam(d('cutoff'), 900);
  const again = presetSave({ name: 'Pad' });
  assert.deepEqual([again.id, again.replaced, again.values.cutoff, again.basedOn], ['p2', true, 900, null]);
  assert.deepEqual(presetStore.map((r) => r.id), [fresh.id, 'p1', 'p2'], 'saved in place, the list not reordered');
  assert.deepEqual(presetFavoriteState('p2'), { favorite: true, color: 'red' });
  assert.equal(presetStore[2].favorite, true);
  assert.deepEqual(chip(), ['Pad', 'p2', false]);

  presetLoad('p1');
  assert.equal(presetSave({ name: 'Bass Copy' }).basedOn.hash, presetEntryHash(presetStore.find((r) => r.id === 'p1')),
    'a player\'s parent is remembered by its content hash');
  assert.equal(presetSave({ name: '   ' }).name, 'Untitled');
  notePatchLoaded('', null);
  assert.equal(presetSave({ name: 'From Nothing' }).basedOn, null, '"Unsaved" has no parent');
  presetStore.push(userRow('p9', 'Listed Only', { stub: true }));
  notePatchLoaded('Listed Only', null, { id: 'p9' });
  assert.equal(presetSave({ name: 'From A Stub' }).basedOn, null, 'nor has a row not read yet');

  presetStore.push(userRow('p3', 'bass'));
  assert.equal(presetSave({ name: ' BASS ' }).id, 'p1', 'a typed name resolves onto the first of two');
  assert.equal(presetSave({ id: 'p3', name: 'Bass' }).id, 'p3', 'an id names its row');
  assert.ok(written(ofType).every((id) => !id.startsWith('factory:')));
});

test('before the registry nothing is saved', () => {
  const { sent } = freshStore({ registry: false, mine: [userRow('p1', 'Bass')] });
  assert.equal(presetSave({ name: 'Bass' }), null);
  assert.equal(presetSaveAsCopy('Copy'), null);
  assert.equal(presetSaveLoadedSound(), null);
  assert.deepEqual(sent, []);
});

test('the intent of a typed name, and the free name offered for one that cannot be used', () => {
  freshStore({
    shipped: [shippedRow('factory:iron', 'Iron Ladder Bass'), shippedRow('factory:glass', 'Glass Keys')],
    mine: [userRow('p1', 'Bass'), userRow('p2', 'Pad'), userRow('p3', 'Locked', { readOnly: true }), userRow('p4', 'Glass Keys')],
  });
  presetLoad('p1');
  const rows = [
    ['   ', 'none', '', ''],
    [' bass ', 'overwrite', '', '"bass" is the patch you have loaded. Saving OVERWRITES it — press "Save as my patch" to replace it, or change the name to keep both.'],
    ['Pad', 'overwrite-other', '', '"Pad" is another patch you saved. Saving OVERWRITES it — press "Save as my patch" to replace it, or change the name to keep both.'],
    ['glass keys', 'overwrite-other', '', '"glass keys" is another patch you saved. Saving OVERWRITES it — press "Save as my patch" to replace it, or change the name to keep both.'],
    ['Iron Ladder Bass', 'factory', 'Iron Ladder Bass 2', '"Iron Ladder Bass" is a shipped patch and cannot be overwritten. Your copy will be saved as "Iron Ladder Bass 2" — press "Save as my patch" to keep that name, or type one of your own.'],
    ['init', 'factory', 'init 2', '"init" is a shipped patch and cannot be overwritten. Your copy will be saved as "init 2" — press "Save as my patch" to keep that name, or type one of your own.'],
    ['Locked', 'readonly', 'Locked 2', '"Locked" is a patch file this window cannot write over. Your copy will be saved as "Locked 2" — press "Save as my patch" to keep that name, or type one of your own.'],
    ['Something New', 'none', '', ''],
  ];
  for (const [typed, kind, suggestion, message] of rows) {
    const intent = presetSaveIntent(typed);
    assert.deepEqual(intent, { kind, name: typed.trim(), suggestion }, typed);
    assert.equal(saveIntentMessage(intent, 'Save as my patch'), message, typed);
  }
  presetStore.push(userRow('p5', 'iron ladder bass 2'));
  assert.equal(presetSaveIntent('Iron Ladder Bass').suggestion, 'Iron Ladder Bass 3', 'the next free number');

  for (let n = 2; n <= 999; n += 1) presetStore.push(userRow(`x${n}`, `X ${n}`));
  const before = Date.now();
  const free = presetFreeName('X');
  const stamp = parseInt(free.slice(2), 36);
  assert.match(free, /^X [0-9a-z]+$/);
  assert.ok(stamp >= before && stamp <= Date.now(), `${free} ends in the time in base 36`);

  const long = presetFreeName('a'.repeat(120));
  assert.deepEqual([Array.from(long).length, long.endsWith('a 2')], [120, true], 'a free name is still a name the folder takes');
});

test('deleting: the loaded patch keeps its name and loses its id, so the next save is a new patch; shipped and read-only rows stay', () => {
  const { ofType } = freshStore({
    shipped: [shippedRow('factory:iron', 'Iron Ladder Bass')],
    mine: [userRow('p1', 'Bass'), userRow('p2', 'Locked', { readOnly: true })],
  });
  presetLoad('p1');
  presetSave({ id: 'p1', name: 'Bass' });
  assert.equal(storeState.pendingWrites.has('p1'), true);
  const refused = [['factory:iron', 0], ['factory:init', 0], ['p2', 0], ['nope', 0], [42, 0]];
  for (const [id, n] of refused) assert.equal(presetDelete(id), n, String(id));
  assert.equal(presetDelete('p1'), 1);
  assert.deepEqual(presetStore.map((r) => r.id), ['p2']);
  assert.equal(storeState.pendingWrites.has('p1'), false, 'the write in flight is forgotten');
  assert.deepEqual(ofType('deletePatch').map((m) => m.id), ['p1']);
  assert.deepEqual(chip(), ['Bass', '', false]);
  const next = presetSave({ name: 'Bass' });
  assert.notEqual(next.id, 'p1');
  assert.equal(next.replaced, false);
});

test('relabelling: every refusal in its words, nothing written by one, and the changes kept as a patch keeps them', () => {
  const { ofType } = freshStore({
    shipped: [shippedRow('factory:iron', 'Iron Ladder Bass'), shippedRow('factory:pad', 'Warm Pad')],
    mine: [
      userRow('p1', 'Bass'), userRow('p2', 'Lead', { values: { voice_mode: 'MONO' } }),
      userRow('p3', 'My Iron', { factoryId: 'factory:iron' }), userRow('p4', 'Locked', { readOnly: true }),
      userRow('p5', 'Later', { stub: true }), userRow('p6', 'Shipping', { tags: ['factory', 'mine'] }),
    ],
  });
  presetLoad('p2');
  const rows = [
    ['p2', { name: '   ' }, 'A patch needs a name.'],
    ['p2', { name: 'x'.repeat(121) }, 'A name is at most 120 characters.'],
    ['p2', { name: ' bass ' }, 'You already have a patch called "bass". Choose another name.'],
    ['p2', { name: 'Locked' }, 'You already have a patch called "Locked". Choose another name.'],
    ['p2', { name: 'Iron Ladder Bass' }, '"Iron Ladder Bass" is a factory patch\'s name. Choose another name.'],
    ['p2', { name: 'init' }, '"init" is a factory patch\'s name. Choose another name.'],
    ['p3', { name: 'Warm Pad' }, '"Warm Pad" is a factory patch\'s name. Choose another name.'],
    ['p2', { author: 'Ada', bank: 'Factory' }, BANK_FACTORY_ERROR],
    ['p4', { author: 'Ada' }, 'That patch cannot be changed here.'],
    ['factory:iron', { author: 'Ada' }, 'That patch cannot be changed here.'],
    ['nope', { author: 'Ada' }, 'That patch cannot be changed here.'],
    ['p5', { author: 'Ada' }, 'That patch is still being read from the folder; try again in a moment.'],
  ];
  const before = JSON.stringify(presetStore);
  for (const [id, changes, error] of rows) assert.deepEqual(presetRelabel(id, changes), { ok: false, error }, error);
  assert.equal(JSON.stringify(presetStore), before, 'refusals change nothing');
  assert.deepEqual(ofType('writePatch'), [], 'and write nothing');

  assert.equal(presetRelabel('p3', { name: 'Iron Ladder Bass' }).ok, true, 'a linked file may take its own shipped name');
  const done = presetRelabel('p2', {
    name: ' Lead  Two ', author: ' Ada\tL ', category: 'pads', teaches: ' A  lead. ', bank: ' drums ',
    tags: ['Warm', ' dark ', 'bass', 'factory', 'init', ''],
  });
  assert.equal(done.ok, true);
  const e = done.entry;
  assert.deepEqual([e.name, e.author, e.category, e.teaches, e.bank], ['Lead Two', 'Ada L', 'Pad', 'A lead.', 'drums']);
  assert.deepEqual(e.tags.slice(0, 3), ['warm', 'dark', 'mono'], 'own tags first, then the derived ones; no category word or mark');
  assert.deepEqual(chip(), ['Lead Two', 'p2', false], 'the loaded name follows');
  assert.deepEqual(written(ofType), ['p3', 'p2']);

  const kept = presetRelabel('p6', { author: 'Ada', tags: ['solo'] });
  assert.ok(kept.entry.tags.includes('factory'), 'a file that ships keeps its factory tag');
  assert.equal(kept.entry.tags.includes('mine'), false, 'the own tags were replaced');
});

test('stars: a shipped patch\'s star writes no patch file; a colour always makes a favourite; the list refills only while it shows favourites', () => {
  const { ofType, view } = freshStore({
    shipped: [shippedRow('factory:iron', 'Iron Ladder Bass')], mine: [userRow('p1', 'Bass')],
  });
  assert.deepEqual(presetToggleFavorite('factory:iron'), { favorite: true, color: '' });
  assert.deepEqual(ofType('writeFavorites').at(-1).changes, [{ map: 'favorites', key: 'factory:iron', to: '' }]);
  assert.deepEqual(ofType('writePatch'), []);
  const rows = [
    [() => presetSetFavoriteColor('p1', 'red'), 'red', { favorite: true, color: 'red' }],
    [() => presetSetFavoriteColor('p1', ''), '', { favorite: true, color: '' }],
    [() => presetSetFavoriteColor('p1', 'pink'), null, { favorite: true, color: '' }],
    [() => presetSetFavorite('p1', true, 'nope'), { favorite: true, color: '' }, { favorite: true, color: '' }],
    [() => presetSetFavorite('p1', true, 'blue'), { favorite: true, color: 'blue' }, { favorite: true, color: 'blue' }],
    [() => presetToggleFavorite('p1'), { favorite: false, color: '' }, { favorite: false, color: '' }],
    [() => presetSetFavorite('p1', true), { favorite: true, color: '' }, { favorite: true, color: '' }],
  ];
  for (const [run, answer, state] of rows) {
    assert.deepEqual(run(), answer);
    assert.deepEqual(presetFavoriteState('p1'), state);
  }
  assert.deepEqual(presetSetFavorite('factory:init', true, 'gold'), { favorite: true, color: 'gold' });
  assert.equal(presetFavoriteState('factory:init').color, 'gold', 'Init is starred though no store holds it');
  assert.deepEqual([presetSetFavorite('', true), presetToggleFavorite('nope'), presetFavoriteState('nope')], [false, false, null]);
  assert.deepEqual(ofType('writePatch'), [], 'no star ever rewrites a patch');

  const stars = view.refreshStar.length;
  const refills = view.refreshRows;
  presetToggleFavorite('p1');
  assert.deepEqual([view.refreshStar.length - stars, view.refreshRows - refills], [1, 0], 'the star repaints in place');
  presetSetFilter({ favoritesOnly: true });
  const shown = view.refreshRows;
  presetToggleFavorite('p1');
  assert.deepEqual([view.refreshStar.length - stars, view.refreshRows - shown], [1, 1], 'the favourites list refills');
});

test('typed texts: controls read as spaces, runs collapse, lengths are cut in whole characters, category words are no tags', () => {
  freshStore({ mine: [userRow('p1', 'Bass')] });
  const face = '\u{1F600}';
  const rows = [
    ['name', 'A\u0007B\tC', 'A B C'],
    ['name', '  many    spaces \n ', 'many spaces'],
    ['name', face.repeat(130), face.repeat(120)],
    ['author', `${'a'.repeat(79)}${face}${face}`, `${'a'.repeat(79)}${face}`],
    ['author', ' Ada\u0000 Lovelace\u009f ', 'Ada Lovelace'],
    ['teaches', 'line one\nline two\u0000', 'line one line two'],
    ['teaches', 'x'.repeat(2100), 'x'.repeat(2000)],
  ];
  for (const [field, given, want] of rows) {
    presetLoad('p1');
    const saved = presetSave({ id: 'p1', name: 'Bass', [field]: given });
    assert.equal(saved[field], want, `save, ${field}: ${JSON.stringify(given).slice(0, 40)}`);
    if (field === 'name' && Array.from(given).length > 120) continue;
    assert.equal(presetRelabel('p1', { [field]: given }).entry[field], want, `relabel, ${field}`);
    presetRelabel('p1', { name: 'Bass' });
  }
  const tags = ['  Warm  Glow ', 'PAD', 'x'.repeat(50), '', 'warm glow'];
  const saved = presetSave({ id: 'p1', name: 'Bass', tags });
  assert.deepEqual(saved.tags.slice(0, 2), ['warm glow', 'x'.repeat(40)]);
  assert.equal(saved.tags.includes('pad'), false);
  assert.deepEqual(presetRelabel('p1', { tags }).entry.tags.slice(0, 2), ['warm glow', 'x'.repeat(40)]);
  const before = JSON.stringify(presetStore[0]);
  assert.equal(presetRelabel('p1', { tags: ['new'], name: '\u0007 \t' }).ok, false);
  assert.equal(JSON.stringify(presetStore[0]), before, 'a refused change leaves the row as it was');
  assert.deepEqual(presetSetPendingTags(' dark, Warm ,, bass,factory '), ['dark', 'warm']);
  assert.equal(presetSetPendingTags(null), null);
});

test('a copy takes the first free name, the source\'s labels or a suggested category, the Default Author and the pending tags', () => {
  const { ofType } = freshStore({
    storage: { 'orvane.author': 'Ada' },
    mine: [userRow('p1', 'Bass', {
      category: 'Bass', tags: ['gritty'], bank: 'Drums', teaches: 'Low.', author: 'Someone',
    })],
  });
  const browser = standInBrowser();
  presetLoad('p1');
  const copy = presetSaveAsCopy('');
  assert.deepEqual([copy.name, copy.category, copy.author, copy.bank, copy.teaches, copy.tags[0]],
    ['Bass 2', 'Bass', 'Ada', 'Drums', 'Low.', 'gritty']);
  assert.deepEqual(presetSaveLineState(), { text: 'Saved "Bass 2" as a new patch.', kind: 'saved' });
  assert.deepEqual(browser.calls.at(-1), ['openInlineEdit', 'name', {}], 'an unnamed copy is named next');
  assert.equal(presetCategorySuggestedId(), null);
  assert.equal(presetStore.find((r) => r.id === 'p1').tags[0], 'gritty', 'the original is left alone');

  presetLoad('factory:init');
  presetSetPendingTags('dark, warm');
  const named = presetSaveAsCopy('Deep Bass Thing', { author: 'Bo' });
  assert.deepEqual([named.name, named.category, named.author, named.bank, named.tags.slice(0, 2)],
    ['Deep Bass Thing', 'Bass', 'Bo', '', ['dark', 'warm']]);
  assert.deepEqual(named.basedOn, { id: 'factory:init', name: 'Init', hash: 'b25b2199' }, 'made from Init');
  assert.equal(presetCategorySuggestedId(), named.id, 'the category was only suggested');
  assert.equal(presetPendingTagsValue(), null, 'the pending tags went with the copy');
  assert.equal(presetRelabel(named.id, { category: 'Lead' }).ok, true);
  assert.equal(presetCategorySuggestedId(), null, 'touching the category ends the suggestion');
  assert.equal(presetSaveAsCopy('bass').name, 'bass 3', 'a name already answered to is made free');
  assert.equal(ofType('writePatch').length, 4);
});

test('the pinned button\'s words say what a press will do', () => {
  freshStore({
    shipped: [shippedRow('factory:iron', 'Iron Ladder Bass'), shippedRow('factory:sub', 'Sub Factory', { bank: 'Factory' })],
    mine: [userRow('p1', 'Bass')],
  });
  standInBrowser();
  const rows = [
    [() => presetLoad('p1'), 'Save patch', 'Write the sound you hear into "Bass"'],
    [() => presetSaveLoadedSound(), 'Replace sound', 'Write the sound you hear into "Bass"'],
    [() => presetLoad('factory:iron'), 'Save as my patch', 'Save what you hear as a patch of your own, then name it'],
    [() => {
      presetLoad('factory:sub');
      setSoundDesigner(true, false);
    }, 'Save factory patch', 'Write the sound you hear into the Factory patch "Sub Factory" for the next release'],
    [() => presetSaveLoadedSound(), 'Replace factory sound', 'Write the sound you hear into the Factory patch "Sub Factory" for the next release'],
  ];
  for (const [act, label, title] of rows) {
    act();
    assert.deepEqual(presetSaveButtonWords(), { label, title }, label);
  }
});

test('the pinned button: a warning first, then the confirming press writes over the patch the warning named, of either kind', () => {
  const { ofType } = freshStore({
    shipped: [shippedRow('factory:bass', 'Bass'), shippedRow('factory:iron', 'Iron Ladder Bass')],
    mine: [userRow('p1', 'Bass', { author: '', tags: ['mine'] }), userRow('p2', 'Pad')],
    storage: { 'orvane.author': 'Ada' },
  });
  const browser = standInBrowser();
  const line = () => presetSaveLineState();

  // On the player's own patch.
  presetLoad('p1');
  setParam(d('cutoff'), 1111);
  assert.equal(presetSaveLoadedSound(), null);
  assert.equal(line().kind, 'overwrite');
  assert.deepEqual(written(ofType), []);
  const own = presetSaveLoadedSound();
  assert.deepEqual([own.id, own.values.cutoff, own.author, own.tags[0]], ['p1', 1111, 'Ada', 'mine']);
  assert.deepEqual(line(), { text: 'Updated "Bass" — the saved patch now holds what you have.', kind: 'updated' });

  // "overwrite": on the shipped "Bass", the name is one of the player's own.
  presetLoad('factory:bass');
  setParam(d('cutoff'), 2222);
  assert.equal(presetSaveLoadedSound(), null);
  assert.deepEqual(line(), { text: '"Bass" is the patch you have loaded. Saving OVERWRITES it — press "Save as my patch" to replace it, or change the name to keep both.', kind: 'overwrite' });
  const over = presetSaveLoadedSound();
  assert.deepEqual([over.id, over.replaced, over.values.cutoff], ['p1', true, 2222], 'the player\'s "Bass" is overwritten, not copied');

  // "overwrite-other": the save starts from another of the player's names.
  presetLoad('p2');
  notePatchLoaded('', null);
  setParam(d('cutoff'), 3333);
  assert.equal(presetSaveLoadedSound(), null);
  assert.equal(line().kind, 'overwrite-other');
  presetSaveNameTyped('Pad ');
  assert.equal(line().kind, 'overwrite-other', 'the same name typed again keeps the warning');
  presetSaveNameTyped('Pads');
  assert.equal(line(), null, 'another text takes it down');
  assert.equal(presetSaveLoadedSound(), null, 'so the next press warns afresh');
  const other = presetSaveLoadedSound();
  assert.deepEqual([other.id, other.values.cutoff, presetStore.length], ['p2', 3333, 2]);

  // A shipped name: the free name is offered in the name editor, and a press keeps it.
  presetLoad('factory:iron');
  assert.equal(presetSaveLoadedSound(), null);
  assert.equal(line().kind, 'factory');
  assert.deepEqual(browser.calls.at(-1), ['openInlineEdit', 'name', { saveAs: true, text: 'Iron Ladder Bass 2' }]);
  const copy = presetSaveLoadedSound();
  assert.deepEqual([copy.name, copy.replaced, line().text], ['Iron Ladder Bass 2', false, 'Saved "Iron Ladder Bass 2" as a new patch.']);

  // With the question off, the player's own patch is written on the first press.
  holdSwitch('askBeforeOverwrite', false, false);
  presetLoad('p1');
  assert.equal(presetSaveLoadedSound().id, 'p1');
  assert.equal(written(ofType).length, 5);
});
