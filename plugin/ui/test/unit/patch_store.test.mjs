// The store seam in Node, with scripted host answers: the listing in chunks, writes and
// deletes in flight against a late listing, the answers' failures in words, the fallback to
// the page's own storage and back, the browser store, the first-run move, the factory
// export, listed rows read later, the automatic-tag backfill, and answers that are not what
// the host writes.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { presetStore, favOverlay, acknowledged, presetUserRefused } from '../../src/library/library_state.js';
import { patchStore } from '../../src/library/store_seam.js';
import { storeState } from '../../src/library/store_state.js';
import { presetAdoptFileList } from '../../src/library/file_listing.js';
import {
  adoptFolderStatus, adoptPatchDeleted, adoptPatchRead, adoptPatchWritten, presetStoreHostHandlers,
} from '../../src/library/store_answers.js';
import {
  patchStoreState, presetStoreInit, presetStoreRequestList, presetStoreReveal, selectPatchStore,
} from '../../src/library/patch_store.js';
import { presetSaveLineState } from '../../src/library/save_line.js';
import { presetAdoptFactoryBank } from '../../src/library/factory_adoption.js';
import { factoryBankDocument } from '../../src/library/factory_bank.js';
import { presetLoad } from '../../src/library/preset_load.js';
import { presetToggleFavorite } from '../../src/library/favorites.js';
import { adoptRegistryForTags } from '../../src/library/auto_tags.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { defsById, state } from '../../src/registry/page_state.js';
import { engineParams } from '../support/fixture.mjs';
import { userRow } from '../support/library.mjs';
import { freshStore, listedFile, listingChunks } from '../support/store.mjs';

const ids = () => presetStore.map((r) => r.id);
const stored = (storage, key) => JSON.parse(storage.items.get(key) ?? 'null');

test('the file store reads nothing at start; a listing in three chunks is adopted at the third, a newer generation starts over', () => {
  const { sent, view } = freshStore({ storage: { 'orvane-presets': JSON.stringify([userRow('old', 'Kept in storage')]) } });
  presetStoreInit();
  assert.equal(patchStore.kind, 'files');
  assert.deepEqual(ids(), [], 'the page\'s own storage is not read');
  assert.deepEqual(sent, [], 'nothing is posted at start-up');

  presetStoreRequestList();
  assert.deepEqual(sent, [{ type: 'listPatches' }]);
  assert.equal(patchStoreState().pending, 1);
  const files = Array.from({ length: 40 }, (_, i) => listedFile(`f${i}`, `File ${i}`));
  const refused = [{ file: 'broken.json', reason: 'not JSON: bad' }];
  const older = listingChunks(files, { generation: 4, refused });
  assert.equal(older.length, 3);
  assert.equal(presetAdoptFileList(older[0]), false);
  assert.equal(presetAdoptFileList(older[1]), false);
  assert.deepEqual(ids(), [], 'nothing is adopted before the last chunk');
  // A newer listing arrives mid-way: the older chunks are dropped, and a late chunk of the
  // older one is ignored.
  const newer = listingChunks(files.slice(0, 20), { generation: 5, refused });
  assert.equal(presetAdoptFileList(newer[0]), false);
  assert.equal(presetAdoptFileList(older[2]), false);
  assert.deepEqual(ids(), []);
  assert.equal(presetAdoptFileList(newer[1]), true);
  assert.equal(presetStore.length, 20);
  assert.deepEqual(ids().slice(0, 2), ['f0', 'f1']);
  assert.deepEqual(patchStoreState().refusedFiles, refused, 'the refused file appears once');
  assert.equal(patchStoreState().listedGeneration, 5);
  // The list request was answered; the storage's patch is on its way into the folder.
  assert.deepEqual(sent.slice(1).map((m) => m.type), ['migrateFromBrowserStore']);
  assert.equal(patchStoreState().pending, 1);
  assert.equal(view.redraw, 1);

  // The same listing again draws nothing new, and keeps the rows it made.
  const first = presetStore[3];
  for (const chunk of listingChunks(files.slice(0, 20), { generation: 6, refused })) presetAdoptFileList(chunk);
  assert.equal(view.redraw, 1, 'an unchanged listing redraws nothing');
  assert.equal(presetStore[3], first);
  // One file changed on disk: redrawn, and that row made again.
  const changed = files.slice(0, 20);
  changed[3] = { ...changed[3], name: 'Renamed', mtime: 2000 };
  for (const chunk of listingChunks(changed, { generation: 7, refused })) presetAdoptFileList(chunk);
  assert.equal(view.redraw, 2);
  assert.equal(presetStore[3].name, 'Renamed');
});

