// Capturing the live instrument as a patch and applying a patch to it, through the page's
// own writers, with a recording transport on the engine's real registry.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { plain } from '../support/patches.mjs';
import { HINGE_STEPS } from '../../src/main.js';
import { declareHinges, registerStep } from '../../src/util/hinge.js';
import { adoptRegistry, registryOrder } from '../../src/registry/adopt_registry.js';
import { defsById, slotRoutes, state } from '../../src/registry/page_state.js';
import { setParam } from '../../src/registry/param_writer.js';
import { undo } from '../../src/registry/undo.js';
import { clearUndoHistory, undoModel } from '../../src/registry/undo_history.js';
import { setEngineTransport } from '../../src/bridge/transport.js';
import { adoptRouteList } from '../../src/modulation/route_mirror.js';
import { MACHINE_PREFERENCE_IDS } from '../../src/data/machine_preferences.js';
import { presetApply, presetCapture } from '../../src/library/patch_apply.js';
import { presetExpand } from '../../src/library/expand.js';

const sent = [];
// The views that follow a load, as the hinges call them (the views themselves need a page).
const viewCalls = [];

beforeEach((t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  declareHinges(HINGE_STEPS);
  registerStep('patchChanged', 'renderCables', () => viewCalls.push('patchChanged'));
  registerStep('buildSections', 'rails', () => viewCalls.push('buildSections'));
  adoptRegistry(engineParams());
  adoptRouteList([]);
  clearUndoHistory();
  setEngineTransport((msg) => sent.push(msg));
  sent.length = 0;
  viewCalls.length = 0;
});

test('capture holds every registry value and one route per routed slot', () => {
  setParam(defsById.get('cutoff'), 432);
  adoptRouteList([{ slot: 9, source: 8, destination: 0 }, { slot: 2, source: 0, destination: 17 }]);
  const snap = presetCapture();
  assert.equal(snap.format, 12);
  assert.deepEqual(Object.keys(snap.values), registryOrder());
  assert.equal(snap.values.cutoff, 432);
  assert.deepEqual(snap.routes, [{ slot: 2, source: 0, destination: 17 }, { slot: 9, source: 8, destination: 0 }]);
});

test('apply sends all 64 route slots, then every value in registry order, and is one undo step', (t) => {
  adoptRouteList([{ slot: 0, source: 1, destination: 5 }, { slot: 40, source: 2, destination: 9 }]);
  setParam(defsById.get('cutoff'), 777);
  t.mock.timers.tick(1000);
  clearUndoHistory();
  sent.length = 0;
  const before = presetCapture();

  const entry = {
    values: {
      cutoff: 1234, lfo_tune_amt: 5, lfo_tune_mode: 'PITCH', render_quality: 0, solver: 1, reso: 99,
    },
    routes: [{ slot: 0, source: 22, destination: 0, depth: 2.5 }, { slot: 7, source: 8, destination: 46, depth: -1 }],
  };
  const snapshot = presetExpand(entry);
  const result = presetApply(snapshot);
  assert.deepEqual(result, { routes: 2, params: registryOrder().length - MACHINE_PREFERENCE_IDS.size });

  const routeMsgs = sent.slice(0, 64);
  assert.deepEqual(routeMsgs.map((m) => m.slot), Array.from({ length: 64 }, (_, i) => i));
  assert.deepEqual(routeMsgs[0], { type: 'setModRoute', slot: 0, source: 22, destination: 0 });
  assert.deepEqual(routeMsgs[7], { type: 'setModRoute', slot: 7, source: 8, destination: 46 });
  assert.ok(routeMsgs.filter((_, i) => i !== 0 && i !== 7).every((m) => m.type === 'clearModRoute' && Object.keys(m).length === 2));
  const params = sent.slice(64);
  assert.ok(params.every((m) => m.type === 'setParam'), 'nothing but values after the routes');
  assert.deepEqual(params.filter((m) => MACHINE_PREFERENCE_IDS.has(m.id)), []);
  // Every value once in registry order; a mode change re-expresses its amount first, and
  // the patch's own amount is written after the mode.
  const ids = params.map((m) => m.id);
  assert.deepEqual(ids.filter((id, i) => ids.lastIndexOf(id) === i), registryOrder().filter((id) => !MACHINE_PREFERENCE_IDS.has(id)));
  assert.deepEqual(ids.filter((id, i) => ids.indexOf(id) !== i), ['lfo_tune_amt']);
  assert.ok(ids.indexOf('lfo_tune_amt') < ids.indexOf('lfo_tune_mode'), 'the mode change re-expressed the amount first');
  assert.equal(state.values.lfo_tune_amt, 5);
  assert.equal(state.values.lfo_tune_mode, 0);
  assert.equal(state.values.cutoff, 1234);
  assert.equal(state.values.reso, defsById.get('reso').max, 'clamped by the writer');
  assert.equal(state.values.mod1_depth, 2.5);
  assert.deepEqual(plain(slotRoutes.filter(Boolean)), [{ sourceIdx: 22, destIdx: 0 }, { sourceIdx: 8, destIdx: 46 }]);
  assert.deepEqual(presetCapture().routes, snapshot.routes);
  assert.deepEqual(viewCalls, ['patchChanged', 'buildSections'], 'the route views follow, then the console is rebuilt');

  // One undo step: the patch before the load comes back, routes first.
  assert.equal(undoModel().undoDepth, 1);
  sent.length = 0;
  assert.equal(undo(), true);
  assert.deepEqual(plain(presetCapture()), plain(before));
  const undone = sent.filter((m) => m.type !== 'setParam');
  assert.deepEqual(undone.map((m) => [m.type, m.slot]), [['setModRoute', 0], ['clearModRoute', 7], ['setModRoute', 40]]);
  assert.ok(sent.some((m) => m.type === 'setParam' && m.id === 'cutoff' && m.value === before.values.cutoff));
});

test('apply of anything but an object sends nothing', () => {
  for (const x of [null, undefined, 'patch', [], 7]) {
    assert.deepEqual(presetApply(x), { routes: 0, params: 0 });
  }
  assert.deepEqual(sent, []);
  assert.equal(undoModel().undoDepth, 0);
  // Malformed parts of an object are skipped, never thrown on.
  assert.deepEqual(presetApply({ values: { cutoff: 'x', nope: 3, reso: 0.5 }, routes: [{ slot: 99, source: 0, destination: 0 }, null] }), { routes: 0, params: 1 });
});
