// The page's end of the bridge, driven in Node: the bridge object's methods, the ready
// payload, host values and routes, and the analysis frame.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams, readyPayload } from '../support/fixture.mjs';
import { HINGE_STEPS, registerFeatures } from '../../src/main.js';
import { registerBootSteps } from '../../src/bridge/boot.js';
import { registerKnobSteps } from '../../src/console/knob.js';
import { makeHostBridge } from '../../src/bridge/host_bridge.js';
import { setEngineTransport } from '../../src/bridge/transport.js';
import { declareHinges, registerStep } from '../../src/util/hinge.js';
import * as page from '../../src/registry/page_state.js';
import { decodeAnalysis, scopeChannels } from '../../src/displays/analysis_frame.js';
import { slotsFromRouteList } from '../../src/modulation/route_mirror.js';
import { meterSoftClipState } from '../../src/displays/master_meter.js';
import { forgetHeldWrites } from '../../src/util/storage.js';

const BRIDGE_METHODS = [
  'ready', 'updateInfo', 'folderStatus', 'patchesListed', 'patchRead', 'patchWritten', 'patchDeleted',
  'favoritesWritten', 'patchesMigrated', 'factoryExported', 'folderRevealed', 'paramsChanged', 'routesChanged',
  'patchIdentity', 'mod', 'arp', 'heldNotes', 'filterResponse', 'fxMeters', 'tuning', 'analysis',
];

function recordSent() {
  const sent = [];
  setEngineTransport((msg) => sent.push(msg));
  return sent;
}

test('the bridge object has one method per native message, each taking one argument', () => {
  registerFeatures();
  const bridge = makeHostBridge();
  assert.deepEqual(Object.keys(bridge).sort(), [...BRIDGE_METHODS].sort());
  for (const name of BRIDGE_METHODS) assert.equal(typeof bridge[name], 'function', name);
  // A method whose feature is missing ignores its argument.
  for (const name of BRIDGE_METHODS.filter((n) => n !== 'ready')) bridge[name]({ any: 'thing' });
});

test('the ready payload: host, registry, routes, the analysis view and the request for the meter shape, then one update check', () => {
  // A fresh page: the day stamp the first test's stray update answer left in memory goes.
  forgetHeldWrites();
  registerFeatures();
  const sent = recordSent();
  const routes = [
    { slot: 0, source: 3, destination: 10 },
    { slot: 63, source: 49, destination: 215 },
    { slot: 64, source: 1, destination: 1 },
    { slot: -1, source: 1, destination: 1 },
  ];
  makeHostBridge().ready(readyPayload({ routes, host: { version: '0.5.0', format: 'VST3 plug-in', outputClip: false } }));
  assert.deepEqual(page.hostInfo, { version: '0.5.0', format: 'VST3 plug-in' });
  assert.equal(page.defsById.size, 897);
  assert.deepEqual(page.slotRoutes[0], { sourceIdx: 3, destIdx: 10 });
  assert.deepEqual(page.slotRoutes[63], { sourceIdx: 49, destIdx: 215 });
  assert.equal(page.slotRoutes.filter(Boolean).length, 2);
  // No day stamp in Node's missing storage: the check is due, once for this page.
  // The routed sound is no patch the library has: "Unsaved", which the host already holds
  // (an empty identity), so nothing is sent about it.
  const view = { type: 'analysisView', view: 'scope', windowMs: 20 };
  assert.deepEqual(sent, [view, { type: 'fxShape' }, { type: 'checkForUpdate' }]);
  assert.equal(meterSoftClipState(), false, 'the host said its output stage does not clip');

  // A second ready without host or routes keeps hostInfo, empties the routes and
  // rebuilds the registry from the new list.
  makeHostBridge().ready({ params: engineParams().slice(0, 10) });
  assert.deepEqual(page.hostInfo, { version: '0.5.0', format: 'VST3 plug-in' });
  assert.equal(page.defsById.size, 10);
  assert.equal(page.slotRoutes.filter(Boolean).length, 0);

  // Anything but an object builds an empty page and still asks for the shape; the third
  // ready of the page starts no second check. The second one's sound is every default: Init,
  // named to the host; without a registry nothing is named.
  makeHostBridge().ready('garbage');
  assert.equal(page.defsById.size, 0);
  const named = {
    type: 'notePatch', id: 'factory:init', name: 'Init', edited: false,
  };
  assert.deepEqual(sent.slice(3), [view, named, { type: 'fxShape' }, view, { type: 'fxShape' }]);
  assert.equal(meterSoftClipState(), false, 'a host without the key leaves the soft clip as it was');
  setEngineTransport(null);
});

