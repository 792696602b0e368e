// Which patch is loaded and whether it is still what sounds, in Node on the engine's real
// registry: the tolerance and the snapshot comparison as tables, the edited state after
// writes from anyone, the host's identity coming and going, loading with its report and
// its question, stepping, the factory-update offer, A/B and the collision check.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { shippedRow, userRow } from '../support/library.mjs';
import { freshStore, listedFile, listingChunks } from '../support/store.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { defsById, loadedPatch, state } from '../../src/registry/page_state.js';
import { setParam } from '../../src/registry/param_writer.js';
import { redo, undo } from '../../src/registry/undo.js';
import { clearUndoHistory, undoModel } from '../../src/registry/undo_history.js';
import { adoptHostValues } from '../../src/bridge/host_values.js';
import { bootFromHost } from '../../src/bridge/boot.js';
import { addModRoute, adoptRouteList } from '../../src/modulation/route_mirror.js';
import { acknowledged, presetStore } from '../../src/library/library_state.js';
import { presetCapture } from '../../src/library/patch_apply.js';
import {
  patchLibraryCollisions, patchSnapshotsAgree, patchValuesAgree, presetExpansionOf, ulp32,
} from '../../src/library/patch_compare.js';
import {
  adoptHostIdentity, identifyLoadedPatch, patchChipState, presetLoadedEntry,
} from '../../src/library/loaded_patch.js';
import {
  presetConfirmAnswer, presetDiscardQuestion, presetLoad, presetLoadGuarded, presetOfferAnswer, presetPendingLoadState,
  presetStep,
} from '../../src/library/preset_load.js';
import { presetFactoryUpdate, presetOfferState } from '../../src/library/factory_offer.js';
import {
  presetAbCapture, presetAbCopy, presetAbSelect, presetAbState, presetAbToggle,
} from '../../src/library/ab_compare.js';
import { presetSaveLineState } from '../../src/library/save_line.js';
import { presetConfirmReader } from '../../src/library/confirm_switch.js';
import { presetAdoptFileList } from '../../src/library/file_listing.js';
import { presetSetFilter } from '../../src/library/query.js';
import { presetAdoptFactoryBank } from '../../src/library/factory_adoption.js';
import { factoryBankDocument } from '../../src/library/factory_bank.js';
import { presetAll } from '../../src/library/rows.js';
import { presetDelete } from '../../src/library/preset_delete.js';

const d = (id) => defsById.get(id);
const chip = () => [patchChipState().name, patchChipState().id, patchChipState().edited];

test('the tolerance: float32 rounding and a millionth of the range agree, a thousandth does not', () => {
  assert.equal(ulp32(1), 2 ** -23);
  assert.equal(ulp32(-1), 2 ** -23);
  assert.equal(ulp32(0), 1.4012984643248171e-45);
  assert.equal(ulp32(1e-46), 1.4012984643248171e-45, 'below the smallest float32 step');
  const unit = { min: 0, max: 1 };
  const cutoff = { min: 20, max: 20000 };
  const rows = [
    [unit, 0.600000023841858, 0.600000024, true, 'a float32 read back against the registry\'s decimals'],
    [unit, 0.5, 0.501, false, 'a thousandth of a 0..1 range'],
    [unit, 0, 1e-46, true, 'zero against the subnormal floor'],
    [unit, 0, 1e-40, false, 'a float32 subnormal far above the floor'],
    [cutoff, 20000, 20000.02, true, 'sixteen float32 steps at the top of the range'],
    [cutoff, 1000, 1000.5, false, 'half a hertz at 1 kHz'],
    [cutoff, 20, 20.00001, true, 'near the minimum only the float32 steps count'],
    [undefined, 3, 3.0000001, true, 'an unknown parameter measures from 0'],
    [unit, undefined, undefined, true, 'both missing'],
    [unit, 0.5, undefined, false, 'one missing'],
    [unit, NaN, NaN, false, 'not numbers'],
    [unit, '0.5', 0.5, false, 'text is not a number'],
    [unit, Infinity, Infinity, true, 'identical'],
  ];
  for (const [def, a, b, agree, label] of rows) {
    assert.equal(patchValuesAgree(def, a, b), agree, label);
    assert.equal(patchValuesAgree(def, b, a), agree, `${label}, swapped`);
  }
});

