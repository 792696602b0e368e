// The undo recorder and snapshot application, with the settle timer driven by the test and
// a recording transport, on the engine's real registry.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { HINGE_STEPS, registerFeatures } from '../../src/main.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { defsById, replaceValues, slotRoutes, state } from '../../src/registry/page_state.js';
import { setParam } from '../../src/registry/param_writer.js';
import { applySnapshot, redo, undo } from '../../src/registry/undo.js';
import {
  UNDO_LIMIT, captureState, clearUndoHistory, holdUndoGesture, nextUndoSeq, noteUndoPoint, releaseUndoGesture, undoModel,
  undoQuiet,
} from '../../src/registry/undo_history.js';
import { setEngineTransport } from '../../src/bridge/transport.js';
import { makeHostBridge } from '../../src/bridge/host_bridge.js';
import { adoptRouteList } from '../../src/modulation/route_mirror.js';
import { declareHinges, registerStep } from '../../src/util/hinge.js';
import { modDepthId } from '../../src/data/param_ids.js';

const sent = [];
const d = (id) => defsById.get(id);
const def = (id) => d(id).def;

beforeEach((t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  registerFeatures();
  adoptRegistry(engineParams());
  adoptRouteList([]);
  clearUndoHistory();
  setEngineTransport((msg) => sent.push(msg));
  sent.length = 0;
});

// A knob drag: one write every 20 ms from `from` to `to` over `ms`.
function drag(t, id, from, to, ms) {
  const moves = ms / 20;
  for (let i = 0; i <= moves; i += 1) {
    setParam(d(id), from + ((to - from) * i) / moves);
    if (i < moves) t.mock.timers.tick(20);
  }
}

// The player edits a route the way the route writers do: one "route:" step, the mirror
// changed, and the slot's depth reset to 0 inside that step.
function editRoute(slot, route) {
  noteUndoPoint(`route:${nextUndoSeq()}`);
  slotRoutes[slot] = route;
  sent.push(route
    ? { type: 'setModRoute', slot, source: route.sourceIdx, destination: route.destIdx }
    : { type: 'clearModRoute', slot });
  undoQuiet(() => setParam(d(modDepthId(slot)), 0));
}

const param = (id, value) => ({ type: 'setParam', id, value });

