// The shipped factory bank (presets/factory-bank.mjs): its wrapper form read as the native
// side reads it, its envelope, the 52 entries against the design's table, entry 1 in full,
// the words of every entry, and every stored value and route against the engine's registry
// (the fixture), at the meaning of the format the entry is written in; then every entry
// through the page's own format chain, expansion and bank adoption.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { engineFixture, REPO_DIR } from '../support/fixture.mjs';
import { MOD_DESTINATIONS } from '../../src/data/mod_destinations.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { presetMigrate } from '../../src/library/migrations.js';
import { presetExpand } from '../../src/library/expand.js';
import { presetAdoptFactoryBank } from '../../src/library/factory_adoption.js';
import { autoTagsFor } from '../../src/library/auto_tags.js';
import { canonicalJson } from '../../src/library/patch_hash.js';
import { fnv1a } from '../../src/util/fnv1a.js';
import { FACTORY_BANK } from '../../../../presets/factory-bank.mjs';

const BANK_TEXT = readFileSync(path.join(REPO_DIR, 'presets/factory-bank.mjs'), 'utf8');
const PARAMS = new Map(engineFixture().params.map((p) => [p.id, p]));
const SOURCES = PARAMS.get('sh_input').choices.slice(1);

// The design's table: id slug, name, category and format of each entry, in bank order.
const TABLE = [
  ['analog-bass', 'Iron Ladder Bass', 'Bass', 4], ['acid-bass', 'Molten Acid Bass', 'Bass', 4],
  ['reese-bass', 'Tar Pit Reese Bass', 'Bass', 4], ['sync-lead', 'Arc Welder Sync Lead', 'Lead', 4],
  ['square-lead', 'Breathing Square Lead', 'Lead', 4], ['string-ensemble', 'Velvet Curtain Strings', 'Strings', 4],
  ['warm-pad', 'Stoked Ember Pad', 'Pad', 4], ['glass-pad', 'Prism Glass Pad', 'Pad', 4],
  ['electric-piano', 'Late Night Tine Piano', 'Keys', 4], ['clav', 'Barbed Wire Clav', 'Keys', 4],
  ['divide-organ', 'Floodgate Unison Organ', 'Organ', 4], ['nylon-pluck', 'Fingertip Nylon Pluck', 'Pluck', 4],
  ['fm-bell', 'Carillon FM Bell', 'Bells', 4], ['wide-brass', 'Ping Pong Brass', 'Brass', 4],
  ['duo-split-lead', 'Counterpoint Duo Lead', 'Lead', 4], ['patched-noise-sweep', 'Pink Tide Noise Sweep', 'SFX', 4],
  ['ring-mod-bells', 'Anvil Ring Mod Bells', 'Bells', 4], ['broken-radio-keys', 'Rusted Radio Keys', 'Keys', 4],
  ['scooped-combo', 'Scooped Surf Keys', 'Keys', 4], ['chime-keys', 'Tinsel Chime Keys', 'Keys', 4],
  ['woolly-lead', 'Felted Wool Lead', 'Lead', 4], ['stack-lead', 'Arena Stack Lead', 'Lead', 4],
  ['grind-bass', 'Doom Grind Bass', 'Bass', 4], ['wah-lead', 'Plywood Wah Lead', 'Lead', 4],
  ['cathedral-pad', 'Evensong Cathedral Pad', 'Pad', 4], ['gamelan-bells', 'Slendro Gamelan Bells', 'Bells', 4],
  ['ripple-lead', 'Raindrop Ripple Lead', 'Lead', 4], ['vowel-sweep', 'Talkbox Vowel Sweep', 'Vox', 4],
  ['split-outs', 'Pluck Then Swell Keys', 'Keys', 4], ['tape-echo-keys', 'Warped Tape Echo Keys', 'Keys', 4],
  ['cowbell-808', 'Flat Fifth Cowbell', 'Percussion', 4],
  ['clockwork-brass-arp', 'Clockwork Brass Arp', 'Sequence', 9],
  ['scooped-brass-section', 'Scooped Brass Section', 'Brass', 9],
  ['mirrorball-stab-chords', 'Mirrorball Stab Chords', 'Chords', 9],
  ['event-horizon-pad', 'Event Horizon Pad', 'Pad', 9], ['abyssal-trench-drone', 'Abyssal Trench Drone', 'Drone', 9],
  ['blown-glass-pad', 'Blown Glass Pad', 'Pad', 9], ['ambient-swell-guitar', 'Ambient Swell Guitar', 'Guitar', 9],
  ['bridge-pickup-guitar', 'Bridge Pickup Guitar', 'Guitar', 9],
  ['stomped-crunch-guitar', 'Stomped Crunch Guitar', 'Guitar', 9],
  ['quill-harpsichord-keys', 'Quill Harpsichord Keys', 'Keys', 9],
  ['tipsy-marimba-pluck', 'Tipsy Marimba Pluck', 'Pluck', 9],
  ['scattered-iron-bells', 'Scattered Iron Bells', 'Bells', 9], ['drop-tom-kit-perc', 'Drop Tom Kit Perc', 'Percussion', 9],
  ['night-drive-seq-bass', 'Night Drive Seq Bass', 'Sequence', 9], ['comet-riser-sfx', 'Comet Riser SFX', 'SFX', 9],
  ['air-raid-siren-lead', 'Air Raid Siren Lead', 'Lead', 9], ['hornet-acid-bass', 'Hornet Acid Bass', 'Bass', 10],
  ['rotary-drawbar-organ', 'Rotary Drawbar Organ', 'Organ', 9], ['wobble-sub-bass', 'Wobble Sub Bass', 'Bass', 9],
  ['antiphon-choir-vox', 'Antiphon Choir Vox', 'Vox', 9], ['barking-reed-keys', 'Barking Reed Keys', 'Keys', 9],
];

