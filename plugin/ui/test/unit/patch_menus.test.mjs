// The patch menus' contents and choices: which sources and destinations are offered, which
// are refused and why, and what choosing an item does.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { destMenuModel, patchMenuChoice, slotMenuModel, sourceMenuModel } from '../../src/modulation/patch_menu_model.js';
import { modSlotWords } from '../../src/console/mod_slot.js';
import { MOD_ROUTE_COUNT, replaceModSources } from '../../src/registry/page_state.js';
import { MOD_SOURCE_JACKS } from '../../src/data/mod_source_jacks.js';
import { MOD_DESTINATIONS } from '../../src/data/mod_destinations.js';

const CUTOFF = 0;
const FX_OUT = 57;
const ENS_RATE = 48; // retired
const LIVE_SOURCES = MOD_SOURCE_JACKS.filter((r) => !r.retired).length;
const FULL = 'matrix full — 64/64 routes in use';

function routesOf(list) {
  const routes = new Array(MOD_ROUTE_COUNT).fill(null);
  for (const [slot, sourceIdx, destIdx] of list) routes[slot] = { sourceIdx, destIdx };
  return routes;
}

// The refused items of a menu as label -> reason.
const refused = (menu) => Object.fromEntries(menu.items.filter((it) => !it.enabled).map((it) => [it.label, it.reason]));

test('menu contents: titles, one item per source or destination, each refused one with its reason', () => {
  replaceModSources(MOD_SOURCE_JACKS.map((_, i) => (i === 0 ? 'LFO 1' : i === 1 ? 'Env 1' : i === 2 ? 'Env 2' : `S${i}`)));
  const full = routesOf(Array.from({ length: 64 }, (_, slot) => [slot, 1 + (slot % 2), 100 + slot]));
  const fullCutoff = routesOf([[4, 1, CUTOFF], [7, 2, CUTOFF], [9, 3, CUTOFF]]);
  const rows = [
    {
      name: 'add menu, nothing patched', menu: sourceMenuModel(CUTOFF, -1, routesOf([])),
      kind: 'sources', title: 'Modulate Cutoff…', count: LIVE_SOURCES, refused: {},
    },
    {
      name: 'add menu, LFO 1 already there', menu: sourceMenuModel(CUTOFF, -1, routesOf([[3, 0, CUTOFF]])),
      kind: 'sources', title: 'Modulate Cutoff…', count: LIVE_SOURCES, refused: { 'LFO 1': 'already patched' },
    },
    {
      name: 'add menu with 64 routes: every source refused', menu: sourceMenuModel(CUTOFF, -1, full),
      kind: 'sources', title: 'Modulate Cutoff…', count: LIVE_SOURCES, everyReason: FULL,
    },
    {
      name: 'add menu of a full knob', menu: sourceMenuModel(CUTOFF, -1, fullCutoff),
      kind: 'sources', title: 'Modulate Cutoff…', count: LIVE_SOURCES, noneEnabled: true,
      refusedSome: { 'Env 1': 'already patched', S5: 'all 3 inputs in use' },
    },
    {
      // Its own route is not counted: the held source and every other free source are offered.
      name: 'replace menu of a full knob\'s socket 1', menu: sourceMenuModel(CUTOFF, 1, fullCutoff),
      kind: 'replace', title: 'Modulate Cutoff…', count: LIVE_SOURCES + 1,
      refused: { 'Env 1': 'already patched', S3: 'already patched' }, slot: 7, first: 'NONE',
    },
    {
      name: 'destination menu', menu: destMenuModel(0, routesOf([[0, 0, CUTOFF]])),
      kind: 'dests', title: 'Send LFO 1…', count: MOD_DESTINATIONS.length,
      refusedSome: { Cutoff: 'already patched', 'FX Out': 'FX Out takes no cable', 'Ens Rate': 'Ens Rate is retired' },
    },
  ];
  for (const row of rows) {
    const { menu } = row;
    assert.equal(menu.kind, row.kind, row.name);
    assert.equal(menu.title, row.title, row.name);
    assert.equal(menu.items.length, row.count, row.name);
    if (row.refused) assert.deepEqual(refused(menu), row.refused, row.name);
    if (row.everyReason) assert.ok(menu.items.every((it) => !it.enabled && it.reason === row.everyReason), row.name);
    if (row.noneEnabled) assert.ok(menu.items.every((it) => !it.enabled), row.name);
    if (row.refusedSome) {
      for (const [label, reason] of Object.entries(row.refusedSome)) assert.equal(refused(menu)[label], reason, `${row.name}: ${label}`);
    }
    if (row.slot !== undefined) assert.equal(menu.slot, row.slot, row.name);
    if (row.first) assert.deepEqual([menu.items[0].label, menu.items[0].enabled, menu.items[0].source], [row.first, true, -1], row.name);
  }
  assert.equal(MOD_DESTINATIONS[FX_OUT], 'FX Out');
  assert.equal(MOD_DESTINATIONS[ENS_RATE], 'Ens Rate');
  assert.equal(sourceMenuModel(MOD_DESTINATIONS.length), null);
  assert.equal(destMenuModel(MOD_SOURCE_JACKS.findIndex((r) => r.retired)), null);
  replaceModSources([]);
});

