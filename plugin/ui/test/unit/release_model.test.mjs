// Where each shipped patch stands for the next release: the factory link's id rule, the
// source hash and the same-sound test, what a release would refuse, the release state of
// shipped rows and shipping files, and the factory folder line, over a small bank and over
// the 52 shipped entries, with the fixture's registry.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { factoryStore, presetStore } from '../../src/library/library_state.js';
import { presetFactoryIdOk } from '../../src/library/patch_ids.js';
import { presetSoundsAgree, presetSourceHash } from '../../src/library/release_sound.js';
import { presetReleaseMissing, presetReleaseNeedsText } from '../../src/library/release_missing.js';
import {
  presetFactoryFolderState, presetFolderMirrors, presetReleaseComputations, presetReleaseState, presetReleaseWord,
} from '../../src/library/release_state.js';
import {
  presetFactoryFolderButton, presetFactoryFolderLine, presetFactoryImportText,
} from '../../src/library/factory_folder.js';
import { presetAdoptFactoryBank } from '../../src/library/factory_adoption.js';
import { presetBanks, presetSetBankShips } from '../../src/library/banks.js';
import { presetShadowComputations, presetShadowedShipped } from '../../src/library/shadowed.js';
import { presetQuery } from '../../src/library/query.js';
import { setSoundDesigner } from '../../src/library/sound_designer.js';
import { presetInitRow } from '../../src/library/rows.js';
import { presetReleaseBox } from '../../src/library/release_box.js';
import { FACTORY_BANK } from '../../../../presets/factory-bank.mjs';
import { resetLibrary, shippedRow, userRow } from '../support/library.mjs';

test('presetFactoryIdOk: "factory:" and a patch id of 1 to 64 characters, not all full stops', () => {
  const cases = [
    ['factory:analog-bass', true],
    ['factory:A_z.0-9', true],
    [`factory:${'a'.repeat(64)}`, true],
    ['factory:', false],
    ['factory:..', false],
    [`factory:${'a'.repeat(65)}`, false],
    ['factory:a/b', false],
    ['factory:a b', false],
    ['analog-bass', false],
    ['Factory:analog-bass', false],
    [null, false],
    [42, false],
  ];
  for (const [id, ok] of cases) assert.equal(presetFactoryIdOk(id), ok, String(id));
});

test('presetSourceHash: values and filed routes only, routes in slot order; presetSoundsAgree within the round-trip tolerance', () => {
  resetLibrary();
  const file = {
    values: { cutoff: 800, env_s: 0.3 },
    routes: [{ slot: 3, source: 1, destination: 2, depth: 5 }, { slot: 0, source: 2, destination: 4, depth: -3 }],
  };
  const base = presetSourceHash(file);
  assert.match(base, /^[0-9a-f]{8}$/);
  const same = [
    ['routes reversed', { ...file, routes: [...file.routes].reverse() }],
    ['route keys a file does not carry', { ...file, routes: file.routes.map((r) => ({ ...r, name: 'x', live: true })) }],
    ['a route that is no object', { ...file, routes: [...file.routes, 7, null] }],
    ['name, tags and bank', { ...file, name: 'Other', tags: ['dark'], bank: 'Drums' }],
  ];
  for (const [what, entry] of same) assert.equal(presetSourceHash(entry), base, what);
  const differ = [
    ['a value', { ...file, values: { ...file.values, cutoff: 801 } }],
    ['a route depth', { ...file, routes: [{ ...file.routes[0], depth: 6 }, file.routes[1]] }],
    ['a route moved to another slot', { ...file, routes: [{ ...file.routes[0], slot: 4 }, file.routes[1]] }],
  ];
  for (const [what, entry] of differ) assert.notEqual(presetSourceHash(entry), base, what);

  const agree = [
    [{ values: { env_s: 0.3 } }, { values: { env_s: 0.30000001192092896 } }, true],
    [{ values: { env_s: 0.3 } }, { values: { env_s: 0.301 } }, false],
    // A sparse patch and one spelling out a default are one sound.
    [{ values: {} }, { values: { cutoff: 1200 } }, true],
    // A route's depth on the route or as its slot's value is one sound.
    [{ format: 12, values: {}, routes: [{ slot: 0, source: 1, destination: 2, depth: 4 }] },
      { format: 12, values: { mod1_depth: 4 }, routes: [{ slot: 0, source: 1, destination: 2 }] }, true],
    [{ format: 12, values: {}, routes: [{ slot: 0, source: 1, destination: 2 }] }, { format: 12, values: {} }, false],
    [{ values: {} }, null, false],
    ['patch', { values: {} }, false],
  ];
  for (const [a, b, expected] of agree) assert.equal(presetSoundsAgree(a, b), expected, JSON.stringify([a, b]));

  resetLibrary({ registry: false });
  assert.equal(presetSoundsAgree({ values: { env_s: 0.3 } }, { values: { env_s: 0.3 } }), false, 'nothing agrees before the registry');
});