test('the recorder: gestures, steps, the redo fork, the limit and route steps', (t) => {
  // Each row plays a script and checks the model, the values and what undo or redo sent.
  const rows = [
    {
      name: 'drag two seconds, pause 800 ms, drag again: two steps; the first undo returns to the value before the second drag',
      run() {
        drag(t, 'cutoff', 1200, 2000, 2000);
        t.mock.timers.tick(800);
        drag(t, 'cutoff', 2000, 5000, 400);
        assert.deepEqual(undoModel(), { undoDepth: 2, redoDepth: 0, pendingSig: 'param:cutoff' });
        sent.length = 0;
        assert.equal(undo(), true);
        assert.equal(state.values.cutoff, 2000);
        assert.deepEqual(sent, [param('cutoff', 2000)], 'one knob undone: one message');
        assert.deepEqual(undoModel(), { undoDepth: 1, redoDepth: 1, pendingSig: null });
        assert.equal(undo(), true);
        assert.equal(state.values.cutoff, 1200);
      },
    },
    {
      name: 'a held stroke pausing past the settle time is one step; released, it settles; another write closes it at once',
      run() {
        const stroke = (id, v) => {
          noteUndoPoint('map');
          undoQuiet(() => setParam(d(id), v));
        };
        holdUndoGesture('map');
        stroke('map_v1', 0.5);
        t.mock.timers.tick(2000);
        stroke('map_v2', 0.6);
        assert.deepEqual(undoModel(), { undoDepth: 1, redoDepth: 0, pendingSig: 'map' });
        releaseUndoGesture();
        t.mock.timers.tick(800);
        assert.deepEqual(undoModel(), { undoDepth: 1, redoDepth: 0, pendingSig: null });
        undo();
        assert.deepEqual([state.values.map_v1, state.values.map_v2], [def('map_v1'), def('map_v2')]);

        holdUndoGesture('map');
        stroke('map_v3', 0.7);
        setParam(d('cutoff'), 500);
        assert.deepEqual(undoModel(), { undoDepth: 2, redoDepth: 0, pendingSig: 'param:cutoff' });
        t.mock.timers.tick(800);
        assert.equal(undoModel().pendingSig, null, 'the knob settles while the stroke is held');
        releaseUndoGesture();
      },
    },
    {
      name: 'knob A then knob B within 700 ms: two steps, undone B first',
      run() {
        setParam(d('cutoff'), 500);
        t.mock.timers.tick(100);
        setParam(d('reso'), 0.5);
        assert.deepEqual(undoModel(), { undoDepth: 2, redoDepth: 0, pendingSig: 'param:reso' });
        undo();
        assert.deepEqual([state.values.cutoff, state.values.reso], [500, def('reso')]);
        undo();
        assert.deepEqual([state.values.cutoff, state.values.reso], [def('cutoff'), def('reso')]);
        assert.equal(undo(), false, 'an empty history');
      },
    },
    {
      name: 'undo twice, then a write: the redo history is gone at once, before the gesture settles',
      run() {
        setParam(d('cutoff'), 500);
        t.mock.timers.tick(800);
        setParam(d('cutoff'), 900);
        undo();
        undo();
        assert.deepEqual(undoModel(), { undoDepth: 0, redoDepth: 2, pendingSig: null });
        assert.equal(redo(), true);
        assert.equal(state.values.cutoff, 500);
        setParam(d('reso'), 0.2);
        assert.deepEqual(undoModel(), { undoDepth: 2, redoDepth: 0, pendingSig: 'param:reso' });
        assert.equal(redo(), false);
      },
    },
    {
      name: 'host values make no step and do not split the gesture in progress',
      run() {
        const bridge = makeHostBridge();
        bridge.paramsChanged({ cutoff: 300 });
        assert.deepEqual(undoModel(), { undoDepth: 0, redoDepth: 0, pendingSig: null });
        setParam(d('reso'), 0.3);
        bridge.paramsChanged({ cutoff: 350, reso: 0.35 });
        setParam(d('reso'), 0.4);
        assert.deepEqual(undoModel(), { undoDepth: 1, redoDepth: 0, pendingSig: 'param:reso' });
        undo();
        assert.deepEqual([state.values.cutoff, state.values.reso], [300, def('reso')]);
      },
    },
    {
      name: `more than ${UNDO_LIMIT} steps drop the oldest`,
      run() {
        for (let i = 0; i < UNDO_LIMIT + 2; i += 1) {
          setParam(d('cutoff'), 100 + i);
          t.mock.timers.tick(800);
        }
        assert.deepEqual(undoModel(), { undoDepth: UNDO_LIMIT, redoDepth: 0, pendingSig: null });
        for (let i = 0; i < UNDO_LIMIT; i += 1) assert.equal(undo(), true);
        assert.equal(undo(), false);
        assert.equal(state.values.cutoff, 101, 'the state before the third write');
        assert.equal(undoModel().redoDepth, UNDO_LIMIT);
      },
    },
    {
      name: 'nothing is recorded before the first registry, though the write is sent',
      run() {
        adoptRegistry([]);
        setParam({ id: 'cutoff', min: 20, max: 20000 }, 300);
        assert.deepEqual(sent, [param('cutoff', 300)]);
        assert.deepEqual(undoModel(), { undoDepth: 0, redoDepth: 0, pendingSig: null });
      },
    },
    {
      name: 'writes inside undoQuiet belong to the open step; quiet scopes nest and end even when they throw',
      run() {
        const sig = `route:${nextUndoSeq()}`;
        noteUndoPoint(sig);
        undoQuiet(() => {
          setParam(d('mod1_depth'), 3);
          undoQuiet(() => setParam(d('cutoff'), 700));
          setParam(d('reso'), 0.9);
        });
        assert.deepEqual(undoModel(), { undoDepth: 1, redoDepth: 0, pendingSig: sig });
        assert.throws(() => undoQuiet(() => {
          throw new Error('a writer failed');
        }));
        setParam(d('reso'), 0.1);
        assert.deepEqual(undoModel(), { undoDepth: 2, redoDepth: 0, pendingSig: 'param:reso' });
        noteUndoPoint(`route:${nextUndoSeq()}`);
        noteUndoPoint(`route:${nextUndoSeq()}`);
        assert.equal(undoModel().undoDepth, 4, 'route steps never merge');
        undo();
        undo();
        undo();
        assert.deepEqual(
          [state.values.mod1_depth, state.values.cutoff, state.values.reso],
          [3, 700, 0.9],
        );
        undo();
        assert.deepEqual(
          [state.values.mod1_depth, state.values.cutoff, state.values.reso],
          [0, def('cutoff'), def('reso')],
        );
      },
    },
    {
      name: 'undoing a route removal sends the route, then its depth; redo clears it again',
      run() {
        adoptRouteList([{ slot: 3, source: 5, destination: 12 }]);
        state.values.mod4_depth = 7;
        editRoute(3, null);
        sent.length = 0;
        assert.equal(undo(), true);
        assert.deepEqual(slotRoutes[3], { sourceIdx: 5, destIdx: 12 });
        assert.deepEqual(sent, [
          { type: 'setModRoute', slot: 3, source: 5, destination: 12 },
          param('mod4_depth', 7),
        ]);
        sent.length = 0;
        assert.equal(redo(), true);
        assert.equal(slotRoutes[3], null);
        assert.deepEqual(sent, [{ type: 'clearModRoute', slot: 3 }, param('mod4_depth', 0)]);
      },
    },
    {
      name: 'undoing a route addition re-sends the depth even though the page already holds it',
      run() {
        editRoute(0, { sourceIdx: 2, destIdx: 40 });
        sent.length = 0;
        undo();
        assert.equal(slotRoutes[0], null);
        assert.deepEqual(sent, [{ type: 'clearModRoute', slot: 0 }, param('mod1_depth', 0)]);
        sent.length = 0;
        redo();
        assert.deepEqual(slotRoutes[0], { sourceIdx: 2, destIdx: 40 });
        assert.deepEqual(sent, [{ type: 'setModRoute', slot: 0, source: 2, destination: 40 }, param('mod1_depth', 0)]);
      },
    },
  ];
  for (const row of rows) {
    adoptRegistry(engineParams());
    adoptRouteList([]);
    clearUndoHistory();
    sent.length = 0;
    try {
      row.run();
    } catch (err) {
      err.message = `${row.name}: ${err.message}`;
      throw err;
    }
  }
});