test('choosing: a refused item gives its reason; a replace keeps, empties or swaps; an add opens the panel', () => {
  const fullCutoff = routesOf([[4, 1, CUTOFF], [7, 2, CUTOFF], [9, 3, CUTOFF]]);
  const replace = sourceMenuModel(CUTOFF, 1, fullCutoff);
  const add = sourceMenuModel(CUTOFF, -1, routesOf([[3, 0, CUTOFF]]));
  const at = (menu, source) => menu.items.findIndex((it) => it.source === source);
  const rows = [
    ['replace: the held source again', replace, at(replace, 2), { keep: true }],
    ['replace: the empty entry', replace, 0, { remove: 7 }],
    ['replace: another source', replace, at(replace, 5), { remove: 7, add: [5, CUTOFF] }],
    ['replace: a source already patched here', replace, at(replace, 1), { refused: 'already patched' }],
    ['add: a free source', add, at(add, 1), { add: [1, CUTOFF], open: true }],
    ['add: the source already there', add, at(add, 0), { refused: 'already patched' }],
    ['no such item', add, add.items.length, null],
  ];
  for (const [name, menu, i, want] of rows) assert.deepEqual(patchMenuChoice(menu, i), want, name);
});

test('a modulation slot: its words and its menu follow the route it shows (the focused cable first)', () => {
  replaceModSources(MOD_SOURCE_JACKS.map((_, i) => ['LFO 1', 'Env 1', 'Env 2', 'Random (Note)'][i] ?? `S${i}`));
  const none = routesOf([]);
  const two = routesOf([[5, 2, CUTOFF], [9, 3, CUTOFF]]);
  const rows = [
    {
      name: 'nothing patched', routes: none, focus: null, slot: -1, held: -1,
      text: 'NONE>Cutoff', aria: 'Cutoff source: NONE',
      title: 'Nothing is modulating Cutoff. Click to choose a source; the knob below then sets how much.',
      noneItem: [false, 'nothing patched here'], picks: [[1, { add: [1, CUTOFF] }]],
    },
    {
      name: 'the lowest route', routes: two, focus: null, slot: 5, held: 2,
      text: 'Env 2>Cutoff', aria: 'Cutoff source: Env 2',
      title: 'Env 2 → Cutoff. Click to choose a different source. The knob below sets how much.',
      noneItem: [true, ''], picks: [[-1, { remove: 5 }], [2, { keep: true }], [1, { remove: 5, add: [1, CUTOFF] }]],
    },
    {
      name: 'the focused cable\'s route', routes: two, focus: { slot: 9 }, slot: 9, held: 3,
      text: 'RANDOM>Cutoff', aria: 'Cutoff source: Random (Note)',
      title: 'Random (Note) → Cutoff. Click to choose a different source. The knob below sets how much.',
      noneItem: [true, ''], picks: [[3, { keep: true }], [2, { refused: 'already patched' }]],
    },
  ];
  for (const row of rows) {
    const words = modSlotWords(CUTOFF, row.routes, row.focus);
    assert.deepEqual([words.slot, words.text, words.aria, words.title], [row.slot, row.text, row.aria, row.title], row.name);
    const menu = slotMenuModel(CUTOFF, row.routes, row.focus);
    assert.deepEqual([menu.kind, menu.title, menu.slot, menu.held], ['slot', 'Modulate Cutoff with…', row.slot, row.held], row.name);
    assert.deepEqual([menu.items[0].label, menu.items[0].enabled, menu.items[0].reason], ['NONE', ...row.noneItem], row.name);
    assert.deepEqual(menu.items.filter((it) => it.selected).map((it) => it.source), row.held >= 0 ? [row.held] : [], row.name);
    for (const [source, want] of row.picks) {
      assert.deepEqual(patchMenuChoice(menu, menu.items.findIndex((it) => it.source === source)), want, `${row.name}: ${source}`);
    }
  }
  assert.equal(modSlotWords(CUTOFF, none).deadTitle,
    'Cutoff — nothing is modulating this yet. Click the label to choose a source, or drop a cable on this dial.');
  replaceModSources([]);
});