const CATEGORIES = ['Bass', 'Lead', 'Pad', 'Keys', 'Pluck', 'Organ', 'Bells', 'Brass', 'Strings', 'Guitar', 'Vox',
  'Chords', 'Sequence', 'Texture', 'Drone', 'Percussion', 'SFX'];

// Entry 1 as the design gives it in full.
const ENTRY_1 = {
  id: 'factory:analog-bass', format: 4, name: 'Iron Ladder Bass', author: 'Orvane', category: 'Bass',
  tags: ['factory', 'unison', 'drive', 'velocity', 'ladder'],
  teaches: 'The transistor ladder at 24 dB with a fast filter envelope -- the sound the whole instrument is built around.',
  audition: { notes: [36], velocity: 0.95, hold: 1.0, tail: 1.5 },
  values: {
    osc1_wave: 'SAW', osc1_oct: -1, osc1_level: 0.9, osc2_wave: 'PLS', osc2_oct: -2, osc2_pw: 0.42, osc2_level: 0.55,
    filter_model: 'LADDER', filter_slope: 'LP 24', cutoff: 160, reso: 1.5, drive: 4.0, env_to_cutoff: 4.32,
    vel_cutoff: 1.2, env_a: 0.002, env_d: 0.6, env_s: 0.55, env_r: 0.12, env2_a: 0.001, env2_d: 0.26, env2_s: 0.0,
    env2_r: 0.1, env_personality: 'SNAP', env2_personality: 'SNAP', env2_punch: 0.35, stack: 2, slop: 11, poly: 6,
    volume: 0.741405,
  },
  routes: [{ slot: 0, source: 22, sourceName: 'Macro 1', destination: 0, destName: 'Cutoff', depth: 2.5 }],
};

// Ids whose meaning a later step of the format chain rewrites, and the first format that has
// them in their rewritten meaning: an entry of an older format must not store them, or the
// step would overwrite (or misread) what it stored.
const WRITTEN_BY_LATER_STEPS = [
  [/^(osc[1-4]|lfo|lfo2)_tune_(mode|amt)$/, 10], // one tuning operation per oscillator and LFO 1, 2
];
// Ids a step converts and then retires: an entry at or past that format must not store them.
const RETIRED_BY_STEPS = [
  [/^ens_(on|rate|depth|mix|feedback|spread)$/, 7],
  [/^wah_voice$/, 8],
  [/^(cab_size_mod_(src|depth)|out[ab]_pan_(src|depth)|vca[12]_cv)$/, 9],
  [/^((osc[1-4]|lfo|lfo2)_(freq_mode|freq_amt|mod_mode|mod_amt)|lfo_rate|lfo2_rate)$/, 10],
  [/^lfo_to_cutoff$/, 12],
];

function isPlainAscii(text) {
  return /^[\x20-\x7e]*$/.test(text);
}

