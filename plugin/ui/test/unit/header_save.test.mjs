// The header's SAVE and SAVE AS in Node: the overwrite question on a fake clock (asked, confirmed
// within its time, run out, switched off), SAVE on a patch it cannot write over, and the
// cluster's words as a table.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shippedRow, userRow } from '../support/library.mjs';
import { freshStore } from '../support/store.mjs';
import { defsById } from '../../src/registry/page_state.js';
import { registerStep } from '../../src/util/hinge.js';
import { setParam } from '../../src/registry/param_writer.js';
import { presetLoad } from '../../src/library/preset_load.js';
import { holdSwitch } from '../../src/shell/machine_prefs.js';
import {
  disarmHeaderSave, headerJustSaved, headerSaveConfirmState, patchSaveAsFromHeader, patchSaveFromHeader,
  setHeaderSaveConfirmMs,
} from '../../src/console/header_save.js';
import { patchClusterModel } from '../../src/console/patch_cluster_model.js';

const d = (id) => defsById.get(id);

function browserCalls() {
  const calls = [];
  registerStep('presetBrowser', 'presetBrowserState', () => ({ open: calls.some((c) => c[0] === 'setPresetBrowser') }));
  registerStep('presetBrowser', 'setPresetBrowser', (open) => calls.push(['setPresetBrowser', open]));
  registerStep('presetBrowser', 'openInlineEdit', (field, opts) => calls.push(['openInlineEdit', field, opts]));
  return calls;
}

test('SAVE asks first: a second press within 4 s writes, the question running out writes nothing, and with the question off one press writes', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { ofType } = freshStore({ mine: [userRow('p1', 'Bass', { tags: ['mine'] }), userRow('p2', 'Pad')] });
  const writes = () => ofType('writePatch').length;
  presetLoad('p1');
  setParam(d('cutoff'), 1234);

  assert.equal(patchSaveFromHeader(), null);
  assert.deepEqual(headerSaveConfirmState(), {
    armed: true, id: 'p1', word: 'OVERWRITE?', ms: 4000,
  });
  assert.equal(writes(), 0, 'the first press writes nothing');
  t.mock.timers.tick(3999);
  const saved = patchSaveFromHeader();
  assert.deepEqual([saved.id, saved.replaced, saved.values.cutoff, saved.tags[0]], ['p1', true, 1234, 'mine']);
  assert.equal(writes(), 1);
  assert.equal(headerSaveConfirmState().armed, false);
  assert.equal(headerJustSaved(), true);
  t.mock.timers.tick(1199);
  assert.equal(headerJustSaved(), true);
  t.mock.timers.tick(1);
  assert.equal(headerJustSaved(), false, 'the just-saved mark lasts 1200 ms');

  patchSaveFromHeader();
  t.mock.timers.tick(4000);
  assert.equal(headerSaveConfirmState().armed, false, 'the question ran out');
  assert.equal(patchSaveFromHeader(), null, 'and the next press asks again');
  assert.equal(writes(), 1);
  assert.equal(disarmHeaderSave(), true);
  assert.equal(disarmHeaderSave(), false);

  patchSaveFromHeader();
  presetLoad('p2');
  assert.equal(patchSaveFromHeader(), null, 'a question about another patch is no confirmation');
  assert.equal(headerSaveConfirmState().id, 'p2');
  assert.equal(writes(), 1);

  assert.equal(setHeaderSaveConfirmMs(250), 250);
  assert.deepEqual([setHeaderSaveConfirmMs(-1), setHeaderSaveConfirmMs(NaN), setHeaderSaveConfirmMs('9')], [250, 250, 250]);
  patchSaveFromHeader();
  patchSaveFromHeader();
  t.mock.timers.tick(250);
  assert.equal(headerSaveConfirmState().armed, false);

  holdSwitch('askBeforeOverwrite', false, false);
  assert.equal(patchSaveFromHeader().id, 'p2', 'with the question off the first press writes');
  assert.equal(writes(), 3);
});

