// The patch library in memory: the rows and Init, stars, banks with their listing and
// actions (and what a refused action leaves), the multi-row selection, and maps keyed by a
// patch id such as "__proto__".

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { registerStep } from '../../src/util/hinge.js';
import {
  acknowledged, bankFlags, factoryStore, favOverlay, presetStore,
} from '../../src/library/library_state.js';
import { presetAll } from '../../src/library/rows.js';
import { presetFavColorOk, presetMirrorStars } from '../../src/library/stars.js';
import { presetAdoptStoredMaps } from '../../src/library/stored_maps.js';
import { presetBankOf } from '../../src/library/bank_of.js';
import {
  presetBankFlagsState, presetBankReport, presetBanks, presetDeleteBank, presetMovePatches, presetRenameBank,
  presetSetBankShips,
} from '../../src/library/banks.js';
import { presetFilterState, presetQuery, presetSetFilter } from '../../src/library/query.js';
import {
  presetClearSelection, presetSelectClick, presetSelectionState, presetSelectRows,
} from '../../src/library/selection.js';
import { setSoundDesigner } from '../../src/library/sound_designer.js';
import { presetEntryHash } from '../../src/library/patch_hash.js';
import { plain } from '../support/patches.mjs';
import { resetLibrary, shippedRow, userRow } from '../support/library.mjs';

const ids = (rows) => rows.map((r) => r.id);

test('presetAll: Init with the registry\'s defaults, the shipped rows in bank order, then the player\'s rows', () => {
  resetLibrary({
    shipped: [shippedRow('factory:b', 'B'), shippedRow('factory:a', 'A')],
    mine: [userRow('p2', 'Newest'), userRow('p1', 'Older')],
  });
  const rows = presetAll();
  assert.deepEqual(ids(rows), ['factory:init', 'factory:b', 'factory:a', 'p2', 'p1']);
  const [init] = rows;
  assert.equal(Object.keys(init.values).length, 897);
  assert.equal(init.values.cutoff, 1200);
  assert.deepEqual(init.routes, []);
  assert.deepEqual(init.tags, ['factory', 'init']);
  assert.equal(init.hash, 'b25b2199');
  assert.equal(init.hash, presetEntryHash({ routes: [], values: {} }));
  assert.equal(init.factory, true);
  assert.equal(init.category, 'Init');
  // Each call derives a fresh Init: a caller cannot change the next one.
  init.tags.push('changed');
  assert.deepEqual(presetAll()[0].tags, ['factory', 'init']);
  assert.throws(() => {
    init.values.cutoff = 5;
  }, TypeError);

  resetLibrary({ registry: false });
  assert.equal(Object.keys(presetAll()[0].values).length, 0, 'before the registry Init has no values');
});

test('stars: seven colour names, mirrored onto every row, "" a star without colour', () => {
  for (const c of ['', 'gold', 'red', 'orange', 'green', 'blue', 'purple']) assert.equal(presetFavColorOk(c), true, c);
  for (const c of ['Gold', 'pink', 'slate', ' gold', null, undefined, 0, ['red']]) assert.equal(presetFavColorOk(c), false, String(c));

  resetLibrary({ shipped: [shippedRow('factory:a', 'A')], mine: [userRow('p1', 'One'), userRow('p2', 'Two')] });
  favOverlay.set('factory:a', 'red');
  favOverlay.set('p1', '');
  favOverlay.set('factory:init', 'gold');
  presetMirrorStars();
  const stars = () => presetAll().map((r) => [r.id, r.favorite, r.favoriteColor]);
  assert.deepEqual(stars(), [
    ['factory:init', true, 'gold'], ['factory:a', true, 'red'], ['p1', true, ''], ['p2', false, ''],
  ]);
  favOverlay.delete('factory:a');
  favOverlay.set('p2', 'blue');
  presetMirrorStars();
  assert.deepEqual(stars().slice(1), [['factory:a', false, ''], ['p1', true, ''], ['p2', true, 'blue']]);
});