test('snapshots: every registry id but the machine preferences, and every route slot', () => {
  freshStore({ registry: false });
  const base = { values: { cutoff: 500 }, routes: [{ slot: 0, source: 22, destination: 0 }] };
  assert.equal(patchSnapshotsAgree(base, base), false, 'without a registry nothing agrees');
  adoptRegistry(engineParams());
  const live = presetCapture();
  const copy = (values = {}, routes = live.routes) => ({ values: { ...live.values, ...values }, routes });
  const rows = [
    [copy(), true, 'itself'],
    [copy({ cutoff: live.values.cutoff + 1 }), false, 'one value'],
    [copy({ render_quality: 0, solver: 3 }), true, 'machine preferences never count'],
    [copy({ osc1_wave: live.values.osc1_wave + 0.2 }), true, 'an integer-snapped value that rounds alike'],
    [copy({ osc1_wave: live.values.osc1_wave + 1 }), false, 'another choice'],
    [{ values: Object.fromEntries(Object.entries(live.values).filter(([id]) => id !== 'reso')), routes: [] }, false, 'a missing id'],
    [copy({}, [{ slot: 3, source: 1, destination: 2 }]), false, 'routed against unrouted'],
    [copy({}, [{ slot: 64, source: 1, destination: 2 }, { slot: -1, source: 1, destination: 2 }]), true, 'slots outside 0..63'],
  ];
  for (const [other, agree, label] of rows) assert.equal(patchSnapshotsAgree(live, other), agree, label);
  const a = copy({}, [{ slot: 5, source: 1, destination: 2 }]);
  assert.equal(patchSnapshotsAgree(a, copy({}, [{ slot: 5, source: 1, destination: 3 }])), false, 'one route\'s destination');
  assert.equal(patchSnapshotsAgree(a, copy({}, [{ slot: 5, source: 4, destination: 2 }])), false, 'one route\'s source');
  assert.equal(patchSnapshotsAgree(a, null), false);
});

test('edited is a comparison: a knob turned and back is not an edit; automation and undo count; a machine preference never does', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  freshStore({ mine: [userRow('p1', 'Bass', { values: { cutoff: 300 } })] });
  clearUndoHistory();
  presetLoad('p1');
  assert.deepEqual(chip(), ['Bass', 'p1', false]);
  const cutoff = state.values.cutoff;

  setParam(d('cutoff'), 900);
  t.mock.timers.tick(100);
  setParam(d('cutoff'), cutoff);
  t.mock.timers.tick(100);
  assert.equal(patchChipState().edited, false, 'turned away and back within the settling time');

  setParam(d('cutoff'), 900);
  t.mock.timers.tick(179);
  assert.equal(patchChipState().edited, false);
  t.mock.timers.tick(1);
  assert.equal(patchChipState().edited, true, '180 ms after the write');

  t.mock.timers.tick(1000);
  undo();
  t.mock.timers.tick(180);
  assert.equal(patchChipState().edited, false, 'undo brings the loaded patch back');

  adoptHostValues({ reso: state.values.reso + 0.5 });
  t.mock.timers.tick(180);
  assert.equal(patchChipState().edited, true, 'host automation');
  adoptHostValues({ reso: state.values.reso - 0.5 });
  t.mock.timers.tick(180);
  assert.equal(patchChipState().edited, false);

  setParam(d('render_quality'), 0);
  setParam(d('solver'), 2);
  t.mock.timers.tick(500);
  assert.equal(patchChipState().edited, false, 'machine preferences');
  addModRoute(3, 5);
  t.mock.timers.tick(180);
  assert.equal(patchChipState().edited, true, 'a cable');
  assert.ok(undoModel().undoDepth > 0);
});