test('the module is a comment header, the declaration, strict JSON, ";" and the default export', () => {
  const declaration = '\nexport const FACTORY_BANK =\n';
  const at = BANK_TEXT.indexOf(declaration);
  assert.ok(at > 0, 'the declaration stands on a line of its own');
  assert.ok(BANK_TEXT.slice(0, at).split('\n').every((line) => line.startsWith('//')), 'a header of comment lines');
  const end = BANK_TEXT.indexOf('export default');
  assert.ok(BANK_TEXT.endsWith('\n;\nexport default FACTORY_BANK;\n'));
  const json = BANK_TEXT.slice(at + declaration.length, end).replace(/\s*;\s*$/, '');
  assert.deepEqual(JSON.parse(json), FACTORY_BANK, 'the JSON between the two lines is the exported document');
});

test('the envelope: schema, versions and the informational engine record', () => {
  const { presets, ...envelope } = FACTORY_BANK;
  assert.deepEqual(envelope, {
    schema: 'orvane.factory-bank', schemaVersion: 1, bankVersion: 3, presetFormat: 4,
    engine: { paramCount: 547, modRouteCount: 64 },
  });
  assert.equal(presets.length, 52);
});

test('the 52 entries stand in the table\'s order with its ids, names, categories and formats; entry 1 is as given', () => {
  assert.deepEqual(FACTORY_BANK.presets.map((e) => [e.id, e.name, e.category, e.format]),
    TABLE.map(([slug, name, category, format]) => [`factory:${slug}`, name, category, format]));
  assert.deepEqual(FACTORY_BANK.presets[0], ENTRY_1);
  const formats = FACTORY_BANK.presets.map((e) => e.format);
  assert.deepEqual([4, 9, 10].map((f) => formats.filter((x) => x === f).length), [31, 20, 1]);
});

test('every entry\'s words: unique ids, short ASCII names, a real description, a known category, Orvane', () => {
  const ids = new Set();
  for (const e of FACTORY_BANK.presets) {
    assert.ok(!ids.has(e.id), `${e.id} is unique`);
    ids.add(e.id);
    assert.match(e.id, /^factory:[a-z0-9]+(-[a-z0-9]+)*$/);
    assert.ok(e.name.length <= 22 && isPlainAscii(e.name), `${e.id} name "${e.name}"`);
    assert.ok(e.teaches.length > 20 && isPlainAscii(e.teaches), `${e.id} teaches`);
    assert.ok(CATEGORIES.includes(e.category), `${e.id} category ${e.category}`);
    assert.equal(e.author, 'Orvane');
    assert.equal(e.tags[0], 'factory');
    assert.ok(e.tags.every((t) => typeof t === 'string' && t === t.toLowerCase() && t.trim() === t), `${e.id} tags`);
    const a = e.audition;
    assert.ok(a.notes.length > 0 && a.notes.every((n) => Number.isInteger(n) && n >= 0 && n <= 127), `${e.id} notes`);
    assert.ok(a.velocity > 0 && a.velocity <= 1 && a.hold > 0 && a.tail >= 0, `${e.id} audition`);
    assert.ok(!('bank' in e), `${e.id} is in Factory`);
  }
  const names = FACTORY_BANK.presets.map((e) => e.name.trim().toLowerCase());
  assert.equal(new Set([...names, 'init']).size, 53, 'no two names, nor Init, collide');
});

test('every stored value names a registry parameter with a number in its range or one of its own labels', () => {
  for (const e of FACTORY_BANK.presets) {
    for (const [id, v] of Object.entries(e.values)) {
      const p = PARAMS.get(id);
      assert.ok(p, `${e.id}: ${id} is a registry id`);
      if (typeof v === 'string') {
        assert.ok((p.choices || []).includes(v), `${e.id}: ${id}="${v}" is one of its labels`);
      } else {
        assert.ok(Number.isFinite(v), `${e.id}: ${id} is a finite number`);
        const slack = 1e-6 * Math.max(1, Math.abs(p.min), Math.abs(p.max));
        assert.ok(v >= p.min - slack && v <= p.max + slack, `${e.id}: ${id}=${v} within ${p.min}..${p.max}`);
      }
    }
  }
});

