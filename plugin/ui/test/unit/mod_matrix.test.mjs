// The modulation matrix in Node, on the engine's real registry: the route mirror's two
// writers and what they send, their undo steps, the routes lists the host pushes, which
// route each input shows, the jack resolver, the amount gestures, the inert notes and the
// tooltips.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { registerFeatures } from '../../src/main.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import {
  cableFocus, defsById, replaceCableFocus, slotRoutes, state,
} from '../../src/registry/page_state.js';
import { redo, undo } from '../../src/registry/undo.js';
import { clearUndoHistory, undoModel } from '../../src/registry/undo_history.js';
import { setEngineTransport } from '../../src/bridge/transport.js';
import { makeHostBridge } from '../../src/bridge/host_bridge.js';
import {
  addModRoute, adoptRouteList, removeModRoute, routeFrom,
} from '../../src/modulation/route_mirror.js';
import {
  destJackSlot, destRoutes, destSocketCount, routesForSource, socketIndexOfSlot,
} from '../../src/modulation/route_binding.js';
import { jackInfo, jacksForRail, railPage } from '../../src/modulation/jack_info.js';
import {
  beginJackAtten, endJackAtten, jackAttenModel, moveJackAtten, nudgeJackAtten, unpatchDestJack,
} from '../../src/modulation/jack_atten.js';
import { affectsInertNotes, patchAnnotation } from '../../src/modulation/inert_routes.js';
import { INERT_ROUTES } from '../../src/data/inert_routes.js';
import { destJackTitle, srcJackTitle } from '../../src/modulation/jack_titles.js';
import { MOD_DEST_INFO } from '../../src/data/mod_dest_info.js';
import { MOD_DESTINATIONS } from '../../src/data/mod_destinations.js';

const CUTOFF = 0;
const OSC1_PW = 1;
const sent = [];
const param = (id, value) => ({ type: 'setParam', id, value });
const routeList = (routes) => routes.map(([slot, source, destination]) => ({ slot, source, destination }));

beforeEach(() => {
  registerFeatures();
  adoptRegistry(engineParams());
  adoptRouteList([]);
  replaceCableFocus(null);
  clearUndoHistory();
  setEngineTransport((msg) => sent.push(msg));
  sent.length = 0;
});

test('adding a route takes the lowest free slot, sends the route then its depth 0, one step each', () => {
  const rows = [
    { name: 'empty pool', taken: [], want: 0 },
    { name: 'slots 0 and 2 taken', taken: [0, 2], want: 1 },
    { name: 'only 63 free', taken: [...Array(63).keys()], want: 63 },
    { name: 'all 64 taken', taken: [...Array(64).keys()], want: -1 },
  ];
  for (const row of rows) {
    adoptRouteList(routeList(row.taken.map((slot) => [slot, 3, 20])));
    state.values[`mod${row.want + 1}_depth`] = 4;
    clearUndoHistory();
    sent.length = 0;
    assert.equal(addModRoute(0, CUTOFF), row.want, row.name);
    if (row.want < 0) {
      assert.deepEqual(sent, [], `${row.name}: nothing sent`);
      assert.equal(undoModel().undoDepth, 0, `${row.name}: no step`);
      continue;
    }
    assert.deepEqual(slotRoutes[row.want], { sourceIdx: 0, destIdx: CUTOFF }, row.name);
    assert.deepEqual(sent, [
      { type: 'setModRoute', slot: row.want, source: 0, destination: CUTOFF },
      param(`mod${row.want + 1}_depth`, 0),
    ], row.name);
  }

  // Route edits never merge, however close together: two adds and a removal are three steps.
  adoptRouteList([]);
  clearUndoHistory();
  sent.length = 0;
  assert.equal(addModRoute(0, CUTOFF), 0);
  assert.equal(addModRoute(1, CUTOFF), 1);
  assert.equal(removeModRoute(0), true);
  assert.deepEqual(sent.slice(4), [{ type: 'clearModRoute', slot: 0 }, param('mod1_depth', 0)]);
  assert.equal(undoModel().undoDepth, 3);
  assert.match(undoModel().pendingSig, /^route:\d+$/);

  // Indices outside the tables, an empty slot or one outside 0..63 change and send nothing.
  sent.length = 0;
  for (const [source, dest] of [[50, 0], [-1, 0], [0, 216], [1.5, 0], ['0', 0]]) assert.equal(addModRoute(source, dest), -1);
  for (const slot of [0, 64, -1, 2.5, '1']) assert.equal(removeModRoute(slot), false, String(slot));
  assert.deepEqual(sent, []);
  assert.equal(undoModel().undoDepth, 3);
});