test('SAVE with nothing to write over acts as SAVE AS: it never asks, opens the browser and the name editor for a copy; SAVE AS takes the question down', () => {
  const { sent } = freshStore({ shipped: [shippedRow('factory:iron', 'Iron Ladder Bass')], mine: [userRow('p1', 'Bass', { readOnly: true })] });
  const calls = browserCalls();
  for (const id of ['factory:iron', 'p1']) {
    presetLoad(id);
    calls.length = 0;
    assert.equal(patchSaveFromHeader(), null, id);
    assert.equal(headerSaveConfirmState().armed, false);
    assert.deepEqual(calls, [['setPresetBrowser', true], ['openInlineEdit', 'name', { saveAs: true, select: true }]]);
  }
  assert.equal(sent.filter((m) => m.type === 'writePatch').length, 0);

  freshStore({ mine: [userRow('p1', 'Bass')] });
  browserCalls();
  presetLoad('p1');
  patchSaveFromHeader();
  assert.equal(headerSaveConfirmState().armed, true);
  patchSaveAsFromHeader();
  assert.equal(headerSaveConfirmState().armed, false);

  const before = freshStore({ registry: false, mine: [userRow('p1', 'Bass')] });
  const none = browserCalls();
  assert.deepEqual([patchSaveFromHeader(), patchSaveAsFromHeader(), none, before.sent], [null, null, [], []]);
});

test('the cluster\'s words', () => {
  const base = {
    identified: true, name: 'Bass', edited: false, registryCount: 897, shown: 53, favoritesOnly: false, save: 'writable',
    saveAs: 'writable', asking: false, restingWord: 'SAVE',
  };
  const m = (change) => patchClusterModel({ ...base, ...change });
  const rows = [
    [{ identified: false, name: '' }, (x) => [x.chip.name, x.chip.title, x.chip.label, x.saveAs.title, x.prev.disabled],
      ['…', "Waiting for the engine's registry.", 'Patch: waiting for the engine', "Save as… — waiting for the engine's registry", true]],
    [{}, (x) => [x.chip.title, x.chip.label, x.chip.dot, x.chip.edited],
      ['Bass\nClick to open the preset browser.\n897 parameters', 'Patch Bass, unedited. Open the preset browser.', false, '0']],
    [{ edited: true, registryCount: 0 }, (x) => [x.chip.title, x.chip.label, x.chip.dot, x.chip.edited],
      ['Bass — edited since it was loaded\nClick to open the preset browser.', 'Patch Bass, edited. Open the preset browser.', true, '1']],
    [{}, (x) => [x.prev.title, x.prev.label, x.next.title, x.next.label, x.next.disabled],
      ['Previous patch — 53 in the list', 'Previous patch', 'Next patch — 53 in the list', 'Next patch', false]],
    [{ favoritesOnly: true, shown: 4 }, (x) => [x.prev.title, x.next.label],
      ['Previous favourite — 4 in the list', 'Next favourite']],
    [{ favoritesOnly: true, shown: 0 }, (x) => [x.prev.disabled, x.next.disabled], [true, true]],
    [{}, (x) => [x.save.text, x.save.confirm, x.save.title, x.save.asking, x.saveAs.title],
      ['SAVE', 'OVERWRITE?', 'Save over "Bass"', false, 'Save a copy of "Bass" under a new name — the original is left alone']],
    [{ asking: true }, (x) => [x.save.text, x.save.confirm, x.save.title, x.save.label, x.chip.overwrite, x.chip.title, x.chip.label],
      ['OVERWRITE?', 'OVERWRITE?', 'Press SAVE again to overwrite "Bass" — Escape cancels', 'Press SAVE again to overwrite "Bass" — Escape cancels', '1',
        '"Bass" will be OVERWRITTEN by the patch you have.\nPress SAVE again to confirm; Escape cancels.',
        'Patch Bass. Saving will overwrite it — press SAVE again to confirm, or Escape to cancel.']],
    [{ save: 'factory', saveAs: 'shipped', name: 'Iron' }, (x) => [x.save.title, x.saveAs.title],
      ['Save "Iron" to the Factory patch folder for the next release', 'Save as… — name your own copy of the shipped patch "Iron"']],
    [{ save: 'shipped', saveAs: 'shipped', name: 'Iron' }, (x) => x.save.title, 'Save as… — "Iron" is a shipped patch'],
    [{ save: 'none', saveAs: 'none', name: 'Unsaved' }, (x) => [x.save.title, x.saveAs.title],
      ['Save as… — this patch is not in your library', 'Save as… — name this patch and put it in your library']],
  ];
  for (const [change, read, want] of rows) assert.deepEqual(read(m(change)), want, JSON.stringify(change));
});