test('chunk numbers that are not sane whole numbers never adopt a partial listing', () => {
  const rows = [
    ['chunks is text', { chunk: 0, chunks: '2' }],
    ['chunk past the count', { chunk: 2, chunks: 2 }],
    ['negative chunk', { chunk: -1, chunks: 2 }],
    ['fractional chunk', { chunk: 0.5, chunks: 2 }],
    ['no chunks at all', { chunk: 0, chunks: 0 }],
    ['infinite count', { chunk: 0, chunks: Infinity }],
  ];
  for (const [label, fields] of rows) {
    freshStore();
    const good = listingChunks([listedFile('a', 'A'), listedFile('b', 'B')], { per: 1 });
    presetAdoptFileList(good[0]);
    assert.equal(presetAdoptFileList({ ...good[1], ...fields }), false, label);
    assert.deepEqual(ids(), [], label);
  }
  // Chunks of one generation that disagree on the count are dropped whole; the same chunk
  // twice is taken once.
  freshStore();
  const [a, b] = listingChunks([listedFile('a', 'A'), listedFile('b', 'B')], { per: 1 });
  presetAdoptFileList(a);
  presetAdoptFileList({ ...b, chunks: 3 });
  presetAdoptFileList({ ...b, chunk: 2, chunks: 3 });
  assert.deepEqual(ids(), []);
  freshStore();
  presetAdoptFileList(a);
  presetAdoptFileList(a);
  presetAdoptFileList(b);
  assert.deepEqual(ids(), ['a', 'b']);
  // A listing without chunk numbers is one chunk.
  freshStore();
  presetAdoptFileList({ generation: 1, entries: [listedFile('x', 'X')] });
  assert.deepEqual(ids(), ['x']);
});

test('a save and a delete made while a listing was on its way survive it; a failed write stays, marked', () => {
  const { sent, view } = freshStore();
  for (const chunk of listingChunks([listedFile('p1', 'Bass'), listedFile('p2', 'Pad')])) presetAdoptFileList(chunk);
  presetStoreRequestList(); // the listing below answers this request
  // The player saves a new patch and over p1, and deletes p2, before that listing arrives.
  const fresh = userRow('p9', 'Brand New', { values: { cutoff: 300 } });
  presetStore.unshift(fresh);
  patchStore.write(fresh);
  const bass = { ...presetStore.find((r) => r.id === 'p1'), values: { cutoff: 777 } };
  presetStore[presetStore.findIndex((r) => r.id === 'p1')] = bass;
  patchStore.write(bass);
  presetStore.splice(presetStore.findIndex((r) => r.id === 'p2'), 1);
  patchStore.remove('p2');
  assert.deepEqual(sent.map((m) => m.type), ['listPatches', 'writePatch', 'writePatch', 'deletePatch']);
  assert.equal(sent[1].patch.id, 'p9');

  // The listing the folder made before the gestures.
  for (const chunk of listingChunks([listedFile('p1', 'Bass'), listedFile('p2', 'Pad')], { generation: 2 })) presetAdoptFileList(chunk);
  assert.deepEqual(ids(), ['p1', 'p9'], 'the save stays, the delete stays deleted, the new one is appended');
  assert.equal(presetStore[0], bass, 'the row in flight wins over the listed file');

  // The write of p1 fails: the row stays, unsynced, and the save line says why.
  adoptPatchWritten({
    id: 'p1', path: null, ok: false, error: 'disk full',
  });
  assert.equal(bass.unsynced, true);
  assert.deepEqual(view.repaintRow, ['p1']);
  assert.deepEqual(presetSaveLineState(), {
    text: '"Bass" could not be written to the patch folder: disk full. It stays in the list for this session only.',
    kind: 'error',
  });
  assert.deepEqual(patchStoreState().lastWrite, {
    ok: false, id: 'p1', path: null, error: 'disk full',
  });
  // The next listing still shows the folder's old file; the unsynced row is the only copy
  // of the sound and stays.
  for (const chunk of listingChunks([listedFile('p1', 'Bass')], { generation: 3 })) presetAdoptFileList(chunk);
  assert.equal(presetStore.find((r) => r.id === 'p1'), bass);
  assert.ok(ids().includes('p9'), 'the new patch is still being written');
  adoptPatchWritten({
    id: 'p9', path: '/folder/brand-new.json', ok: true, error: null,
  });
  adoptPatchDeleted({ id: 'p2', ok: true, error: null });
  assert.equal(patchStoreState().pending, 0);

  // A failed delete is said and asks for the list again; so is a failed stars write; a
  // missing error text reads "unknown error".
  sent.length = 0;
  adoptPatchDeleted({ id: 'p1', ok: false, error: 'permission denied' });
  assert.equal(patchStoreState().storeError, 'The file for "p1" could not be deleted: permission denied');
  assert.deepEqual(sent, [{ type: 'listPatches' }]);
  presetStoreHostHandlers().favoritesWritten({ ok: false });
  assert.equal(patchStoreState().storeError, 'The stars could not be written: unknown error');
  adoptPatchWritten({ id: 'p9', ok: false, error: null });
  assert.equal(presetSaveLineState().text,
    '"Brand New" could not be written to the patch folder: unknown error. It stays in the list for this session only.');
});