test('undoing an added route restores the empty slot and the old depth in one step; redo brings it back at 0', () => {
  state.values.mod2_depth = 6;
  adoptRouteList(routeList([[0, 3, 20]]));
  assert.equal(addModRoute(0, CUTOFF), 1);
  assert.equal(state.values.mod2_depth, 0);
  sent.length = 0;
  assert.equal(undo(), true);
  assert.equal(slotRoutes[1], null);
  assert.equal(state.values.mod2_depth, 6);
  assert.deepEqual(sent, [{ type: 'clearModRoute', slot: 1 }, param('mod2_depth', 6)]);
  assert.equal(undoModel().undoDepth, 0);
  sent.length = 0;
  assert.equal(redo(), true);
  assert.deepEqual(slotRoutes[1], { sourceIdx: 0, destIdx: CUTOFF });
  assert.equal(state.values.mod2_depth, 0);
  assert.deepEqual(sent, [{ type: 'setModRoute', slot: 1, source: 0, destination: CUTOFF }, param('mod2_depth', 0)]);
});

test('route lists from the host: entries outside the slots or the tables are dropped, the rest apply', () => {
  // [entry, kept as]: the same rule holds for a pushed list and for a snapshot's route.
  const rows = [
    [{ slot: 0, source: 0, destination: 0 }, { sourceIdx: 0, destIdx: 0 }],
    [{ slot: 1, source: 49, destination: 215 }, { sourceIdx: 49, destIdx: 215 }],
    [{ slot: 2, source: 13, destination: 177 }, { sourceIdx: 13, destIdx: 177 }], // retired: kept, inert
    [{ slot: 3, source: 50, destination: 0 }, null],
    [{ slot: 4, source: 0, destination: 216 }, null],
    [{ slot: 5, source: -1, destination: 0 }, null],
    [{ slot: 6, source: 0, destination: -3 }, null],
    [{ slot: 7, source: 2.5, destination: 0 }, null],
    [{ slot: 8, source: '1', destination: 0 }, null],
    [{ slot: 9, source: 1, destination: null }, null],
    [{ slot: 10, source: 1e9, destination: 1 }, null],
    [{ slot: 11 }, null],
    [{ slot: 64, source: 1, destination: 1 }, null],
    [{ slot: -1, source: 1, destination: 1 }, null],
    [{ slot: 12.5, source: 1, destination: 1 }, null],
  ];
  const bridge = makeHostBridge();
  bridge.routesChanged([...rows.map(([entry]) => entry), 'junk', null, [1, 2, 3]]);
  for (const [entry, want] of rows) {
    if (!(Number.isInteger(entry.slot) && entry.slot >= 0 && entry.slot < 64)) continue;
    assert.deepEqual(slotRoutes[entry.slot], want, JSON.stringify(entry));
    assert.deepEqual(routeFrom({ sourceIdx: entry.source, destIdx: entry.destination }), want, JSON.stringify(entry));
  }
  assert.equal(slotRoutes.filter(Boolean).length, 3);
});

test('sockets follow slot order, the bare jack follows the focused cable, sources list their routes', () => {
  adoptRouteList(routeList([[9, 1, CUTOFF], [5, 0, CUTOFF], [7, 0, OSC1_PW], [20, 2, CUTOFF], [30, 3, CUTOFF]]));
  // [destination, socket] -> the slot it shows.
  const rows = [
    [CUTOFF, 0, 5], [CUTOFF, 1, 9], [CUTOFF, 2, 20], [OSC1_PW, 0, 7], [OSC1_PW, 1, -1], [2, 0, -1],
  ];
  for (const [dest, socket, slot] of rows) {
    assert.equal(jackAttenModel(dest, socket)?.slot ?? -1, slot, `${dest}:${socket}`);
  }
  assert.deepEqual(destRoutes(CUTOFF), [5, 9, 20, 30]);
  assert.deepEqual([5, 9, 20, 30, 7, 0].map((s) => socketIndexOfSlot(s)), [0, 1, 2, 3, 0, -1]);
  assert.deepEqual(routesForSource(0), [{ slot: 5, destIdx: CUTOFF }, { slot: 7, destIdx: OSC1_PW }]);

  assert.equal(destJackSlot(CUTOFF), 5);
  replaceCableFocus({ slot: 9 });
  assert.equal(cableFocus.slot, 9);
  assert.equal(destJackSlot(CUTOFF), 9);
  assert.equal(jackAttenModel(CUTOFF).slot, 9, 'the bare jack edits the focused cable');
  assert.equal(destJackSlot(OSC1_PW), 7, 'a focused cable elsewhere leaves other jacks alone');

  // Removing slot 5 moves slot 9 down to socket 0.
  removeModRoute(5);
  replaceCableFocus(null);
  assert.deepEqual([0, 1, 2].map((n) => jackAttenModel(CUTOFF, n)?.slot), [9, 20, 30]);
  assert.equal(destJackSlot(CUTOFF), 9);

  assert.deepEqual([10, 194, 0, 57, 215, 216, -1].map(destSocketCount), [2, 2, 3, 3, 3, 0, 0]);
});