test('stored stars, answers and bank flags lose a bad entry alone', () => {
  resetLibrary({ mine: [userRow('p1', 'One'), userRow('__proto__', 'Proto')] });
  presetAdoptStoredMaps(JSON.parse(`{
    "favorites": {"p1": "red", "p2": "pink", "": "gold", "__proto__": "", "p3": null},
    "acknowledged": {"p1": "0123abcd", "p2": "0123ABCD", "p3": "0123abc", "__proto__": "ffffffff"},
    "banks": {"Drums": {"ships": true}, "Perc": {"ships": "yes"}, "factory": {"ships": true}, " Pad": {},
              "My Patches": {}, "Keys": null, "__proto__": {"ships": true}}
  }`));
  assert.deepEqual([...favOverlay], [['p1', 'red'], ['__proto__', '']]);
  assert.deepEqual([...acknowledged], [['p1', '0123abcd'], ['__proto__', 'ffffffff']]);
  assert.deepEqual(plain(presetBankFlagsState()), {
    Drums: { ships: true }, Perc: { ships: false }, Keys: { ships: false }, ['__proto__']: { ships: true },
  });
  assert.deepEqual(presetStore.map((r) => r.favorite), [true, true]);
  // A map that is not an object empties its map.
  presetAdoptStoredMaps({ favorites: ['p1'], acknowledged: 'p1', banks: null });
  assert.equal(favOverlay.size + acknowledged.size + bankFlags.size, 0);
});

test('presetBankOf: the stored bank when valid, else Factory for shipped rows and My patches for the player\'s', () => {
  resetLibrary();
  const rows = [
    [shippedRow('factory:a', 'A'), 'Factory'],
    [shippedRow('factory:b', 'B', { bank: 'Expansion' }), 'Expansion'],
    [{ id: 'factory:c', name: 'C' }, 'Factory'],
    [userRow('p1', 'One'), 'My patches'],
    [{ id: 'p2', name: 'Two' }, 'My patches'],
    [userRow('p3', 'Three', { bank: 'FACTORY' }), 'Factory'],
    [userRow('p4', 'Four', { bank: 'my PATCHES' }), 'My patches'],
    [userRow('p5', 'Five', { bank: ' Drums' }), 'My patches'],
    [userRow('p6', 'Six', { bank: 'Drums' }), 'Drums'],
    [userRow('p7', 'Seven', { bank: 'x'.repeat(41) }), 'My patches'],
    [userRow('p8', 'Eight', { bank: 'a\tb' }), 'My patches'],
    [userRow('p9', 'Nine', { bank: 7 }), 'My patches'],
  ];
  for (const [row, bank] of rows) assert.equal(presetBankOf(row), bank, row.id);
});