test('presetReleaseMissing: description, category, name length and plain text, in that order', () => {
  const good = { name: 'Deep Kick', teaches: 'A kick drum with a long tail of pitch.', category: 'Percussion' };
  const categories = 'Bass, Lead, Pad, Keys, Pluck, Organ, Bells, Brass, Strings, Guitar, Vox, Chords, Sequence, Texture, Drone, Percussion, SFX';
  const cases = [
    [{}, []],
    [{ name: 'N'.repeat(22) }, []],
    [{ name: 'N'.repeat(23) }, ['a name of 22 characters or fewer']],
    [{ teaches: 'x'.repeat(20) }, ['a description of more than 20 characters']],
    [{ teaches: `  ${'x'.repeat(20)}  ` }, ['a description of more than 20 characters']],
    [{ teaches: 'x'.repeat(21) }, []],
    [{ category: '' }, ['a category']],
    [{ category: '  ' }, ['a category']],
    [{ category: ' Bass ' }, []],
    [{ category: 'Synth' }, [`a category from the list (${categories}) instead of Synth`]],
    [{ name: 'Café Keys' }, ['plain ASCII in the name and description']],
    [{ teaches: 'A kick drum\twith a long tail of pitch.' }, ['plain ASCII in the name and description']],
    [{ name: 'Überlange Bassmaschine Zwei', teaches: '', category: undefined },
      ['a description of more than 20 characters', 'a category', 'a name of 22 characters or fewer', 'plain ASCII in the name and description']],
  ];
  for (const [change, expected] of cases) {
    assert.deepEqual(presetReleaseMissing({ ...good, ...change }), expected, JSON.stringify(change));
  }
  assert.deepEqual(presetReleaseMissing(null).slice(0, 2), ['a description of more than 20 characters', 'a category']);
  assert.equal(presetReleaseNeedsText(['a category', 'a name of 22 characters or fewer']),
    'Before it can be released it needs a category, a name of 22 characters or fewer.');
  assert.equal(presetReleaseNeedsText([]), '');
});

const KICK_TEXT = 'A kick drum with a long tail of pitch.';

function kickShipped(fields = {}) {
  return shippedRow('factory:kick', 'Deep Kick', {
    bank: 'Drums', category: 'Percussion', teaches: KICK_TEXT, values: { env_s: 0.3 }, ...fields,
  });
}

function kickFile(fields = {}) {
  return userRow('f1', 'Deep Kick', {
    bank: 'Drums', factoryId: 'factory:kick', category: 'Percussion', teaches: KICK_TEXT, values: { env_s: 0.30000001192092896 }, ...fields,
  });
}

function statesOf(file, shipped, { ships = true } = {}) {
  resetLibrary({ shipped: [shipped], mine: [file] });
  setSoundDesigner(true, false);
  if (ships) assert.equal(presetSetBankShips('Drums', true), true);
  const state = presetReleaseState(file);
  return state && {
    state: state.state, bank: state.bank, shippedId: state.shippedId, ownTags: state.ownTags,
  };
}

test('presetReleaseState of a shipping file: released, changed since release, queued, or none', () => {
  const released = { state: 'released', bank: 'Drums', shippedId: 'factory:kick', ownTags: [] };
  const changed = { ...released, state: 'changed' };
  const cases = [
    ['equal sound, name and metadata', kickFile(), kickShipped(), {}, released],
    ['an empty description counts as the entry\'s', kickFile({ teaches: '' }), kickShipped(), {}, released],
    ['an empty author counts as the entry\'s', kickFile({ author: ' ' }), kickShipped(), {}, released],
    ['a knob nudged', kickFile({ values: { env_s: 0.31 } }), kickShipped(), {}, changed],
    ['renamed', kickFile({ name: 'Deeper Kick' }), kickShipped(), {}, changed],
    ['another description', kickFile({ teaches: `${KICK_TEXT} Now darker.` }), kickShipped(), {}, changed],
    ['released into another bank', kickFile({ bank: 'Drums' }), kickShipped({ bank: '' }), {}, changed],
    ['its bank does not ship', kickFile(), kickShipped(), { ships: false }, null],
    ['in My patches, untagged', kickFile({ bank: '' }), kickShipped(), {}, null],
    ['in My patches tagged "factory", no entry stands for it',
      userRow('f1', 'Fresh Pad', { tags: [' Factory ', 'dusty'], teaches: KICK_TEXT, category: 'Pad' }), kickShipped(), {},
      { state: 'queued', bank: 'Factory', shippedId: '', ownTags: ['dusty'] }],
    ['a link that fails the id rule links nothing', kickFile({ factoryId: 'factory:..' }), kickShipped({ id: 'factory:..' }), {},
      { state: 'queued', bank: 'Drums', shippedId: '', ownTags: [] }],
    ['a link to an entry the bank lacks', kickFile({ factoryId: 'factory:snare' }), kickShipped(), {},
      { state: 'queued', bank: 'Drums', shippedId: '', ownTags: [] }],
  ];
  for (const [what, file, shipped, opts, expected] of cases) assert.deepEqual(statesOf(file, shipped, opts), expected, what);
  assert.equal(presetReleaseState(null), null);
  assert.equal(presetReleaseWord(kickFile({ values: { env_s: 0.5 } })), 'changed since release');
});