test('every route: a free slot, indices the engine has, the names at those indices, a depth in range', () => {
  for (const e of FACTORY_BANK.presets) {
    const slots = new Set();
    for (const r of e.routes) {
      assert.deepEqual(Object.keys(r), ['slot', 'source', 'sourceName', 'destination', 'destName', 'depth']);
      assert.ok(Number.isInteger(r.slot) && r.slot >= 0 && r.slot < 64 && !slots.has(r.slot), `${e.id} slot ${r.slot}`);
      slots.add(r.slot);
      assert.equal(r.sourceName, SOURCES[r.source], `${e.id} slot ${r.slot} source ${r.source}`);
      assert.equal(r.destName, MOD_DESTINATIONS[r.destination], `${e.id} slot ${r.slot} destination ${r.destination}`);
      assert.ok(Number.isFinite(r.depth) && r.depth !== 0 && Math.abs(r.depth) <= 15, `${e.id} slot ${r.slot} depth`);
      assert.ok(!(`mod${r.slot + 1}_depth` in e.values), `${e.id}: the depth of slot ${r.slot} lives on the route`);
    }
  }
});

test('each value is stored in the meaning of the entry\'s own format', () => {
  for (const e of FACTORY_BANK.presets) {
    for (const id of Object.keys(e.values)) {
      for (const [pattern, since] of WRITTEN_BY_LATER_STEPS) {
        if (pattern.test(id)) assert.ok(e.format >= since, `${e.id} (format ${e.format}) stores ${id}, written by a later step`);
      }
      for (const [pattern, until] of RETIRED_BY_STEPS) {
        // A full map (a saved file) carries every registry id, retired ones at their defaults.
        if (pattern.test(id) && e.format >= until) {
          assert.equal(e.values[id], PARAMS.get(id).def, `${e.id} (format ${e.format}) stores the retired ${id}`);
        }
      }
    }
    // A format-4 volume is the volume before the unity master: 0.199526 is the new 1.
    if (e.format < 5 && 'volume' in e.values) assert.ok(e.values.volume <= 1, `${e.id} volume is a format-4 volume`);
    if (e.format >= 7 && e.values.modfx_mode === 'ENSEMBLE') assert.ok(!e.values.ens_on, `${e.id} uses one ensemble`);
  }
});

test('entries 48 and 51 carry their source; entry 48 stores the full map a saved patch file holds', () => {
  const withSource = FACTORY_BANK.presets.flatMap((e, i) => (e.source ? [i + 1] : []));
  assert.deepEqual(withSource, [48, 51]);
  for (const i of withSource) {
    const { source } = FACTORY_BANK.presets[i - 1];
    assert.deepEqual(Object.keys(source), ['id', 'hash']);
    assert.match(source.id, /^[A-Za-z0-9_.-]{1,64}$/);
    assert.match(source.hash, /^[0-9a-f]{8}$/);
  }
  const full = FACTORY_BANK.presets[47];
  const routed = new Set(full.routes.map((r) => `mod${r.slot + 1}_depth`));
  assert.deepEqual(Object.keys(full.values).sort(), [...PARAMS.keys()].filter((id) => !routed.has(id)).sort());
});

// ---- Through the page's format chain and expansion ------------------------------------

adoptRegistry(engineFixture().params);
const FORMAT = 12;
const BUS_HEADROOM_F5 = 0.199526;

// The plain value a stored value stands for: a label as its index, clamped to the range.
function plain(id, v) {
  const p = PARAMS.get(id);
  const x = typeof v === 'string' ? p.choices.indexOf(v) : v;
  return Math.min(Math.max(x, p.min), p.max);
}

// The stored ids a step of the chain converts by design, each with the value its expansion
// must then hold; every other stored id reaches the expansion unchanged.
const CONVERTED = [
  { id: 'volume', before: 5, expect: (v) => plain('volume', v / BUS_HEADROOM_F5) },
  { id: 'reverb_model', before: 6, expect: () => 3 },
  { id: 'ens_on', before: 7, expect: () => 0 },
  // An ensemble switched on moves into the modulation slot, and the two slots trade places.
  { id: 'ens_pos', before: 7, when: (e) => e.values.ens_on, expect: (v, e) => e.values.modfx_pos ?? 6 },
  { id: 'modfx_pos', before: 7, when: (e) => e.values.ens_on, expect: (v, e) => e.values.ens_pos ?? 7 },
  { id: 'wah_voice', before: 8, expect: () => 33000 },
  ...['cab_size_mod_src', 'cab_size_mod_depth', 'outa_pan_src', 'outa_pan_depth', 'outb_pan_src', 'outb_pan_depth',
    'vca1_cv', 'vca2_cv'].map((id) => ({ id, before: 9, expect: () => 0 })),
  { id: 'lfo_to_cutoff', before: 12, expect: () => 0 },
];