test('a drag of hundreds of moves copies the patch once, at its start', (t) => {
  let copies = 0;
  replaceValues(new Proxy(state.values, {
    ownKeys(target) {
      copies += 1;
      return Reflect.ownKeys(target);
    },
  }));
  drag(t, 'cutoff', 100, 15000, 6000);
  assert.equal(copies, 1);
  assert.equal(sent.length, 301, 'one message per move');
  assert.equal(captureState().routes.length, 64);
  assert.ok(Object.keys(captureState().values).length > 800);
});

test('applying a snapshot: bad entries are skipped, the rest applies; the console is rebuilt only when something moved', () => {
  declareHinges({ ...HINGE_STEPS, buildSections: ['probe'] });
  const views = [];
  registerStep('buildSections', 'probe', () => views.push('rebuilt'));
  registerStep('patchChanged', 'closeAttenuverter', () => views.push('route views'));

  const live = () => ({ ...captureState(), values: { ...captureState().values } });
  const rows = [
    { name: 'not an object', snapshot: () => 'garbage', sent: [], views: [] },
    { name: 'a list', snapshot: () => [], sent: [], views: [] },
    { name: 'the live state itself', snapshot: live, sent: [], views: [] },
    {
      name: 'values: unknown ids, strings and non-finite numbers skipped; no route list leaves the routes',
      snapshot: () => ({
        values: { nosuch: 1, cutoff: '500', reso: NaN, drive: Infinity, poly: 4, env_a: null },
      }),
      sent: [param('poly', 4)],
      views: ['rebuilt'],
    },
    {
      name: 'routes: anything but whole-number {sourceIdx, destIdx} is no route',
      snapshot: () => ({
        values: { mod1_depth: 0, mod4_depth: 2 },
        routes: [
          { sourceIdx: 1.5, destIdx: 2 },
          { sourceIdx: -1, destIdx: 2 },
          'x',
          { sourceIdx: 4, destIdx: 9 },
          { sourceIdx: '4', destIdx: 9 },
        ],
      }),
      sent: [
        { type: 'clearModRoute', slot: 0 },
        { type: 'setModRoute', slot: 3, source: 4, destination: 9 },
        { type: 'clearModRoute', slot: 5 },
        param('mod1_depth', 0),
        param('mod4_depth', 2),
      ],
      views: ['route views', 'rebuilt'],
    },
    {
      name: 'a tune amount listed before its mode still lands as the snapshot holds it',
      setup: () => Object.assign(state.values, { osc1_tune_mode: 0, osc1_tune_amt: 12 }),
      snapshot: () => ({ values: { osc1_tune_amt: 0.5, osc1_tune_mode: 1 } }),
      sent: [param('osc1_tune_amt', 1), param('osc1_tune_mode', 1), param('osc1_tune_amt', 0.5)],
      views: ['rebuilt'],
    },
  ];
  for (const row of rows) {
    adoptRegistry(engineParams());
    adoptRouteList([{ slot: 0, source: 1, destination: 2 }, { slot: 5, source: 3, destination: 4 }]);
    row.setup?.();
    clearUndoHistory();
    const snapshot = row.snapshot();
    sent.length = 0;
    views.length = 0;
    assert.equal(applySnapshot(snapshot), row.sent.length > 0, row.name);
    assert.deepEqual(sent, row.sent, row.name);
    assert.deepEqual(views, row.views, row.name);
    assert.deepEqual(undoModel(), { undoDepth: 0, redoDepth: 0, pendingSig: null }, `${row.name}: no step`);
  }
});