// A folder as the host keeps it, for the stars: each write posted is applied, in order, as
// the host applies it, when the host comes to it; a listing shows the folder as it is then.
function starsHost(sent, favorites) {
  const disk = { favorites: { ...favorites }, acknowledged: {}, banks: {} };
  let served = 0;
  let generation = 1;
  const writes = () => sent.filter((m) => m.type === 'writeFavorites');
  return {
    disk,
    // The oldest write in flight: written, or failed with `error` (a write the host could
    // not make, or one it refused as it stands).
    serve(ok = true, error = 'could not write /folder/library.json (the disk is full)') {
      const write = writes()[served++];
      if (ok) {
        for (const { map, key, to } of write.changes) {
          if (to === null) delete disk[map][key];
          else disk[map][key] = to;
        }
      }
      presetStoreHostHandlers().favoritesWritten(ok ? { ok, error: null } : { ok, error });
    },
    serveAll() { while (served < writes().length) this.serve(); },
    list() {
      generation += 1;
      for (const chunk of listingChunks([listedFile('x', 'X'), listedFile('y', 'Y'), listedFile('z', 'Z')], { generation, favorites: { ...disk.favorites } })) {
        presetAdoptFileList(chunk);
      }
    },
  };
}

test('each stars write sends the click\'s own change: unstar x, star y, unstar y, star x before any answer ends with x alone', () => {
  const { sent, ofType } = freshStore();
  const host = starsHost(sent, { x: 'gold' });
  host.list();
  presetToggleFavorite('x');
  presetToggleFavorite('y');
  presetToggleFavorite('y');
  presetToggleFavorite('x');
  assert.deepEqual(ofType('writeFavorites').map((m) => m.changes), [
    [{ map: 'favorites', key: 'x', to: null }],
    [{ map: 'favorites', key: 'y', to: '' }],
    [{ map: 'favorites', key: 'y', to: null }],
    [{ map: 'favorites', key: 'x', to: '' }],
  ]);
  // The host answers the third and, having seen another window's write meanwhile, lists
  // the folder before the fourth lands: the page keeps x, starred on its way.
  host.serve();
  host.serve();
  host.serve();
  host.list();
  assert.deepEqual([...favOverlay.keys()], ['x']);
  host.serveAll();
  assert.deepEqual(host.disk.favorites, { x: '' });
  assert.equal(patchStoreState().pending, 0);
});

test('stars writes, answers, listings and another window in any order: every click stands, and a failed one is brought again', () => {
  // Steps: a click (toggle x, y or z), "serve" (the host writes the oldest write), "fail"
  // (it cannot write it), "refuse" (it refuses it as it stands: its index is past the
  // limit), "list" (a listing of the folder now), "other" (another window stars w).
  const rows = [
    ['clicks then answers', ['x', 'y', 'y', 'x', 'serve', 'serve', 'serve', 'serve'], { x: '' }],
    ['listings between', ['x', 'list', 'y', 'serve', 'list', 'y', 'x', 'list', 'serve', 'list'], { x: '' }],
    ['another window meanwhile', ['x', 'other', 'y', 'serve', 'list', 'x', 'serve'], { w: 'red', x: '', y: '' }],
    ['a failed write', ['x', 'y', 'fail', 'serve', 'z', 'serve'], { y: '', z: '' }],
    ['a failed write, undone before the next', ['y', 'fail', 'y', 'serve'], { x: 'gold' }],
    ['a failed write, then a listing', ['y', 'fail', 'list', 'z', 'serve'], { x: 'gold', z: '' }],
    ['a refused star, then an unstar', ['y', 'refuse', 'x', 'serve'], {}],
    ['a refused star, then a listing and a star', ['y', 'refuse', 'list', 'z', 'serve'], { x: 'gold', z: '' }],
    ['a failed write and a refused one', ['y', 'fail', 'z', 'refuse', 'x', 'serve'], {}],
  ];
  for (const [label, steps, expected] of rows) {
    const { sent } = freshStore();
    const host = starsHost(sent, { x: 'gold' });
    host.list();
    for (const step of steps) {
      if (step === 'serve') host.serve();
      else if (step === 'fail') host.serve(false);
      else if (step === 'refuse') host.serve(false, 'more than 4096 favourites');
      else if (step === 'list') host.list();
      else if (step === 'other') host.disk.favorites.w = 'red';
      else presetToggleFavorite(step);
    }
    host.serveAll();
    host.list();
    assert.deepEqual({ ...host.disk.favorites }, expected, label);
    assert.deepEqual(Object.fromEntries(favOverlay), expected, label);
  }
});