test('presetBanks: order, counts, collation, flagged empty banks and shadowed shipped rows', () => {
  const store = resetLibrary({
    shipped: [
      shippedRow('factory:a', 'A'), shippedRow('factory:b', 'B', { bank: 'Expansion' }),
      shippedRow('factory:c', 'C'),
    ],
    mine: [
      userRow('p1', 'One', { bank: 'Bank 10' }), userRow('p2', 'Two', { bank: 'bank 2' }),
      userRow('p3', 'Three', { bank: 'Élan' }), userRow('p4', 'Four', { bank: 'Drums' }), userRow('p5', 'Five'),
      userRow('p7', 'Seven', { bank: 'Ez' }), userRow('p8', 'Eight', { bank: 'eb' }),
      // A Factory file standing for the shipped row "C": the shipped row leaves the counts.
      userRow('p6', 'C', { bank: 'Factory', factoryId: 'factory:c' }),
    ],
  });
  bankFlags.set('Zeta', { ships: true });
  bankFlags.set('Empty', { ships: false });
  const listing = () => presetBanks().map((b) => [b.name, b.count, b.shipped, b.ships]);
  // Factory counts "A" and the file standing for "C"; Init, listed first, is no bank's patch.
  assert.deepEqual(listing(), [
    ['Factory', 2, true, true], ['Expansion', 1, true, false], ['My patches', 1, false, false],
    ['bank 2', 1, false, false], ['Bank 10', 1, false, false], ['Drums', 1, false, false], ['eb', 1, false, false],
    ['Élan', 1, false, false], ['Empty', 0, false, false], ['Ez', 1, false, false], ['Zeta', 0, false, true],
  ]);
  assert.deepEqual(ids(presetQuery()), ['factory:init', 'factory:a', 'factory:b', 'p1', 'p2', 'p3', 'p4', 'p5', 'p7', 'p8', 'p6']);

  // The last patch of a flagged bank moves away: the bank stays, with 0; unflagged, it goes.
  bankFlags.clear();
  bankFlags.set('Drums', { ships: false });
  presetMovePatches(['p4', 'p3'], 'My patches');
  assert.deepEqual(presetBanks().find((b) => b.name === 'Drums'), {
    name: 'Drums', count: 0, shipped: false, ships: false,
  });
  assert.equal(presetBanks().some((b) => b.name === 'Élan'), false);
  assert.deepEqual(store.named('write').map((c) => c.slice(1)), [['p4', ''], ['p3', '']]);
  // The flag is a Sound Designer's: outside the mode it cannot be set.
  assert.equal(presetSetBankShips('Drums', true), false);
  setSoundDesigner(true, false);
  assert.equal(presetSetBankShips('Drums', true), true);
  for (const name of ['Factory', 'my patches', ' Drums', '']) assert.equal(presetSetBankShips(name, true), false, name);
  assert.deepEqual(presetBanks().find((b) => b.name === 'Drums').ships, true);
  assert.deepEqual(store.named('writeFavorites'), [['writeFavorites', undefined]]);
});

// The library every action row starts from: Drums holds two of the player's patches and one
// shipped patch; Perc one patch; flags on both.
function bankFixture() {
  const store = resetLibrary({
    shipped: [shippedRow('factory:kit', 'Kit', { bank: 'Drums' }), shippedRow('factory:a', 'A')],
    mine: [
      userRow('p1', 'Kick', { bank: 'Drums' }), userRow('p2', 'Snare', { bank: 'Drums' }),
      userRow('p3', 'Conga', { bank: 'Perc' }), userRow('p4', 'Pad 1'),
    ],
  });
  bankFlags.set('Drums', { ships: true });
  bankFlags.set('Perc', { ships: false });
  return store;
}