test('jackInfo resolves source and destination keys and nothing else', () => {
  const rows = [
    ['src:0', { kind: 'src', idx: 0, name: 'LFO 1', rail: 'lfo1', family: 'lfo', socket: -1, audioSrc: 15, audioRate: false, bare: false }],
    ['src:32', { kind: 'src', idx: 32, name: 'Osc 1', audioSrc: 9, audioRate: true, bare: true }],
    ['dst:0:2', { kind: 'dst', idx: 0, name: 'Cutoff', panel: 'Cutoff', anchor: 'cutoff', rail: 'filter', family: 'vcf', socket: 2 }],
    ['dst:10', { kind: 'dst', idx: 10, name: 'Amp Level', panel: 'Amp', anchor: 'outa_level', socket: -1 }],
    ['dst:215:0', { kind: 'dst', idx: 215, anchor: 'lfo3_spread', socket: 0 }],
    ['src:13', null], // retired
    ['src:50', null],
    ...[177, 178, 179, 180].map((i) => [`dst:${i}`, null]),
    ['dst:0:3', null],
    ['dst:216', null],
    ['dst:-1', null],
    ['dst:01', null],
    ['src:1:0', null],
    ['anchor:cutoff', null],
    ['dst:0:', null],
    ['', null],
    [42, null],
  ];
  for (const [key, want] of rows) {
    const got = jackInfo(key);
    if (want === null) {
      assert.equal(got, null, String(key));
    } else {
      assert.equal(got.key, key);
      for (const [field, value] of Object.entries(want)) assert.deepEqual(got[field], value, `${key} ${field}`);
    }
  }
  assert.deepEqual(jacksForRail('macros'), ['src:22', 'src:23', 'src:24', 'src:25']);
  assert.deepEqual([railPage('perf'), railPage('master'), railPage('filter'), railPage('plate'), railPage('nowhere')], [null, null, 'voice', 'fx', undefined]);
});