// The folder's index holds more stars than the host takes new ones for (merged by hand):
// a new star is refused as it stands. The refusal is said once, the folder is listed
// again, and the refused change is never sent again: the next click, an unstar, goes
// alone and is written.
test('a star the host refuses as it stands is said once and not sent again; the next unstar is written', () => {
  const { sent, ofType } = freshStore();
  const host = starsHost(sent, { x: 'gold' });
  host.list();
  presetToggleFavorite('y');
  host.serve(false, 'more than 4096 favourites');
  assert.equal(patchStoreState().storeError, 'The stars could not be written: more than 4096 favourites');
  assert.equal(ofType('listPatches').length, 1, 'the folder is listed again');
  presetToggleFavorite('x');
  host.serve();
  host.list();
  assert.deepEqual(ofType('writeFavorites').map((m) => m.changes), [
    [{ map: 'favorites', key: 'y', to: '' }],
    [{ map: 'favorites', key: 'x', to: null }],
  ]);
  assert.deepEqual({ ...host.disk.favorites }, {});
  assert.deepEqual([...favOverlay.keys()], [], 'the refused star is not shown');
  assert.equal(patchStoreState().pending, 0);
});

test('a folder that cannot be written: saves go to the page\'s own storage, the files are listed read-only; writable again moves them', () => {
  const own = userRow('mine1', 'From Storage', { values: { cutoff: 500 } });
  const { sent, storage } = freshStore({ storage: { 'orvane-presets': JSON.stringify([own]) } });
  presetStoreRequestList();
  adoptFolderStatus({
    path: '/home/p/Orvane', exists: true, writable: false, source: 'browser', error: 'could not write inside /home/p/Orvane',
  });
  assert.equal(patchStore.kind, 'browser');
  assert.equal(patchStoreState().fallback, true);
  for (const chunk of listingChunks([listedFile('f1', 'Folder File', { readOnly: true }), listedFile('mine1', 'Same Id In Folder', { readOnly: true })])) {
    presetAdoptFileList(chunk);
  }
  assert.deepEqual(ids(), ['f1', 'mine1']);
  assert.ok(presetStore.every((r) => r.readOnly === true), 'the folder\'s rows are read-only');
  assert.equal(presetStore[1].name, 'Same Id In Folder');

  // A save in the fallback goes into the page's storage, with the entry the folder shadows.
  const saved = userRow('p5', 'Saved Meanwhile', { values: { cutoff: 900 } });
  presetStore.unshift(saved);
  patchStore.write(saved);
  assert.deepEqual(stored(storage, 'orvane-presets').map((e) => [e.id, e.name]), [['p5', 'Saved Meanwhile'], ['mine1', 'From Storage']]);
  assert.equal(sent.filter((m) => m.type === 'writePatch').length, 0);
  assert.equal(presetStoreRequestList().fallback, true, 'the fallback still asks the folder for its list');

  // The folder becomes writable: the file store is active again and the first listing
  // moves what the page's storage holds.
  adoptFolderStatus({
    path: '/home/p/Orvane', exists: true, writable: true, source: 'files', error: null,
  });
  assert.equal(patchStore.kind, 'files');
  assert.equal(patchStoreState().fallback, false);
  for (const chunk of listingChunks([listedFile('f1', 'Folder File'), listedFile('mine1', 'Same Id In Folder')], { generation: 2 })) {
    presetAdoptFileList(chunk);
  }
  const [move] = sent.filter((m) => m.type === 'migrateFromBrowserStore');
  assert.deepEqual(move.patches.map((p) => p.id), ['p5'], 'what the folder lists already is not moved');
  assert.equal(move.patches[0].madeWith, '');
  assert.equal(move.patches[0].basedOn, null);
  assert.equal(move.patches[0].bankVersion, 0);
  assert.ok(storage.items.has('orvane-presets'), 'the page\'s storage is never emptied');
});