test('bank actions: reports, refusals and flags, one table', () => {
  const rows = [
    // [action, result, report text or null, banks of p1..p4, flags after]
    [() => presetRenameBank('Drums', ' Perc '), { moved: 2, bank: 'Perc', merged: true }, 'Joined Drums to Perc: 2 patches.',
      ['Perc', 'Perc', 'Perc', ''], { Perc: { ships: true } }],
    [() => presetRenameBank('Drums', 'Beats'), { moved: 2, bank: 'Beats', merged: false }, 'Renamed Drums to Beats: 2 patches.',
      ['Beats', 'Beats', 'Perc', ''], { Beats: { ships: true }, Perc: { ships: false } }],
    [() => presetRenameBank('Drums', 'Drums'), { moved: 0, bank: 'Drums', merged: false }, null,
      ['Drums', 'Drums', 'Perc', ''], { Drums: { ships: true }, Perc: { ships: false } }],
    [() => presetDeleteBank('Drums'), { moved: 2 }, 'Deleted the bank Drums: 2 patches moved to My patches.',
      ['', '', 'Perc', ''], { Perc: { ships: false } }],
    [() => presetMovePatches(['p4', 'p3', 'factory:a', 'nope', 'p4'], 'Keys'), { moved: 2, bank: 'Keys' },
      'Moved 2 patches to Keys.', ['Drums', 'Drums', 'Keys', 'Keys'], { Drums: { ships: true }, Perc: { ships: false } }],
    // A typed name in another letter case files into the bank that exists.
    [() => presetMovePatches(['p4'], ' drums'), { moved: 1, bank: 'Drums' },
      'Moved 1 patch to Drums.', ['Drums', 'Drums', 'Perc', 'Drums'], { Drums: { ships: true }, Perc: { ships: false } }],
    [() => presetRenameBank('Drums', 'PERC'), { moved: 2, bank: 'Perc', merged: true }, 'Joined Drums to Perc: 2 patches.',
      ['Perc', 'Perc', 'Perc', ''], { Perc: { ships: true } }],
    [() => presetRenameBank('Drums', 'DRUMS'), { moved: 2, bank: 'DRUMS', merged: false }, 'Renamed Drums to DRUMS: 2 patches.',
      ['DRUMS', 'DRUMS', 'Perc', ''], { DRUMS: { ships: true }, Perc: { ships: false } }],
    [() => presetMovePatches(['p1'], 'MY PATCHES'), { moved: 1, bank: 'My patches' }, 'Moved 1 patch to My patches.',
      ['', 'Drums', 'Perc', ''], { Drums: { ships: true }, Perc: { ships: false } }],
    [() => presetRenameBank('Factory', 'Mine'), { error: 'Factory is a built-in bank and keeps its name.' }],
    [() => presetRenameBank(' my patches', 'Mine'), { error: 'My patches is a built-in bank and keeps its name.' }],
    [() => presetRenameBank('Drums', 'my patches'),
      { error: 'My patches is one of the built-in banks. Select the patches and move them there instead.' }],
    [() => presetRenameBank('Drums', 'FACTORY'),
      { error: 'Factory is one of the built-in banks. Select the patches and move them there instead.' }],
    [() => presetRenameBank('Drums', 'a\nb'), { error: 'A bank name is 1 to 40 characters, with no line breaks or tabs.' }],
    [() => presetRenameBank('Drums', '   '), { error: 'A bank name is 1 to 40 characters, with no line breaks or tabs.' }],
    [() => presetMovePatches(['p4'], 'x'.repeat(41)), { error: 'A bank name is 1 to 40 characters, with no line breaks or tabs.' }],
    [() => presetMovePatches(['p4'], 'Tab\tbed'), { error: 'A bank name is 1 to 40 characters, with no line breaks or tabs.' }],
    [() => presetMovePatches(['p4'], null), { error: 'A bank name is 1 to 40 characters, with no line breaks or tabs.' }],
    [() => presetMovePatches(['p4'], ' factory '), { error: 'Only Sound Designer Mode files patches into Factory.' }],
    [() => presetDeleteBank('Factory'), { error: 'Factory is a built-in bank and cannot be deleted.' }],
    [() => presetDeleteBank('My patches'), { error: 'My patches is a built-in bank and cannot be deleted.' }],
    [() => presetDeleteBank(undefined), { error: 'A bank name is 1 to 40 characters, with no line breaks or tabs.' }],
    [() => presetRenameBank({}, []), { error: 'A bank name is 1 to 40 characters, with no line breaks or tabs.' }],
    [() => presetMovePatches('p4', 'Keys'), { moved: 0, bank: 'Keys' }, 'Moved 0 patches to Keys.',
      ['Drums', 'Drums', 'Perc', ''], { Drums: { ships: true }, Perc: { ships: false } }],
  ];
  for (const [action, result, text, banks, flags] of rows) {
    const store = bankFixture();
    const before = JSON.stringify([factoryStore, presetStore]);
    const got = action();
    const where = text ?? result.error ?? 'same name';
    for (const k of Object.keys(result)) assert.deepEqual(got[k], result[k], `${where}: ${k}`);
    assert.deepEqual(got.skipped, [], where);
    if (result.error) {
      assert.equal(got.moved, 0, where);
      assert.equal(JSON.stringify([factoryStore, presetStore]), before, `${where}: nothing changed`);
      assert.deepEqual(store.calls, [], `${where}: nothing written`);
      assert.equal(presetBankReport, null, `${where}: no report`);
      continue;
    }
    assert.deepEqual(presetBankReport, text === null ? null : { text, kind: 'ok' }, where);
    assert.deepEqual(presetStore.map((p) => p.bank), banks, `${where}: banks`);
    assert.deepEqual(plain(presetBankFlagsState()), flags, `${where}: flags`);
    assert.equal(presetStore.length, 4, `${where}: no patch deleted`);
    assert.deepEqual(factoryStore.map((s) => s.bank), ['Drums', undefined], `${where}: shipped banks unchanged`);
    assert.equal(store.named('write').length, got.moved, `${where}: one write per moved patch`);
  }
  // Sound Designer Mode files into Factory.
  bankFixture();
  setSoundDesigner(true, false);
  assert.deepEqual(presetMovePatches(['p4'], 'factory').bank, 'Factory');
  assert.equal(presetStore[3].bank, 'Factory');
});