test('a sound that arrives at another patch is named after it; with nothing matching it is an edit', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  freshStore({ mine: [userRow('p1', 'Bass', { values: { cutoff: 300 } }), userRow('p2', 'Lead', { values: { cutoff: 5000 } })] });
  presetLoad('p1');
  // A host restores the other project: values, no name.
  adoptHostValues({ cutoff: 5000 });
  t.mock.timers.tick(180);
  assert.deepEqual(chip(), ['Lead', 'p2', false]);
});

test('an undo or redo across a load names the patch its sound belongs to, at once; a patch deleted since keeps only its name', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  freshStore({ mine: [userRow('p1', 'Bass', { values: { cutoff: 300 } }), userRow('p2', 'Lead', { values: { cutoff: 5000 } })] });
  clearUndoHistory();
  const settle = () => t.mock.timers.tick(1000);
  presetLoad('p1');
  settle();
  setParam(d('cutoff'), 900);
  settle();
  presetLoad('p2');
  settle();
  // [the step, the chip right after it, before any settling time]
  const rows = [
    [undo, ['Bass', 'p1', true], 'back across the load: the edited Bass'],
    [redo, ['Lead', 'p2', false], 'forward across it: Lead'],
    [undo, ['Bass', 'p1', true], 'back again'],
    [redo, ['Lead', 'p2', false], 'and forward'],
  ];
  for (const [step, want, why] of rows) {
    step();
    assert.deepEqual(chip(), want, why);
  }
  // Bass deleted, then its edited sound brought back across the load of Lead: the name
  // stays, the row does not, so a save makes a new patch.
  assert.equal(presetDelete('p1'), 1);
  undo();
  assert.deepEqual(chip(), ['Bass', '', true]);
  assert.equal(presetLoadedEntry(), null);
});

test('identification reads each row as its expansion does: clamped, a route\'s depth over its slot\'s value, labels', () => {
  const rows = [
    userRow('clamped', 'Clamped', { values: { cutoff: 1e9, render_quality: 0 } }),
    userRow('depth', 'Depth', { values: { mod1_depth: 0 }, routes: [{ slot: 0, source: 22, destination: 0, depth: 2.5 }] }),
    userRow('label', 'Label', { values: { filter_model: 'SVF' } }),
  ];
  freshStore({ mine: rows });
  for (const row of rows) {
    presetLoad(row.id);
    presetLoad('factory:init');
    assert.equal(patchChipState().name, 'Init');
    // The live sound is the row's again, arriving without a name.
    const { values, routes } = presetExpansionOf(row);
    adoptRouteList(routes);
    adoptHostValues(Object.fromEntries(Object.entries(values).filter(([id]) => id !== 'render_quality')));
    assert.equal(identifyLoadedPatch(), row.name);
  }
});

