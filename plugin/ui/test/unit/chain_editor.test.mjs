// The effects chain editor's decisions without a browser: its slots against the engine's
// slot table, the running order for sets of positions (ties, odd and missing values), and
// the chips' words, states, pair marks and the writes of one reorder.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineFixture } from '../support/fixture.mjs';
import { CHAIN_BUS_IDS, CHAIN_ON_IDS, CHAIN_SLOTS } from '../../src/data/chain_slots.js';
import { GROUPS } from '../../src/data/rails.js';
import { chainOrder } from '../../src/console/chain_order.js';
import { chainChipModel, chainMasterModel, chainPositionWrites } from '../../src/console/chain_chips.js';

const fixture = engineFixture();
const REGISTRY = new Map(fixture.params.map((p) => [p.id, p]));
const MONO_SLOTS = 7; // the engine's mono slot types come first; the stereo ones are dispatched from 0 again

test('each chain slot is the engine\'s: its position parameter, default, slot index and dispatch id; the retired ensemble is no chip', () => {
  const engine = fixture.fxSlots.map((s) => s.posParam);
  assert.deepEqual(
    [...CHAIN_SLOTS.map((s) => s.id), 'ens_pos'].toSorted(),
    engine.toSorted(),
  );
  for (const slot of CHAIN_SLOTS) {
    const u = engine.indexOf(slot.id);
    assert.equal(slot.u, u, `${slot.id} slot index`);
    assert.equal(slot.def, REGISTRY.get(slot.id).def, `${slot.id} default`);
    assert.equal(slot.tier, u >= MONO_SLOTS ? 1 : 0, `${slot.id} tier`);
    assert.equal(slot.dispatch, u >= MONO_SLOTS ? u - MONO_SLOTS : u, `${slot.id} dispatch id`);
    assert.ok(GROUPS.some((g) => g.key === slot.rail), `${slot.rail} is a rail`);
  }
  for (const id of [...CHAIN_ON_IDS, ...CHAIN_BUS_IDS]) assert.ok(REGISTRY.has(id), `${id} is registered`);
});

test('chainOrder: sorted by position, ties by slot index; odd values sort as numbers and a non-number reads the default', () => {
  const names = (values) => chainOrder(values).map((s) => s.name).join(' ');
  const allAt = (v) => Object.fromEntries(CHAIN_SLOTS.map((s) => [s.id, v]));
  const rows = [
    [{}, 'Wah Stomp Amp Cab Comp EQ Fat Modulation Delay Reverb'],
    [{ wah_pos: 1, stomp_pos: 1 }, 'Stomp Wah Amp Cab Comp EQ Fat Modulation Delay Reverb'],
    // Every position equal: the engine's slot order, mono before stereo.
    [allAt(3), 'Stomp Amp Cab Comp EQ Wah Fat Delay Reverb Modulation'],
    // Tied across tiers: the mono Comp (slot 3) before the stereo Delay (slot 8).
    [{ comp_pos: 9 }, 'Wah Stomp Amp Cab EQ Fat Modulation Comp Delay Reverb'],
    [{ plate_pos: -4, amp_pos: 2.5, wah_pos: 40 }, 'Reverb Stomp Amp Cab Comp EQ Fat Modulation Delay Wah'],
    [{ plate_pos: 0.5, stomp_pos: 0.25 }, 'Wah Stomp Reverb Amp Cab Comp EQ Fat Modulation Delay'],
    [{ wah_pos: '9', stomp_pos: NaN, amp_pos: null, cab_pos: Infinity, comp_pos: undefined }, 'Wah Stomp Amp Cab Comp EQ Fat Modulation Delay Reverb'],
  ];
  for (const [values, want] of rows) assert.equal(names(values), want, JSON.stringify(values));
});

test('the chips: pair marks after the first stereo slot, words for on, off and the master off, bus letters', () => {
  const bySlot = (ids) => ids.map((id) => CHAIN_SLOTS.find((s) => s.id === id));
  const row = bySlot(['wah_pos', 'modfx_pos', 'amp_pos', 'tape_pos', 'cab_pos']);
  const on = { amp_on: 1, cab_on: 0.5, wah_on: 0.49, amp_fx_bus: 1, cab_fx_bus: 0.5, modfx_fx_bus: 0.2 };
  const chips = chainChipModel(on, row);
  assert.deepEqual(chips.map((c) => [c.text, c.state, c.pair]), [
    ['Wah · A', 'off', false], ['Modulation · A', 'off', false], ['Amp · B', 'on', true],
    ['Delay · A', 'off', false], ['Cab · B', 'on', true],
  ]);
  assert.equal(chips[2].title, 'Amp — on, Bus B · position 3 of 10 · runs on both channels after a stereo effect. Click to switch it off; drag to reorder the chain');
  assert.equal(chips[0].label, 'Wah — off, Bus A · position 1 of 10');
  const dim = chainChipModel({ ...on, fx_on: 0.4 }, row);
  assert.deepEqual(dim.map((c) => c.state), Array(5).fill('master-off'));
  assert.equal(dim[2].title, 'Amp — off — the FX master switch is off, Bus B · position 3 of 10 · runs on both channels after a stereo effect. Click to switch it off; drag to reorder the chain');
  assert.deepEqual([chainMasterModel({}).on, chainMasterModel({ fx_on: 1 }).on, chainMasterModel({ fx_on: 0 }).on], [true, true, false]);
});

test('one reorder writes each slot its index and the retired position last; ids the registry lacks are skipped', () => {
  const row = chainOrder({ amp_pos: 20 });
  const all = chainPositionWrites(row, 'ens_pos', () => true);
  assert.deepEqual(all.map(([, v]) => v), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  assert.deepEqual(all.map(([id]) => id).slice(-2), ['amp_pos', 'ens_pos']);
  const some = chainPositionWrites(row, 'ens_pos', (id) => id !== 'cab_pos' && id !== 'ens_pos');
  assert.deepEqual(some.map(([id, v]) => `${id}=${v}`).join(' '),
    'wah_pos=0 stomp_pos=1 comp_pos=3 eq_pos=4 fat_pos=5 modfx_pos=6 tape_pos=7 plate_pos=8 amp_pos=9');
});