test('the browser store: a patch from a newer build is kept and counted, bad storage holds nothing, and the file store never writes it', () => {
  const newer = {
    id: 'n1', name: 'From The Future', format: 99, values: { cutoff: 1 }, routes: [],
  };
  const ordinary = userRow('o1', 'Ordinary', { values: { cutoff: 640 }, favorite: true, favoriteColor: 'red' });
  const text = JSON.stringify([newer, ordinary, 'not a patch', { noName: true }]);
  const { storage, sent } = freshStore({ kind: 'browser', storage: { 'orvane-presets': text } });
  assert.deepEqual(ids(), ['o1']);
  assert.equal(presetUserRefused, 1);
  assert.equal(favOverlay.get('o1'), 'red');
  const saved = userRow('s1', 'Saved Now');
  presetStore.unshift(saved);
  patchStore.write(saved);
  const back = stored(storage, 'orvane-presets');
  assert.deepEqual(back.map((e) => (e && typeof e === 'object' ? e.id ?? 'no id' : e)), ['s1', 'o1', 'n1', 'not a patch', 'no id']);
  assert.deepEqual(back[2], newer, 'the newer patch is written back as it was stored');
  assert.equal(back[1].favoriteColor, 'red');
  assert.equal(back.some((e) => e && e.readOnly !== undefined), false);
  assert.deepEqual(sent, [], 'the browser store posts nothing');

  // A shipped star goes to its own key, a player's rides on the entry; answers every time.
  favOverlay.set('factory:init', 'gold');
  acknowledged.set('o1', 'deadbeef');
  patchStore.writeFavorites('factory:init');
  assert.deepEqual(stored(storage, 'orvane-preset-favorites'), { 'factory:init': 'gold' });
  assert.deepEqual(stored(storage, 'orvane-preset-acknowledged'), { o1: 'deadbeef' });

  for (const bad of ['{"not": "an array"}', 'not json', '']) {
    freshStore({ kind: 'browser', storage: { 'orvane-presets': bad } });
    assert.deepEqual(ids(), [], JSON.stringify(bad));
  }

  // The file store never writes the key, and switching stores never deletes it.
  const files = freshStore({ storage: { 'orvane-presets': text } });
  const row = userRow('f1', 'File');
  presetStore.unshift(row);
  patchStore.write(row);
  patchStore.remove('f1');
  patchStore.writeFavorites('f1');
  selectPatchStore('files');
  assert.equal(files.storage.items.get('orvane-presets'), text);
  assert.deepEqual(selectPatchStore('browser'), 'browser');
  assert.deepEqual(ids(), ['o1']);
  assert.equal(selectPatchStore('cloud'), 'browser', 'an unknown kind changes nothing');
  assert.equal(files.storage.items.get('orvane-presets'), text);
});

test('the first-run move: nothing to move posts nothing; a failure leaves it to the next start; posted once per page', () => {
  const listing = () => {
    for (const chunk of listingChunks([listedFile('f1', 'In Folder')], { generation: storeState.patchListedGeneration + 2 })) {
      presetAdoptFileList(chunk);
    }
  };
  // Nothing stored: no message, no flag.
  const empty = freshStore({ storage: { 'orvane-presets': '[]' } });
  listing();
  assert.deepEqual(empty.ofType('migrateFromBrowserStore'), []);
  assert.equal(empty.storage.items.has('orvane-presets-migrated'), false);
  assert.equal(patchStoreState().migrated, null);

  // Two patches (one the folder has, one with an id the folder refuses) and a shipped star.
  const entries = [
    userRow('p1', 'Mine'), userRow('f1', 'In Folder'), userRow('bad id!', 'Odd'), userRow('p2', 'Starred', { favorite: true }),
  ];
  const run = freshStore({
    storage: { 'orvane-presets': JSON.stringify(entries), 'orvane-preset-favorites': JSON.stringify({ 'factory:x': 'blue', bad: 'pink' }) },
  });
  listing();
  listing();
  const moves = run.ofType('migrateFromBrowserStore');
  assert.equal(moves.length, 1, 'posted once per page');
  assert.deepEqual(moves[0].patches.map((p) => p.id), ['p1', 'p2']);
  assert.deepEqual(moves[0].favorites, { 'factory:x': 'blue', p2: '' });
  assert.deepEqual(Object.keys(moves[0].patches[0]).slice(0, 4), ['schema', 'format', 'id', 'name']);
  assert.deepEqual(patchStoreState().migration, {
    written: 0, skipped: 0, failed: [], refused: 0, posted: 2,
  });
  // One failure: the flag stays unset, the report says which.
  presetStoreHostHandlers().patchesMigrated({ written: 1, skipped: 0, failed: [{ id: 'p2', name: null, error: 'disk full' }] });
  assert.equal(run.storage.items.has('orvane-presets-migrated'), false);
  assert.deepEqual(patchStoreState().migration.failed, [{ id: 'p2', name: '', error: 'disk full' }]);
  // All landed: recorded, and a later page moves nothing.
  presetStoreHostHandlers().patchesMigrated({ written: 2, skipped: 0, failed: [] });
  assert.equal(stored(run.storage, 'orvane-presets-migrated').written, 2);
  assert.equal(patchStoreState().migrated.written, 2);
  const later = freshStore({ storage: Object.fromEntries(run.storage.items) });
  listing();
  assert.deepEqual(later.ofType('migrateFromBrowserStore'), []);
});