test('the host\'s identity: a listed patch resolves, an unknown one waits for the listing, an empty one identifies', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { sent, ofType } = freshStore({ registry: false, mine: [userRow('p1', 'Bass', { values: { cutoff: 300 } })] });
  // Before the registry nothing is identified or sent.
  adoptHostIdentity({ id: 'p1', name: 'Bass', edited: false });
  assert.equal(identifyLoadedPatch(), null);
  assert.deepEqual(chip(), [null, '', false]);
  assert.deepEqual(sent, []);

  // A ready payload naming one of the player's patches the library has, the live values
  // being that patch with the cutoff moved: loaded by that name, edited by comparison (the
  // host's flag is only advisory), and not echoed.
  const params = engineParams().map((p) => (p.id === 'cutoff' ? { ...p, value: 301 } : p));
  bootFromHost(readyPayload({ params, patch: { id: 'p1', name: 'Bass', edited: false } }));
  assert.deepEqual(chip(), ['Bass', 'p1', true]);
  assert.deepEqual(ofType('notePatch'), [{
    type: 'notePatch', id: 'p1', name: 'Bass', edited: true,
  }], 'the page corrects the flag it found wrong');
  sent.length = 0;
  bootFromHost(readyPayload({ params, patch: { id: 'p1', name: 'Bass', edited: true } }));
  assert.deepEqual(ofType('notePatch'), [], 'an adopted identity is not sent back');

  // A name the library lacks stays loaded, unresolved, until a listing brings it.
  adoptHostIdentity({ id: 'f7', name: 'From The Folder', edited: false });
  assert.deepEqual(chip(), ['From The Folder', 'f7', false]);
  assert.equal(loadedPatch.loadedPatchUnresolved, true);
  for (const chunk of listingChunks([listedFile('f7', 'From The Folder', { values: { cutoff: 301 } })])) presetAdoptFileList(chunk);
  assert.equal(loadedPatch.loadedPatchUnresolved, false);
  assert.deepEqual(chip(), ['From The Folder', 'f7', false], 'resolved against the listed row');
  assert.equal(presetLoadedEntry().id, 'f7');

  // An empty identity identifies by comparison: the live sound is no patch, "Unsaved".
  setParam(d('cutoff'), 11000);
  t.mock.timers.tick(180);
  sent.length = 0;
  adoptHostIdentity({ id: 'zzz', name: '  ', edited: true });
  assert.deepEqual(chip(), ['Unsaved', '', false]);
  assert.deepEqual(ofType('notePatch'), [{
    type: 'notePatch', id: '', name: '', edited: false,
  }], '"Unsaved" goes as an empty name and id');
  sent.length = 0;
  identifyLoadedPatch();
  assert.deepEqual(sent, [], 'an unchanged identity sends nothing');
  setParam(d('cutoff'), 12000);
  t.mock.timers.tick(180);
  assert.deepEqual(ofType('notePatch'), [{
    type: 'notePatch', id: '', name: '', edited: true,
  }], '"Unsaved" with the edited flag');
  // A name or an id that is not text reads as empty.
  for (const bad of [{ name: 5 }, { name: ['Bass'] }, null, 'Bass']) {
    adoptHostIdentity(bad);
    assert.equal(patchChipState().name, 'Unsaved', JSON.stringify(bad));
  }
  adoptHostIdentity({ id: {}, name: 'From The Folder' });
  assert.equal(patchChipState().id, 'f7', 'an id that is not text finds the patch by name');
});

test('presetLoad expands and applies, the baseline after applying, and says what it skipped', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const legacy = userRow('p1', 'Old One', {
    values: { cutoff: 1e9, osc1_wave: 'saw', nosuch: 1 },
    migrationWarnings: ['osc1: secondary tuning operation omitted', 'Ramp 2 route 3 omitted'],
  });
  freshStore({ mine: [legacy] });
  t.mock.method(console, 'warn', () => {});
  assert.equal(presetLoad('nope'), null);
  const { row, report } = presetLoad('p1');
  assert.equal(row, legacy);
  assert.deepEqual([report.unknownIds, report.unknownLabels, report.params], [['nosuch'], ['osc1_wave=saw'], 1]);
  assert.equal(state.values.cutoff, 20000, 'clamped on the way in');
  t.mock.timers.tick(200);
  assert.deepEqual(chip(), ['Old One', 'p1', false], 'an out-of-range stored value does not read as edited');
  assert.deepEqual(presetSaveLineState(), {
    text: 'Some legacy settings could not be carried over: osc1: secondary tuning operation omitted; Ramp 2 route 3 omitted',
    kind: 'error',
  });
  assert.deepEqual(console.warn.mock.calls.map((c) => c.arguments[0]), [
    'Orvane: "Old One" was saved against a different build -- 1 unknown parameter(s) and 1 unknown setting(s) were skipped: nosuch, osc1_wave=saw',
  ]);
});