test('renaming away from a filtered bank takes the filter along; deleting clears it', () => {
  bankFixture();
  factoryStore.splice(0, 1); // no shipped patch left in Drums
  presetSetFilter({ bank: 'Drums' });
  presetRenameBank('Drums', 'Beats');
  assert.equal(presetFilterState().bank, 'Beats');
  presetDeleteBank('Beats');
  assert.equal(presetFilterState().bank, '');
  // A bank that keeps a shipped patch keeps the filter too.
  bankFixture();
  presetSetFilter({ bank: 'Drums' });
  presetRenameBank('Drums', 'Beats');
  assert.equal(presetFilterState().bank, 'Drums');
  assert.deepEqual(ids(presetQuery()), ['factory:kit']);
});

test('rows that stay: read-only rows, and a stub that is read once and moves once its file arrived', () => {
  const store = resetLibrary({
    mine: [
      userRow('p1', 'Pad 1', { readOnly: true }), userRow('p2', 'Pad 2', { stub: true }),
      userRow('p3', 'Pad 3', { readOnly: true }), userRow('p4', 'Pad 4'),
    ],
  });
  let got = presetMovePatches(['p2'], 'Pads');
  assert.deepEqual(got, {
    moved: 0,
    skipped: [{ id: 'p2', name: 'Pad 2', reason: 'it is still being read from the folder; try again in a moment' }],
    bank: 'Pads',
  });
  assert.deepEqual(presetBankReport, {
    text: 'Moved 0 patches to Pads. "Pad 2" stayed: it is still being read from the folder; try again in a moment.',
    kind: 'warn',
  });
  presetMovePatches(['p2'], 'Pads');
  assert.deepEqual(store.named('read'), [['read', 'p2']], 'the file is asked for once');
  presetStore[1].stub = false; // the read answer arrived
  got = presetMovePatches(['p2'], 'Pads');
  assert.equal(got.moved, 1);
  assert.equal(presetStore[1].bank, 'Pads');

  got = presetMovePatches(['p1', 'p3', 'p4'], 'Pads');
  assert.equal(got.moved, 1);
  assert.deepEqual(presetBankReport, {
    text: 'Moved 1 patch to Pads. 2 stayed, "Pad 1" among them: the folder does not let this window write it.',
    kind: 'warn',
  });
  assert.deepEqual(presetStore.map((p) => p.bank), ['', 'Pads', '', 'Pads']);
  assert.deepEqual(store.named('write').map((c) => c[1]), ['p2', 'p4']);
});