const SMALL_BANK = {
  schema: 'orvane.factory-bank',
  schemaVersion: 1,
  bankVersion: 7,
  presets: [
    {
      id: 'factory:one', format: 4, name: 'One', author: 'Someone', category: 'Bass', tags: ['factory', 'x'], teaches: 'First.',
      values: { cutoff: 200, osc1_wave: 'SAW' }, routes: [{ slot: 0, source: 22, destination: 0, depth: 1 }], audition: { notes: [36] },
    },
    { id: 'factory:two', name: 'Two', values: { reso: 1 } },
  ],
};

test('a first-run move whose stars the folder could not keep is not done: the next page sends them again', () => {
  const listing = (files) => {
    for (const chunk of listingChunks(files, { generation: storeState.patchListedGeneration + 2 })) presetAdoptFileList(chunk);
  };
  const run = freshStore({ storage: { 'orvane-presets': JSON.stringify([userRow('p2', 'Starred', { favorite: true })]) } });
  listing([]);
  assert.deepEqual(run.ofType('migrateFromBrowserStore').map((m) => m.favorites), [{ p2: '' }]);
  // The patch landed; the folder's index, which keeps the stars, could not be written.
  presetStoreHostHandlers().patchesMigrated({ written: 1, skipped: 0, failed: [], error: 'could not write /p/library.json' });
  assert.equal(run.storage.items.has('orvane-presets-migrated'), false);
  assert.equal(patchStoreState().migration.error, 'could not write /p/library.json');
  assert.equal(run.storage.items.get('orvane-presets'), JSON.stringify([userRow('p2', 'Starred', { favorite: true })]));
  // The next page: the patch is in the folder now; its star goes again.
  const next = freshStore({ storage: Object.fromEntries(run.storage.items) });
  listing([listedFile('p2', 'Starred')]);
  assert.deepEqual(next.ofType('migrateFromBrowserStore').map((m) => [m.patches.length, m.favorites]), [[0, { p2: '' }]]);
});