test('the discard question: asked only when wanted and edited; Discard loads, Keep editing keeps', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { view } = freshStore({ mine: [userRow('p1', 'Bass', { values: { cutoff: 300 } }), userRow('p2', 'Pad', { values: { cutoff: 3000 } })] });
  presetLoad('p1');
  setParam(d('cutoff'), 400);
  // Switch off: no question.
  assert.ok(presetLoadGuarded('p2'));
  presetLoad('p1');
  setParam(d('cutoff'), 400);
  presetConfirmReader(() => true);
  // Asked even before the edit's comparison has settled.
  assert.equal(presetLoadGuarded('p2'), null);
  assert.equal(presetPendingLoadState(), 'p2');
  assert.deepEqual(presetDiscardQuestion(), {
    id: 'p2', text: '"Bass" has unsaved edits. Load "Pad" and discard them?', discardLabel: 'Discard and load', keepLabel: 'Keep editing',
  });
  assert.equal(view.strips, 1);
  assert.equal(presetConfirmAnswer(false), null);
  assert.deepEqual(chip(), ['Bass', 'p1', true]);
  assert.equal(presetDiscardQuestion(), null);
  presetLoadGuarded('p2');
  assert.equal(presetConfirmAnswer(true).row.id, 'p2');
  assert.deepEqual(chip(), ['Pad', 'p2', false]);
  // Unedited, or the same patch again: no question.
  assert.ok(presetLoadGuarded('p1'));
  setParam(d('cutoff'), 999);
  t.mock.timers.tick(180);
  assert.ok(presetLoadGuarded('p1'), 'reloading the loaded patch');
  assert.equal(presetConfirmAnswer(true), null, 'no question is waiting');
});

test('stepping wraps over the shown list and starts from the row actually loaded', () => {
  freshStore({
    shipped: [shippedRow('factory:a', 'Bass', { values: { cutoff: 100 } }), shippedRow('factory:b', 'Keys', { values: { cutoff: 200 } })],
    mine: [userRow('p1', 'Bass', { values: { cutoff: 300 } }), userRow('p2', 'Pad', { values: { cutoff: 400 } })],
  });
  // Nothing named: Next starts before the first row, Previous at the first.
  assert.equal(presetStep(1).row.id, 'factory:init');
  presetLoad('p1');
  assert.equal(presetStep(1).row.id, 'p2', 'from the saved Bass, not the shipped one');
  assert.equal(presetStep(1).row.id, 'factory:init', 'wraps forward');
  assert.equal(presetStep(-1).row.id, 'p2', 'wraps back');
  presetLoad('factory:a');
  assert.equal(presetStep(1).row.id, 'factory:b');
  presetSetFilter({ text: 'pad' });
  assert.equal(presetStep(-1).row.id, 'p2');
  assert.equal(presetStep(1).row.id, 'p2', 'a list of one');
  presetSetFilter({ text: 'nothing has this' });
  assert.equal(presetStep(1), null);
  presetSetFilter({ text: '' });
});