test('a file named as an entry\'s source is released while its source hash matches, and the answer is remembered', () => {
  const file = userRow('f2', 'Deep Kick', {
    bank: 'Drums', category: 'Percussion', teaches: KICK_TEXT, values: { env_s: 0.3, cutoff: 900 },
  });
  // The entry holds another sound (a release made before a default moved): the hash decides.
  const shipped = kickShipped({ values: {}, source: { id: 'f2', hash: presetSourceHash(file) } });
  resetLibrary({ shipped: [shipped], mine: [file] });
  setSoundDesigner(true, false);
  presetSetBankShips('Drums', true);
  const before = presetReleaseComputations();
  assert.equal(presetReleaseState(file).state, 'released');
  assert.equal(presetReleaseState(file).state, 'released');
  assert.equal(presetReleaseComputations() - before, 1, 'the second reading is remembered');
  file.values = { env_s: 0.3, cutoff: 901 };
  assert.equal(presetReleaseState(file).state, 'changed');
  assert.equal(presetReleaseComputations() - before, 2, 'a saved sound is compared again');
  file.values = { env_s: 0.3, cutoff: 900 };
  assert.equal(presetReleaseState(file).state, 'released', 'the sound saved back is hashed again');
  assert.equal(presetReleaseComputations() - before, 3);
});

// The 52 shipped entries, each given a file in its bank when `linked` says so.
function bankWithFiles(linked) {
  resetLibrary();
  presetAdoptFactoryBank(FACTORY_BANK);
  setSoundDesigner(true, false);
  const files = factoryStore.filter((s, i) => linked(i)).map((s, i) => userRow(`f${i}`, s.name, {
    factoryId: s.id, bank: 'Factory', values: s.values, routes: s.routes, category: s.category, teaches: s.teaches,
  }));
  presetStore.push(...files);
  return files;
}

function leavingIds() {
  const shadowed = presetShadowedShipped();
  return factoryStore.filter((s) => presetReleaseState(s, shadowed)?.state === 'leaving').map((s) => s.id);
}

test('the factory folder line and the leaving rows, from no file to the whole bank in the folder', () => {
  bankWithFiles(() => false);
  assert.equal(factoryStore.length, 52);
  assert.equal(presetFolderMirrors(), false);
  assert.deepEqual(leavingIds(), [], 'before any link no shipped row leaves');
  assert.deepEqual(presetFactoryFolderLine(), {
    state: 'offer',
    text: 'Factory ships the 52 patches built into Orvane. Bring them into your folder to edit them; each release then ships the Factory bank as your folder holds it.',
    button: 'Bring the factory bank into my patches',
    report: '',
  });
  assert.equal(presetFactoryFolderButton(presetFactoryFolderState(), false), '', 'no button before the registry');

  const all = bankWithFiles(() => true);
  assert.equal(presetShadowedShipped().size, 52);
  assert.deepEqual(leavingIds(), []);
  assert.deepEqual(all.map((f) => presetReleaseState(f).state), all.map(() => 'released'));
  assert.deepEqual(presetFactoryFolderLine({ added: 52, already: 0, total: 52 }), {
    state: 'complete', text: 'Factory ships from your folder: all 52 shipped patches have a file.', button: '',
    report: 'Brought 52 patches into your folder, in their banks.',
  });
  assert.equal(presetReleaseState(presetInitRow()), null, 'Init never leaves');

  // One file moved to My patches: its shipped row comes back, leaving.
  all[5].bank = '';
  assert.deepEqual(leavingIds(), [all[5].factoryId]);
  assert.equal(presetReleaseWord(factoryStore[5]), 'removed at next release');
  assert.deepEqual(presetFactoryFolderLine(), {
    state: 'missing',
    text: 'Factory ships from your folder: 51 of 52 shipped patches have a file. The next release removes the other one.',
    button: 'Bring back the missing patch',
    report: '',
  });

  bankWithFiles((i) => i === 0);
  assert.equal(leavingIds().length, 51);
  assert.deepEqual(presetFactoryFolderLine(), {
    state: 'missing',
    text: 'Factory ships from your folder: 1 of 52 shipped patches have a file. The next release removes the other 51.',
    button: 'Bring back the 51 missing patches',
    report: '',
  });
});