// A default as the entry's format reads it: before the unity master, the master's unity
// was 0.199526.
function formatDefault(id, format) {
  return id === 'volume' && format < 5 ? BUS_HEADROOM_F5 : PARAMS.get(id).def;
}

test('every entry migrates to the current format and expands with no warning, unknown id or label, bad type or dropped route', () => {
  for (const e of FACTORY_BANK.presets) {
    const migrated = presetMigrate(e);
    assert.ok(migrated, `${e.id} is carried forward`);
    assert.equal(migrated.format, FORMAT);
    const { report } = presetExpand(migrated);
    assert.deepEqual({
      warnings: report.migrationWarnings, unknownIds: report.unknownIds, unknownLabels: report.unknownLabels,
      badTypes: report.badTypes, droppedRoutes: report.droppedRoutes, unconverted: report.driveRoutesLeftUnconverted,
    }, { warnings: [], unknownIds: [], unknownLabels: [], badTypes: 0, droppedRoutes: 0, unconverted: undefined }, e.id);
    assert.equal(report.routes, migrated.routes.length, `${e.id}: every route is routed`);
  }
});

test('every stored value reaches the expansion unchanged, or as the step that converts it by design', () => {
  for (const e of FACTORY_BANK.presets) {
    const { values, routes } = presetExpand(presetMigrate(e));
    for (const [id, v] of Object.entries(e.values)) {
      const rule = CONVERTED.find((c) => c.id === id && e.format < c.before && (!c.when || c.when(e)));
      const want = rule ? rule.expect(v, e) : plain(id, v);
      assert.ok(Math.abs(values[id] - want) <= 1e-9 * Math.max(1, Math.abs(want)), `${e.id}: ${id} stored ${v}, expanded ${values[id]}, want ${want}`);
    }
    for (const r of e.routes) {
      assert.ok(routes.some((x) => x.slot === r.slot && x.source === r.source && x.destination === r.destination), `${e.id} slot ${r.slot}`);
      assert.equal(values[`mod${r.slot + 1}_depth`], r.depth, `${e.id} slot ${r.slot} depth`);
    }
  }
});

test('an entry written as a full map of its format expands to the same snapshot as its sparse form', () => {
  for (const e of FACTORY_BANK.presets) {
    const routed = new Set(e.routes.map((r) => `mod${r.slot + 1}_depth`));
    const full = {};
    for (const id of PARAMS.keys()) {
      if (!routed.has(id)) full[id] = id in e.values ? e.values[id] : formatDefault(id, e.format);
    }
    const sparse = presetExpand(presetMigrate(e));
    const whole = presetExpand(presetMigrate({ ...e, values: full }));
    assert.deepEqual({ values: { ...whole.values }, routes: whole.routes },
      { values: { ...sparse.values }, routes: sparse.routes }, e.id);
  }
});

test('the page adopts the whole bank: 52 shipped rows in bank order, none refused', () => {
  const state = presetAdoptFactoryBank(FACTORY_BANK);
  assert.equal(state.ok, true, state.reason);
  assert.deepEqual([state.accepted, state.refused, state.count], [52, 0, 52]);
  assert.deepEqual(state.ids, FACTORY_BANK.presets.map((e) => e.id));
});

test('every entry\'s tags are "factory" followed by exactly what the tagger derives from its sound and name', () => {
  for (const e of FACTORY_BANK.presets) {
    assert.deepEqual(e.tags, ['factory', ...autoTagsFor(e)], e.id);
  }
});

test('a carried source hash is the hash of the entry\'s own values and routes as a file holds them', () => {
  for (const e of FACTORY_BANK.presets.filter((x) => x.source)) {
    const routes = e.routes.map(({ slot, source, destination, depth }) => ({ slot, source, destination, depth }))
      .sort((a, b) => a.slot - b.slot);
    assert.equal(e.source.hash, fnv1a(canonicalJson({ values: e.values, routes })), e.id);
  }
});