test('amount drag, arrows and double-click on a patched socket', () => {
  adoptRouteList(routeList([[5, 0, CUTOFF], [9, 1, CUTOFF]]));
  const depth = () => state.values.mod10_depth;
  // Each row: a press on socket 1 (slot 9) at y 400 from depth 0, the moves, what the depth
  // reads after the release and how many setParam messages went.
  const rows = [
    { name: 'a 2 px wobble is a click', moves: [[402], [398], [401]], want: 0, msgs: 0 },
    { name: '37.5 px up', moves: [[362.5]], want: 7.5, msgs: 1 },
    { name: '75 px up reaches the top', moves: [[325]], want: 15, msgs: 1 },
    { name: 'beyond the top stays there', moves: [[200]], want: 15, msgs: 1 },
    { name: '150 px down reaches the bottom', moves: [[420], [550]], want: -15, msgs: 2 },
    { name: 'shift: 1500 px for the whole range', moves: [[250, true]], want: 3, msgs: 1 },
    { name: 'shift pressed mid-drag re-anchors', moves: [[362.5], [212.5, true]], want: 10.5, msgs: 2 },
  ];
  for (const row of rows) {
    state.values.mod10_depth = 0;
    clearUndoHistory();
    sent.length = 0;
    assert.equal(beginJackAtten('dst:0:1', 400), true, row.name);
    for (const [y, fine] of row.moves) moveJackAtten(y, fine);
    assert.deepEqual(endJackAtten(), { slot: 9, moved: row.msgs > 0 }, row.name);
    assert.ok(Math.abs(depth() - row.want) < 1e-9, `${row.name}: ${depth()}`);
    assert.equal(sent.filter((m) => m.type === 'setParam' && m.id === 'mod10_depth').length, row.msgs, row.name);
    assert.equal(undoModel().undoDepth, row.msgs > 0 ? 1 : 0, `${row.name}: one step`);
  }
  assert.equal(moveJackAtten(100), null, 'no gesture after the release');
  assert.equal(beginJackAtten('dst:0:2', 400), false, 'an empty socket starts no amount drag');
  assert.equal(beginJackAtten('src:0', 400), false);

  // Arrows: 1/50 of the travel, 1/200 with Shift, held at the ends.
  state.values.mod10_depth = 0;
  assert.ok(Math.abs(nudgeJackAtten('dst:0:1', 1) - 0.6) < 1e-9);
  assert.ok(Math.abs(nudgeJackAtten('dst:0:1', -1, true) - 0.45) < 1e-9);
  state.values.mod10_depth = 14.9;
  assert.equal(nudgeJackAtten('dst:0:1', 1), 15);
  assert.equal(nudgeJackAtten('dst:0:2', 1), null);
  state.values.mod6_depth = 15;
  assert.ok(Math.abs(nudgeJackAtten('dst:0', -1) - 14.4) < 1e-9, 'the bare jack nudges the lowest route');
  assert.ok(Math.abs(state.values.mod6_depth - 14.4) < 1e-9);

  // Double-click unplugs the socket's own route.
  sent.length = 0;
  assert.equal(unpatchDestJack(CUTOFF, 1), true);
  assert.equal(slotRoutes[9], null);
  assert.deepEqual(sent, [{ type: 'clearModRoute', slot: 9 }, param('mod10_depth', 0)]);
  assert.equal(unpatchDestJack(CUTOFF, 1), false);
});

test('the amount model: angles on the knob arc from twelve o\'clock, the readout in the destination\'s unit', () => {
  adoptRouteList(routeList([[3, 0, CUTOFF]]));
  state.values.mod4_depth = -7.5;
  const m = jackAttenModel(CUTOFF, 0);
  assert.deepEqual(
    { slot: m.slot, depthId: m.depthId, depthIdx: m.depthIdx, value: m.value, t: m.t, tZero: m.tZero, angle: m.angle, zeroAngle: m.zeroAngle, source: m.source, readout: m.readout.text, routes: m.routes },
    { slot: 3, depthId: 'mod4_depth', depthIdx: defsById.get('mod4_depth').idx, value: -7.5, t: 0.25, tZero: 0.5, angle: -67.5, zeroAngle: 0, source: 0, readout: '-7.50 oct', routes: [3] },
  );
  defsById.delete('mod4_depth');
  assert.equal(jackAttenModel(CUTOFF, 0), null, 'no depth parameter, no amount');
});

