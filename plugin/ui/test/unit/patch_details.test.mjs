// The patch summary in words and the routing picture, read from stored patches over the
// engine's registry.

import assert from 'node:assert/strict';
import { beforeEach, test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { cablePath } from '../../src/modulation/cable_path.js';
import { presetDetails } from '../../src/library/patch_details.js';
import { routingThumbnail } from '../../src/library/routing_thumbnail.js';
import { modRouteNames } from '../../src/library/route_names.js';

beforeEach(() => {
  adoptRegistry(engineParams());
});

const rowsOf = (entry) => Object.fromEntries(presetDetails(entry).map((r) => [r.key, r.value]));

test('Init reads as the registry defaults, with no Plays itself or Tuning row', () => {
  assert.deepEqual(presetDetails({ format: 12, values: {}, routes: [] }), [
    { key: 'voice', label: 'Voice', value: 'POLY 8' },
    { key: 'oscillators', label: 'Oscillators', value: '1 SAW' },
    { key: 'filter', label: 'Filter', value: 'LADDER' },
    { key: 'effects', label: 'Effects', value: 'none' },
    { key: 'modulation', label: 'Modulation', value: '0 cables' },
  ]);
});

test('each row in words', () => {
  const mw = (slot, depth) => ({ slot, source: 8, destination: 0, depth });
  const rows = [
    [{ voice_mode: 'MONO', stack: 3, divide: 1, glide_mode: 'ALWAYS', glide_time: 0.2 }, [], { voice: 'MONO · stack 3 · Jupiter Divide · glide' }],
    [{ poly: 16, glide_mode: 'LEGATO', glide_time: 0, stack: 2.4 }, [], { voice: 'POLY 16 · stack 2' }],
    [{ voice_mode: 'DUO', stack: 1.9 }, [], { voice: 'DUO' }],
    [{ osc1_level: 0, osc2_level: 0.5, osc2_wave: 'PLS', osc3_level: 1, osc3_model: 'WAVETABLE', osc3_wt_wave: 'GLASS', noise_level: 0.2 }, [],
      { oscillators: '2 PLS · 3 WT GLASS · noise' }],
    [{ osc1_level: 0 }, [], { oscillators: 'none audible' }],
    [{ filter_routing: 'SERIES', filter2_model: 'SVF' }, [], { filter: 'LADDER then SVF' }],
    [{ filter_routing: 'PARALLEL', filter_model: 'DIODE', filter2_model: 'COMB' }, [], { filter: 'DIODE beside COMB' }],
    [{ filter_routing: 'SPLIT', filter2_model: 'SVF' }, [], { filter: 'LADDER and SVF, split' }],
    [{ filter2_in: 'OSC 1', filter2_model: 'SVF' }, [], { filter: 'LADDER; filter 2 SVF on OSC 1' }],
    [{ fx_on: 0, amp_on: 1 }, [], { effects: 'FX off' }],
    [{
      amp_on: 1, amp_model: 'CRUNCH', cab_on: 1, cab_pos: 1, stomp_on: 1, stomp_pos: 2, modfx_on: 1, modfx_mode: 'PHASER', plate_on: 1, wah_on: 0,
    }, [], { effects: 'Cab 4X12 → Stomp SCREAM → Amp CRUNCH → PHASER → Calderine' }],
    [{ tape_on: 1, eq_on: 1, comp_on: 1, fat_on: 1, wah_on: 1, wah_pos: 10 }, [], { effects: 'Comp → EQ → Fat → Delay → Wah' }],
    [{}, [mw(0, 1), { slot: 1, source: 0, destination: 0, depth: 0 }, { slot: 2, source: 30, sourceName: 'Velocity', destination: 9, depth: -1 }],
      { modulation: '2 cables · Mod Wheel, Velocity' }],
    [{ mod2_depth: 0.5 }, [{ slot: 1, source: 9, destination: 0 }, { slot: 99, source: 7, destination: 0, depth: 1 }], { modulation: '1 cable · Aftertouch' }],
    [{ arp_on: 'ON' }, [], { players: 'Arp' }],
    [{ arp_b_on: 1, arp_seq_mode: 'ARP+SEQ' }, [], { players: 'Arp · Seq ARP+SEQ' }],
    [{ arp_seq_mode: 'SEQ ONLY' }, [], { players: 'Seq SEQ ONLY' }],
    [{ tuning_scale: 'JUST' }, [], { tuning: 'JUST' }],
  ];
  for (const [values, routes, want] of rows) {
    const got = rowsOf({ format: 12, values, routes });
    for (const [key, value] of Object.entries(want)) assert.equal(got[key], value, JSON.stringify(values));
  }
  // An old patch is read at the current format; a refused one and a page without a
  // registry give nothing.
  assert.equal(rowsOf({ format: 11, values: { lfo_to_cutoff: 0.5 } }).modulation, '1 cable');
  assert.deepEqual(presetDetails({ format: 13, values: {} }), []);
  assert.deepEqual(presetDetails(null), []);
  adoptRegistry([]);
  assert.deepEqual(presetDetails({ format: 12, values: {} }), []);
});

test('the routing picture: one cable per route through the console\'s curve, coloured by the source\'s family', () => {
  const pic = routingThumbnail({
    routes: [
      { slot: 0, source: 0, destination: 0 }, { slot: 1, source: 13, destination: 215 }, { slot: 2, source: 8, destination: 100 },
      { slot: 64, source: 1, destination: 1 }, { slot: 3, source: 'x', destination: 1 }, null,
    ],
  });
  const y = (i, n) => ((i + 0.5) / n) * 54;
  assert.deepEqual(pic, {
    width: 96,
    height: 54,
    cables: [
      { source: 0, destination: 0, family: 'lfo', d: cablePath(4, y(0, 50), 92, y(0, 216)) },
      { source: 13, destination: 215, family: 'perf', d: cablePath(4, y(13, 50), 92, y(215, 216)) },
      { source: 8, destination: 100, family: 'perf', d: cablePath(4, y(8, 50), 92, y(100, 216)) },
    ],
  });
  assert.deepEqual(routingThumbnail('none'), { width: 96, height: 54, cables: [] });
  const names = modRouteNames();
  assert.equal(names.sources.length, 50);
  assert.equal(names.destinations.length, 216);
  names.sources.length = 0;
  assert.equal(modRouteNames().sources.length, 50, 'a copy');
});