test('selection: only the player\'s writable rows, ranges in list order, a hidden anchor toggles', () => {
  resetLibrary({
    shipped: [shippedRow('factory:a', 'A')],
    mine: ['p1', 'p2', 'p3', 'p4', 'p5', 'p6'].map((id) => userRow(id, `Row ${id}`, { readOnly: id === 'p3' })),
  });
  const repaints = [];
  registerStep('presetView', 'repaintSelection', () => repaints.push(presetSelectionState()));
  assert.deepEqual(presetSelectClick('factory:a'), []);
  assert.deepEqual(presetSelectClick('p3'), []);
  assert.deepEqual(presetSelectClick('p2'), ['p2']);
  assert.deepEqual(presetSelectClick('p5', true), ['p2', 'p4', 'p5'], 'p3 is read-only');
  assert.deepEqual(presetSelectClick('p1', true), ['p2', 'p4', 'p5', 'p1'], 'the anchor stayed on p2');
  assert.deepEqual(presetSelectClick('p4'), ['p2', 'p5', 'p1'], 'a toggle removes and moves the anchor');
  assert.ok(repaints.length >= 4);

  presetClearSelection();
  presetSelectClick('p2');
  presetSetFilter({ text: 'row p5' }); // the anchor p2 is hidden
  assert.deepEqual(presetSelectClick('p5', true), ['p2', 'p5']);
  presetSetFilter({ text: '' });
  assert.deepEqual(presetSelectRows(['p6', 'factory:a', 'p3', 'zz', 'p1']), ['p6', 'p1']);
  // A row leaving the player's store leaves the selection.
  presetStore.splice(0, 1);
  assert.deepEqual(presetSelectionState(), ['p6']);
  // Moving clears the selection.
  presetMovePatches(presetSelectionState(), 'Keep');
  assert.deepEqual(presetSelectionState(), []);
});

test('a patch with the id "__proto__" is starred, filed, searched and chosen like any other', () => {
  const store = resetLibrary({ mine: [userRow('__proto__', 'Proto Patch'), userRow('p1', 'Other')] });
  presetAdoptStoredMaps(JSON.parse('{"favorites": {"__proto__": "green"}, "banks": {"__proto__": {"ships": true}}}'));
  assert.deepEqual([presetStore[0].favorite, presetStore[0].favoriteColor], [true, 'green']);
  assert.equal(presetMovePatches(['__proto__'], '__proto__').moved, 1);
  assert.deepEqual(store.named('write'), [['write', '__proto__', '__proto__']]);
  assert.deepEqual(presetBanks().find((b) => b.name === '__proto__'), {
    name: '__proto__', count: 1, shipped: false, ships: true,
  });
  assert.deepEqual(ids(presetQuery({ text: 'proto patch', favoritesOnly: true, bank: '__proto__' })), ['__proto__']);
  assert.deepEqual(presetSelectClick('__proto__'), ['__proto__']);
  assert.equal(Object.prototype.hasOwnProperty.call(presetBankFlagsState(), '__proto__'), true);
  assert.equal({}.ships, undefined, 'Object.prototype untouched');
});

test('a shipped row leaves the list while a shipping file stands for it, by its link or by its release source', () => {
  resetLibrary({
    shipped: [
      shippedRow('factory:a', 'A'), shippedRow('factory:b', 'B', { source: { id: 'p2', hash: '01234567' } }),
      shippedRow('factory:c', 'C', { bank: 'Live' }),
    ],
    mine: [
      userRow('p1', 'A', { factoryId: 'factory:a' }), userRow('p2', 'B'), userRow('p3', 'C', { factoryId: 'factory:c', bank: 'Live' }),
      userRow('p4', 'X', { factoryId: 'factory:..', bank: 'Factory' }),
    ],
  });
  const listed = () => ids(presetQuery()).filter((id) => id.startsWith('factory:') && id !== 'factory:init');
  assert.deepEqual(listed(), ['factory:a', 'factory:b', 'factory:c'], 'files in My patches and an unflagged bank ship nothing');
  presetStore[0].bank = 'Factory';
  presetStore[1].tags = ['FACTORY '];
  bankFlags.set('Live', { ships: true });
  assert.deepEqual(listed(), []);
  assert.deepEqual(presetBanks().map((b) => [b.name, b.count]), [['Factory', 2], ['Live', 1], ['My patches', 1]]);
  // Moved to My patches, the file stops standing for its entry.
  presetMovePatches(['p1'], 'My patches');
  assert.deepEqual(listed(), ['factory:a']);
});