test('inert notes: why a legal route does nothing under the current patch', () => {
  const ALL_LIVE = {
    osc1_model: 0, osc1_wave: 3, osc1_pw_depth: 0, plate_on: 1, comp_multiband: 0, comp_ratio: 4, comp_thresh: -20,
    eq_low_gain: 3, plate_velm_duck: 6, plate_velm_clarity: 0, plate_velm_duck_spectral: 0.5,
  };
  const dest = (anchor) => MOD_DESTINATIONS.findIndex((_, i) => jackInfo(`dst:${i}`)?.anchor === anchor);
  const PW = "PW is inert on this wave until Osc 1's PW Depth is raised.";
  const rows = [
    ['osc1_pw', { osc1_wave: 2 }, PW],
    ['osc1_pw', { osc1_wave: 2, osc1_pw_depth: 0.2 }, ''],
    ['osc1_pw', { osc1_wave: 2, osc1_model: 1 }, ''],
    ['osc1_pw', { osc1_wave: 3 }, ''],
    ['osc3_pw', { osc3_model: 0, osc3_wave: 0, osc3_pw_depth: 0 }, "PW is inert on this wave until Osc 3's PW Depth is raised."],
    ['comp_ratio', { comp_ratio: 1, comp_thresh: -0.5 }, ''],
    ['comp_ratio', { comp_thresh: 0 }, 'Inert here: nothing is over the threshold: Threshold is on its 0 dB rail.'],
    ['comp_ratio', { comp_thresh: 0, comp_multiband: 1 }, 'Inert here: this needs the OTT switch to be OFF.'],
    ['comp_mb_low', { comp_multiband: 0 }, 'Inert here: this needs the OTT switch to be ON.'],
    ['comp_mb_low', { comp_multiband: 1 }, ''],
    ['wah_sens', { wah_mode: 0 }, 'Inert here: this needs the wah mode to be ENV.'],
    ['filter_morph', { filter_model: 0 }, 'Inert here: this needs the filter model to be SVF.'],
    ['filter_morph', { filter_model: 3 }, ''],
    ['comp_attack', { comp_ratio: 1 }, 'Inert here: the compressor is reducing no gain: raise Ratio above 1:1 or switch the OTT on.'],
    ['plate_velm_predelay', { plate_on: 0 }, 'The reverb is not running: switch the Reverb slot on.'],
    ['plate_velm_duck_release', { plate_on: 0, plate_velm_duck: 0 },
      'The reverb is not running: switch the Reverb slot on. Inert here: Ducking and Clarity are both 0, and they share one detector.'],
    ['plate_velm_duck_release', {}, 'Inert here: the release coefficient is only reached while the detector is FALLING, so a held note never exercises it.'],
    ['plate_velm_duck_freq', {}, ''],
    ['plate_velm_duck_freq', { plate_velm_duck_spectral: 0 }, 'Inert here: Duck Spectral is 0, so the split is closed.'],
    ['eq_low_freq', { eq_low_gain: 0 }, 'Inert here: the low shelf is not running: its own gain is 0 dB.'],
    ['tape_spread', {}, 'Inert here: stereo only: it has no effect on a mono render.'],
    ['cutoff', { plate_on: 0, comp_thresh: 0 }, ''],
  ];
  for (const [anchor, change, want] of rows) {
    const i = dest(anchor);
    assert.ok(i >= 0, anchor);
    assert.equal(patchAnnotation(i, { ...ALL_LIVE, ...change }), want, `${anchor} ${JSON.stringify(change)}`);
  }
  assert.equal(patchAnnotation(216, {}), '');

  // Every value an inert note reads repaints the jacks when written.
  const read = new Set(['osc2_model', 'osc4_wave', 'osc3_pw_depth', 'plate_on']);
  const spy = new Proxy({}, { get: (_, id) => (read.add(id), undefined) });
  for (const row of INERT_ROUTES) for (const [when] of row.cases) when(spy);
  for (const id of ['wah_mode', 'filter_model', 'comp_multiband']) read.add(id);
  for (const id of read) assert.ok(affectsInertNotes(id), id);
  assert.ok(!affectsInertNotes('cutoff'));
});

test('tooltips: a socket\'s route or its emptiness, then how it is played and what it does', () => {
  adoptRouteList(routeList([[5, 0, CUTOFF], [9, 1, CUTOFF]]));
  state.values.mod6_depth = 7.5;
  const help = "Cutoff — modulation input. Click opens this cable's amount panel; drag up/down sets its depth "
    + '(shift = fine, arrows nudge); double-click unplugs it; right-click switches its source; alt-drag pulls a new cable. '
    + `${MOD_DEST_INFO[0]} Full travel of the ring is +15.00 oct.`;
  assert.equal(destJackTitle(CUTOFF, 0), `LFO 1 → Cutoff  +7.50 oct\n${help}`);
  assert.equal(destJackTitle(CUTOFF, 2), `Cutoff input 3 — unpatched\n${help}`);
  assert.equal(destJackTitle(CUTOFF, -1), `LFO 1 → Cutoff  +7.50 oct\nEnv 1 → Cutoff  +0.00 oct\n${help}`);
  assert.ok(destJackTitle(OSC1_PW, 0).endsWith("+-7.5. PW is inert on this wave until Osc 1's PW Depth is raised."));

  const src = (i) => srcJackTitle(jackInfo(`src:${i}`));
  assert.equal(src(0), 'LFO 1 — modulation output\nLFO 1 → Cutoff  +7.50 oct');
  assert.equal(src(2), 'Env 2 — modulation output\ndriving nothing');
  assert.ok(src(32).startsWith('Osc 1 — module output, and a modulation source at audio rate. Drag onto any knob'));
  assert.equal(srcJackTitle(jackInfo('src:2'), true), 'Env 2 out — drag to an input, or onto any knob to modulate it\ndriving nothing');
});