test('the factory offer: said once per factory version, with the build when known; either answer is remembered', () => {
  const shipped = shippedRow('factory:iron', 'Iron Ladder Bass', { hash: '11111111', values: { cutoff: 160 } });
  const based = (fields) => ({ id: 'factory:iron', name: 'Iron Ladder Bass', hash: '00000000', ...fields });
  const { ofType, view } = freshStore({
    shipped: [shipped],
    mine: [
      userRow('p1', 'My Bass', { basedOn: based(), madeWith: '0.5.0', values: { cutoff: 170 } }),
      userRow('p2', 'Other', { basedOn: based(), values: { cutoff: 180 } }),
      userRow('p3', 'Current', { basedOn: based({ hash: '11111111' }) }),
      userRow('p4', 'Linked', { basedOn: based(), factoryId: 'factory:iron' }),
    ],
  });
  assert.equal(presetFactoryUpdate('p3'), null, 'based on the current version');
  assert.equal(presetFactoryUpdate('p4'), null, 'a file that is the shipped patch itself');
  assert.equal(presetFactoryUpdate('factory:iron'), null);
  presetLoad('p1');
  assert.equal(presetOfferState().text, '"My Bass" is based on "Iron Ladder Bass", and the factory version has changed since Orvane 0.5.0.');
  presetLoad('p2');
  assert.equal(presetOfferState().text, '"Other" is based on "Iron Ladder Bass", and the factory version has changed.');
  assert.equal(presetOfferAnswer('later'), false);
  assert.equal(presetOfferAnswer('keep'), true);
  assert.equal(presetOfferState(), null);
  assert.equal(acknowledged.get('p2'), '11111111');
  assert.equal(ofType('writeFavorites').length, 1);
  assert.deepEqual(ofType('writeFavorites')[0].changes, [{ map: 'acknowledged', key: 'p2', to: '11111111' }]);
  presetLoad('p2');
  assert.equal(presetOfferState(), null, 'not asked again for this version');
  presetLoad('p1');
  assert.equal(presetOfferAnswer('factory'), true);
  assert.deepEqual(chip(), ['Iron Ladder Bass', 'factory:iron', false]);
  assert.equal(acknowledged.get('p1'), '11111111');
  // A later factory change offers again.
  shipped.hash = '22222222';
  presetLoad('p2');
  assert.equal(presetOfferState().factoryHash, '22222222');
  presetLoad('p3');
  assert.equal(presetOfferState().factoryHash, '22222222');
  presetLoad('factory:iron');
  assert.equal(presetOfferState(), null, 'loading something else takes it down');
  assert.ok(view.strips >= 4);
});

test('A/B: a flip names the patch it lands on, else "Unsaved"; each flip is one undo step', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  freshStore({ mine: [userRow('p1', 'Bass', { values: { cutoff: 300 } })] });
  clearUndoHistory();
  assert.equal(presetAbSelect('A'), null, 'nothing held');
  assert.equal(presetAbCapture('C'), null);
  presetLoad('p1');
  assert.deepEqual(presetAbCapture('A'), { live: 'A', hasA: true, hasB: false });
  setParam(d('cutoff'), 5555);
  t.mock.timers.tick(1000);
  presetAbCapture('B');
  const depth = undoModel().undoDepth;
  assert.equal(presetAbToggle(), 'A');
  assert.deepEqual(chip(), ['Bass', 'p1', false]);
  assert.equal(state.values.cutoff, 300);
  assert.equal(presetAbToggle(), 'B');
  assert.deepEqual(chip(), ['Unsaved', '', false]);
  assert.equal(undoModel().undoDepth, depth + 2, 'one step per flip');
  undo();
  assert.equal(state.values.cutoff, 300);
  assert.deepEqual(presetAbCopy('A', 'B'), { live: 'B', hasA: true, hasB: true });
  presetAbSelect('B');
  assert.deepEqual(chip(), ['Bass', 'p1', false]);
  assert.equal(presetAbState().live, 'B');
});

test('collisions: none among distinct patches, both names of two the tolerance cannot tell apart', () => {
  freshStore({
    shipped: [shippedRow('factory:a', 'Alpha', { values: { cutoff: 100 } })],
    mine: [userRow('p1', 'One', { values: { cutoff: 101 } }), userRow('p2', 'Two', { values: { cutoff: 102 } })],
  });
  assert.deepEqual(patchLibraryCollisions(), []);
  presetStore.push(userRow('p3', 'Alpha Again', { values: { cutoff: 100.00000001 } }));
  presetStore.push(userRow('p4', 'Routed', { values: { cutoff: 100 }, routes: [{ slot: 0, source: 1, destination: 0 }] }));
  assert.deepEqual(patchLibraryCollisions(), ['Alpha|Alpha Again']);
  // The shipped bank: no two of its patches (nor Init) are one sound.
  freshStore();
  presetAdoptFactoryBank(factoryBankDocument());
  assert.equal(presetAll().length, 53);
  assert.deepEqual(patchLibraryCollisions(), []);
});