test('host values, routes and identities land in the page state and reach the hinges', () => {
  // The boot steps and the control refresh alone, with probes in the library's places.
  declareHinges(HINGE_STEPS);
  registerBootSteps();
  registerKnobSteps();
  const seen = [];
  registerStep('noteParamWritten', 'patchChipCheck', (id) => seen.push(`written ${id}`));
  registerStep('patchChanged', 'patchEdited', () => seen.push('patchChanged'));
  registerStep('hostMessages', 'patchIdentity', (patch) => seen.push(`identity ${patch.name}`));
  const bridge = makeHostBridge();
  bridge.ready({});
  bridge.patchIdentity({ id: 'x', name: 'Early', edited: false }); // no registry yet: ignored
  bridge.ready(readyPayload());
  // The built controls of two parameters record their repaints.
  page.knobElsById.clear();
  for (const id of ['cutoff', 'poly']) page.knobElsById.set(id, { refresh: () => seen.push(`refresh ${id}`) });
  bridge.patchIdentity({ id: 'x', name: 'Lead', edited: true });
  assert.deepEqual(seen, ['identity Lead']);
  seen.length = 0;
  bridge.paramsChanged({ cutoff: 440, nosuch: 1, reso: 'high', drive: Infinity, poly: 4 });
  assert.equal(page.state.values.cutoff, 440);
  assert.equal(page.state.values.poly, 4);
  assert.equal(page.state.values.reso, engineParams().find((p) => p.id === 'reso').value);
  assert.ok(!('nosuch' in page.state.values));
  assert.deepEqual(seen, ['refresh cutoff', 'written cutoff', 'refresh poly', 'written poly']);
  bridge.paramsChanged([1, 2]);
  bridge.paramsChanged(null);

  seen.length = 0;
  bridge.routesChanged([{ slot: 5, source: 1, destination: 2 }, { slot: 64, source: 1, destination: 2 }]);
  assert.deepEqual(page.slotRoutes[5], { sourceIdx: 1, destIdx: 2 });
  assert.equal(page.slotRoutes.filter(Boolean).length, 1);
  assert.deepEqual(seen, ['patchChanged']);
  bridge.routesChanged('not a list'); // ignored: the mirror stays as it was
  assert.deepEqual(page.slotRoutes[5], { sourceIdx: 1, destIdx: 2 });
  assert.deepEqual(seen, ['patchChanged']);
});

test('route lists: slots outside 0..63 and malformed routes are ignored', () => {
  const slots = slotsFromRouteList([
    { slot: 0, source: 0, destination: 0 },
    { slot: 63, source: 2, destination: 5 },
    { slot: 64, source: 2, destination: 5 },
    { slot: -1, source: 2, destination: 5 },
    { slot: 1.5, source: 2, destination: 5 },
    { slot: '2', source: 2, destination: 5 },
    { slot: 3, source: -1, destination: 5 },
    { slot: 4 },
    null,
    { slot: 0, source: 7, destination: 8 },
  ]);
  assert.equal(slots.length, 64);
  assert.deepEqual(slots[0], { sourceIdx: 7, destIdx: 8 });
  assert.deepEqual(slots[63], { sourceIdx: 2, destIdx: 5 });
  assert.equal(slots.filter(Boolean).length, 2);
  assert.equal(slotsFromRouteList(undefined).filter(Boolean).length, 0);
});

test('analysis frames: scope channels, spectrum, counters and the last note', () => {
  const rows = [
    [[0.1, 0.2], [[0.1, 0.2]]],
    [[[0.5, 0.1], [-0.5, 0.25]], [[0.5, 0.1], [-0.5, 0.25]]],
    [[], []],
  ];
  for (const [scope, want] of rows) {
    const got = scopeChannels(scope).map((ch) => Array.from(ch, (x) => Math.fround(x)));
    assert.deepEqual(got, want.map((ch) => ch.map(Math.fround)), JSON.stringify(scope));
    assert.ok(scopeChannels(scope).every((ch) => ch instanceof Float32Array));
  }
  const spectrum = Array.from({ length: 128 }, (_, i) => -100 + i / 2);
  const f = decodeAnalysis({ scope: [0.1], spectrum, prePeak: [0.5, 0.6], sampleRate: 48000, voices: 3, audioPatchRejected: 4, lastNote: 81, heldNotes: [60, 64] });
  assert.equal(f.lastFundamentalHz, 880);
  assert.deepEqual(Array.from(f.spectrum), spectrum);
  assert.deepEqual([f.sampleRate, f.voices, f.audioPatchRejected], [48000, 3, 4]);
  assert.deepEqual(f.prePeak, [0.5, 0.6]);
  assert.deepEqual(f.heldNotes, [60, 64]);
  const sparse = decodeAnalysis({ scope: [], sampleRate: 0, lastNote: -1, voices: 'x', prePeak: 3 });
  assert.deepEqual(Object.keys(sparse), ['scope']);

  registerFeatures();
  const seq = page.analysis.seq;
  makeHostBridge().analysis({ scope: [0.1, 0.2], lastNote: 69, voices: 2 });
  assert.equal(page.analysis.seq, seq + 1);
  assert.equal(page.analysis.scope.length, 1);
  assert.equal(page.analysis.lastFundamentalHz, 440);
  assert.equal(page.analysis.voices, 2);
  makeHostBridge().analysis('not a frame');
  assert.equal(page.analysis.seq, seq + 1);
});