test('the shadow set is worked out once, and again only when a file, a bank flag or the shipped bank changes', () => {
  const files = bankWithFiles((i) => i < 3);
  const set = presetShadowedShipped();
  const start = presetShadowComputations();
  presetQuery({});
  presetBanks();
  presetFactoryFolderState();
  leavingIds();
  assert.equal(presetShadowedShipped(), set);
  assert.equal(presetShadowComputations(), start, 'reading it again works nothing out');

  // Each change: what it does, and how many shipped rows are shadowed after it.
  const changes = [
    ['a file moved to My patches', () => { files[0].bank = ''; }, 2],
    ['the moved file tagged "factory" ships again', () => { files[0].tags = ['factory']; }, 3],
    ['a named bank flagged to ship', () => presetSetBankShips('Drums', true), 3],
    ['a file added for another entry', () => presetStore.push(userRow('f9', 'Extra', { factoryId: factoryStore[9].id, bank: 'Factory' })), 4],
    ['a read file in place of its row', () => { presetStore[1] = { ...presetStore[1], factoryId: undefined }; }, 3],
    ['a file deleted', () => presetStore.pop(), 2],
    ['the shipped bank adopted again', () => presetAdoptFactoryBank(FACTORY_BANK), 2],
  ];
  for (const [what, change, size] of changes) {
    const before = presetShadowComputations();
    change();
    assert.equal(presetShadowedShipped().size, size, what);
    presetShadowedShipped();
    assert.equal(presetShadowComputations() - before, 1, what);
  }
});

test('the import report in words', () => {
  const cases = [
    [{ added: 1, already: 51, total: 52 }, 'Brought 1 patch into your folder, in their banks.'],
    [{ added: 52, already: 0, total: 52 }, 'Brought 52 patches into your folder, in their banks.'],
    [{ added: 0, already: 52, total: 52 }, 'Every shipped patch already has a file.'],
    [null, ''],
  ];
  for (const [report, text] of cases) assert.equal(presetFactoryImportText(report), text, JSON.stringify(report));
});

test('presetReleaseBox: the loaded row\'s release box in words', () => {
  const file = kickFile({ tags: ['dusty'], teaches: 'Short.', values: { env_s: 0.5 } });
  const queued = userRow('f3', 'Fresh Pad', { tags: ['factory'], teaches: KICK_TEXT, category: 'Pad' });
  const released = kickShipped({ id: 'factory:tom', name: 'Low Tom', source: { id: 'f9', hash: '00000000' } });
  const plain = kickShipped({ id: 'factory:hat', name: 'Hat' });
  resetLibrary({ shipped: [kickShipped(), released, plain], mine: [file, queued] });
  setSoundDesigner(true, false);
  presetSetBankShips('Drums', true);
  const text = (row) => {
    const box = presetReleaseBox(row);
    return box && [box.state, ...box.lines.map((l) => `${l.kind}: ${l.text}`)];
  };
  const cases = [
    [file, ['changed', 'main: Released in Drums as "Deep Kick", and saved since. The next release updates it.',
      'warn: Before it can be released it needs a description of more than 20 characters.',
      'muted: Your own tags (dusty) stay on your file. A shipped patch carries only the tags read from its sound and its name.']],
    [queued, ['queued', 'main: Queued for Factory. The next release adds it.']],
    [factoryStore[0], ['shipped', 'muted: Shipped in Drums. A patch file in your folder stands for it; the next release ships that file.']],
    [released, ['leaving', 'main: No file in your folder stands for this patch, so the next release removes it from Drums. To keep it, press Bring back at the foot of the list.']],
    [presetInitRow(), null],
    [userRow('f4', 'Loose'), null],
  ];
  for (const [row, expected] of cases) assert.deepEqual(text(row), expected, row.name);

  // Before the folder mirrors, a shipped row says where it was released from.
  file.factoryId = '';
  assert.deepEqual(text(released), ['shipped', 'muted: Shipped in Drums, released from patch file f9.']);
  assert.deepEqual(text(plain), ['shipped', 'muted: Shipped in Drums.']);
});