test('the factory export: posted when the folder holds another bank version, Init first, each body\'s keys in order', () => {
  const { ofType } = freshStore();
  presetAdoptFactoryBank(SMALL_BANK);
  for (const chunk of listingChunks([], { factoryExported: 7 })) presetAdoptFileList(chunk);
  assert.deepEqual(ofType('exportFactory'), [], 'the folder holds this version');

  const stale = freshStore();
  presetAdoptFactoryBank(SMALL_BANK);
  for (const chunk of listingChunks([], { factoryExported: 6 })) presetAdoptFileList(chunk);
  for (const chunk of listingChunks([], { generation: 2, factoryExported: 6 })) presetAdoptFileList(chunk);
  const exports = stale.ofType('exportFactory');
  assert.equal(exports.length, 1, 'posted once per page');
  const [{ bankVersion, patches }] = exports;
  assert.equal(bankVersion, 7);
  assert.deepEqual(patches.map((p) => [p.id, p.name]), [['factory:init', 'Init'], ['factory:one', 'One'], ['factory:two', 'Two']]);
  const keys = ['schema', 'format', 'id', 'name', 'author', 'tags', 'category', 'teaches', 'madeWith', 'bankVersion', 'basedOn', 'values', 'routes'];
  for (const p of patches) assert.deepEqual(Object.keys(p.body), keys, p.id);
  assert.deepEqual(patches[0].body.values, {});
  assert.equal(patches[0].body.format, 12);
  assert.deepEqual(patches[1].body, {
    schema: 'orvane.patch',
    format: 4,
    id: 'factory:one',
    name: 'One',
    author: 'Someone',
    tags: ['factory', 'x'],
    category: 'Bass',
    teaches: 'First.',
    madeWith: '',
    bankVersion: 7,
    basedOn: null,
    values: { cutoff: 200, osc1_wave: 'SAW' },
    routes: [{ slot: 0, source: 22, destination: 0, depth: 1 }],
  });
  assert.equal(patches[2].body.author, 'Orvane');
  assert.equal(patches[2].body.format, 12);
  presetStoreHostHandlers().factoryExported({ ok: true, written: 3, error: null });
  assert.equal(patchStoreState().factoryExported, 7);
  assert.deepEqual(patchStoreState().factoryExport, { ok: true, written: 3, error: null });

  // A bank with a refused entry, and the fallback, export nothing.
  const partial = freshStore();
  presetAdoptFactoryBank({ ...SMALL_BANK, presets: [...SMALL_BANK.presets, { id: 'no-prefix', name: 'Bad' }] });
  for (const chunk of listingChunks([], { factoryExported: 0 })) presetAdoptFileList(chunk);
  assert.deepEqual(partial.ofType('exportFactory'), []);

  // The shipped bank: exported when the folder's copy is of another version.
  const shipped = freshStore();
  presetAdoptFactoryBank(factoryBankDocument());
  for (const chunk of listingChunks([], { factoryExported: factoryBankDocument().bankVersion })) presetAdoptFileList(chunk);
  assert.deepEqual(shipped.ofType('exportFactory'), []);
  for (const chunk of listingChunks([], { generation: 2, factoryExported: 0 })) presetAdoptFileList(chunk);
  assert.equal(shipped.ofType('exportFactory')[0].patches.length, 53);
});

test('a listed row without its values is read at once; a load waits for the read; the state and Reveal', () => {
  const { sent } = freshStore();
  const stub = listedFile('big', 'Big Patch', { stub: true });
  delete stub.values;
  for (const chunk of listingChunks([stub, listedFile('p1', 'Small')])) presetAdoptFileList(chunk);
  assert.deepEqual(sent.filter((m) => m.type === 'readPatch'), [{ type: 'readPatch', id: 'big' }]);
  // A second listing does not ask again.
  for (const chunk of listingChunks([stub, listedFile('p1', 'Small')], { generation: 2 })) presetAdoptFileList(chunk);
  assert.equal(sent.filter((m) => m.type === 'readPatch').length, 1);

  assert.equal(presetLoad('big'), null, 'the load waits');
  assert.equal(patchStoreState().pending, 1);
  adoptPatchRead({
    id: 'big', ok: true, error: null, patch: { ...listedFile('big', 'Big Patch'), values: { cutoff: 432 } },
  });
  const row = presetStore.find((r) => r.id === 'big');
  assert.equal(row.stub, false);
  assert.equal(row.file, 'big.json');
  assert.equal(state.values.cutoff, 432, 'the waiting load proceeded');
  // The next listing of the unchanged file keeps what was read.
  for (const chunk of listingChunks([stub, listedFile('p1', 'Small')], { generation: 3 })) presetAdoptFileList(chunk);
  assert.equal(presetStore.find((r) => r.id === 'big').values.cutoff, 432);

  // A failed read says so and lets the row be asked again.
  const stub2 = listedFile('big2', 'Other Big', { stub: true });
  for (const chunk of listingChunks([stub2], { generation: 4 })) presetAdoptFileList(chunk);
  adoptPatchRead({
    id: 'big2', ok: false, patch: null, error: 'could not be read: gone',
  });
  assert.equal(patchStoreState().storeError, '"Other Big" could not be read: could not be read: gone');
  assert.equal(presetStore[0].readRequested, false);
  // A patch from a newer build leaves the list, counted.
  presetLoad('big2');
  adoptPatchRead({
    id: 'big2', ok: true, error: null, patch: { ...listedFile('big2', 'Other Big'), format: 99 },
  });
  assert.deepEqual(ids(), []);
  assert.equal(presetUserRefused, 1);

  sent.length = 0;
  assert.equal(presetStoreReveal('p1'), true);
  assert.equal(presetStoreReveal(), true);
  assert.deepEqual(sent, [{ type: 'revealFolder', id: 'p1' }, { type: 'revealFolder' }]);
  assert.deepEqual(Object.keys(patchStoreState()), [
    'kind', 'wantsFiles', 'fallback', 'folder', 'exists', 'writable', 'source', 'error', 'pending', 'lastWrite',
    'listedGeneration', 'refusedFiles', 'storeError', 'libraryError', 'migration', 'migrationPosted', 'migrated', 'factoryExported',
    'factoryExport', 'factoryExportPosted', 'bankVersion', 'acknowledged', 'keys',
  ]);
  assert.deepEqual(patchStoreState().keys, {
    presets: 'orvane-presets', favorites: 'orvane-preset-favorites', migrated: 'orvane-presets-migrated', acknowledged: 'orvane-preset-acknowledged',
  });
  selectPatchStore('browser');
  assert.equal(presetStoreReveal('p1'), false, 'a page keeping its own patches has no folder to show');
});

test('the tag backfill: after a listing, a read and the registry; once per patch and page, written only when it adds', () => {
  const { ofType } = freshStore({ registry: false });
  const mono = listedFile('m1', 'Mono Thing', { values: { voice_mode: 'MONO' }, tags: ['mine'] });
  const tagged = listedFile('t1', 'Tagged', { values: { voice_mode: 'MONO' }, tags: ['mono'] });
  const readOnly = listedFile('r1', 'Read Only', { values: { voice_mode: 'MONO' }, readOnly: true });
  const stub = listedFile('s1', 'Stub', { stub: true });
  delete stub.values;
  for (const chunk of listingChunks([mono, tagged, readOnly, stub])) presetAdoptFileList(chunk);
  assert.deepEqual(ofType('writePatch'), [], 'nothing before the registry');

  adoptRegistry(engineParams());
  adoptRegistryForTags();
  const writes = ofType('writePatch');
  assert.deepEqual(writes.map((m) => m.patch.id), ['m1']);
  assert.deepEqual(writes[0].patch.tags.slice(0, 2), ['mine', 'mono']);
  // The folder refuses: the next listing does not ask again.
  adoptPatchWritten({ id: 'm1', ok: false, error: 'read-only file' });
  for (const chunk of listingChunks([mono, tagged, readOnly, stub], { generation: 2 })) presetAdoptFileList(chunk);
  assert.equal(ofType('writePatch').length, 1);
  // The stub's read lands: it is considered then.
  adoptPatchRead({
    id: 's1', ok: true, error: null, patch: listedFile('s1', 'Stub', { values: { voice_mode: 'MONO' } }),
  });
  assert.deepEqual(ofType('writePatch').map((m) => m.patch.id), ['m1', 's1']);
  assert.ok(defsById.size > 0);
});

test('answers that are not what the host writes are failures or zeros; "__proto__" is an ordinary id', (t) => {
  t.mock.method(console, 'error', () => {});
  const handlers = presetStoreHostHandlers();
  const junk = [null, undefined, 7, 'text', [], [1, 2], { id: 5, ok: 'yes' }, Object.create({ ok: true })];
  for (const [name, handler] of Object.entries(handlers)) {
    for (const arg of junk) {
      const { storage } = freshStore({ storage: { 'orvane-presets': '[]' } });
      presetStore.push(userRow('p1', 'Bass'));
      presetStoreRequestList();
      assert.doesNotThrow(() => handler(arg), `${name}(${JSON.stringify(arg)})`);
      assert.equal(storage.items.has('orvane-presets-migrated'), false, `${name}: nothing recorded as moved`);
      if (name === 'folderStatus') {
        // A folder not said to be writable is not written: the page keeps its own storage.
        assert.equal(patchStoreState().fallback, true);
        assert.equal(patchStore.kind, 'browser');
      } else {
        assert.deepEqual(ids(), ['p1'], `${name}: the rows stay`);
      }
    }
  }
  // "__proto__" as a listed id, a star, an answer and a write in flight.
  freshStore();
  const proto = listedFile('__proto__', 'Proto');
  for (const chunk of listingChunks([proto, listedFile('p2', 'Two')], {
    favorites: { ['__proto__']: 'red' }, acknowledged: JSON.parse('{"__proto__": "0123abcd"}'),
  })) presetAdoptFileList(chunk);
  assert.deepEqual(ids(), ['__proto__', 'p2']);
  assert.equal(acknowledged.get('__proto__'), '0123abcd');
  patchStore.write(presetStore[0]);
  for (const chunk of listingChunks([listedFile('p2', 'Two')], { generation: 2 })) presetAdoptFileList(chunk);
  assert.deepEqual(ids(), ['p2', '__proto__'], 'the write in flight keeps the row');
  assert.equal(Object.getPrototypeOf({}), Object.prototype);
});
