// Tags from the sound and the name, what a row shows and owns, categories and their
// suggestion, the tag rows, tag colours with their stored overrides, Sound Designer Mode,
// and search and filters over the library.

import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { registerStep } from '../../src/util/hinge.js';
import { adoptRegistry } from '../../src/registry/adopt_registry.js';
import { presetStore } from '../../src/library/library_state.js';
import { presetInitRow, presetAll } from '../../src/library/rows.js';
import {
  adoptRegistryForTags, autoTagsFor, autoTagsFromName,
} from '../../src/library/auto_tags.js';
import { presetMergeTags, presetOwnTagsOf, presetTagsShown } from '../../src/library/shown_tags.js';
import {
  presetCategoryCanon, presetSuggestCategory, presetTagIsCategoryWord,
} from '../../src/library/categories.js';
import {
  loadTagColors, presetSetTagColor, presetTagColor, presetTagColorsState, presetTagDefaultColor, presetTagRow,
  TAG_COLORS,
} from '../../src/library/tag_colors.js';
import { TAG_DEFAULT_GROUPS } from '../../src/data/tag_groups.js';
import { loadSoundDesigner, setSoundDesigner, soundDesignerState } from '../../src/library/sound_designer.js';
import {
  presetFilterNormal, presetFilterState, presetQuery, presetSetFilter, presetTags, presetToggleCategoryFilter,
  presetToggleTagFilter,
} from '../../src/library/query.js';
import { engineParams } from '../support/fixture.mjs';
import { plain } from '../support/patches.mjs';
import {
  installStorage, memoryStorage, resetLibrary, shippedRow, userRow,
} from '../support/library.mjs';

afterEach(() => {
  delete globalThis.localStorage;
});

const ids = (rows) => rows.map((r) => r.id);
const route = (source, destination, depth = 3, slot = 0) => ({
  slot, source, destination, depth,
});
const LFO1 = 0;
const ENV1 = 1;
const MOD_WHEEL = 8;
const CV_AMP_1 = 18;
const OSC1 = 32;
const CUTOFF = 0;
const AMP_LEVEL = 10;
const OSC1_PITCH = 11;
const NOISE_LEVEL = 72;

test('autoTagsFor: the rules over the sound and the words of the name, one table', () => {
  resetLibrary();
  const rows = [
    // [values, routes, name, expected tags]
    [{}, [], 'Init', []],
    [{ voice_mode: 'MONO' }, [], 'Deep Bass', ['mono']],
    [{ voice_mode: 2 }, [], '', ['mono']],
    [{ voice_mode: 'DUO', glide_mode: 'LEGATO', glide_time: 0.1 }, [], '', ['duo', 'glide']],
    [{ glide_mode: 'ALWAYS' }, [], '', []],
    [{}, [], 'Glass Keys', ['bright']],
    [{}, [], 'Bassoon Glassy', []],
    [{}, [], 'Warm ACID-sweep (303)', ['acid', 'sweep', 'warm']],
    [{ stack: 3 }, [], '', ['unison']],
    [{ divide: 1 }, [], '', ['unison', 'divide']],
    [{ osc1_fm: 2 }, [], '', ['fm']],
    [{ osc1_fm: 2, osc1_level: 0 }, [], '', []],
    [{ osc2_model: 'WAVETABLE', osc2_level: 0.5 }, [], '', ['wavetable']],
    [{ osc1_level: 0, osc4_level: 1, osc1_sync: 'HARD' }, [], '', []],
    [{ osc2_level: 1, osc2_sync: 'SOFT' }, [], '', ['sync']],
    [{ osc1_pwm: -0.2, osc3_fine: 4 }, [], '', ['pwm']],
    [{ osc1_fine: -3 }, [], '', ['detune']],
    [{ osc1_level: 0, analog_larger: 0.1 }, [], '', ['detune']],
    [{ noise_level: 0.2, ring_mix: 0.1, feedback: 0.3, ext_route: 'FX', mpe_zone: 'LOWER' }, [], '',
      ['noise', 'ring', 'feedback', 'ext', 'mpe']],
    [{ reso: 2.5 }, [], '', ['resonant']],
    [{ reso2: 3 }, [], '', []],
    [{ filter_routing: 'SERIES', reso2: 3 }, [], '', ['resonant', 'series']],
    [{ drive: 5, fx_on: 1, stomp_on: 1 }, [], '', ['drive']],
    [{ voice_spread: 0.3, outb_level: 0.5, bend_clock: 0.2, character_warmth: 0.1 }, [], '',
      ['stereo', 'outputs', 'bends', 'analog']],
    [{ tuning_scale: 'JUST' }, [], '', ['microtuning']],
    [{ env_s: 0, env_d: 0.3, env_r: 0.2 }, [], 'Punchy', ['percussive']],
    [{ env_a: 0.5 }, [], '', ['slow']],
    [{ filter_model: 'SALLEN-K' }, [], '', ['sallenk']],
    [{ filter_model: 'LADDER' }, [], 'Ladder', ['ladder']],
    [{ filter2_model: 'SVF' }, [], '', []],
    [{ filter_routing: 'PARALLEL', filter2_model: 'PRO 3' }, [], '', ['parallel', 'pro3']],
    [{ filter2_in: 'NOISE', filter2_model: '15-MODE' }, [], '', ['15mode']],
    [{}, [route(LFO1, NOISE_LEVEL)], '', ['tremolo', 'noise']],
    [{}, [route(LFO1, NOISE_LEVEL, 0)], '', []],
    [{ mod1_depth: 2 }, [{ slot: 0, source: LFO1, destination: OSC1_PITCH }], '', ['vibrato']],
    [{}, [route(ENV1, CUTOFF), route(MOD_WHEEL, AMP_LEVEL, -1, 1)], '', ['wheel', 'sweep']],
    [{}, [route(CV_AMP_1, CUTOFF)], '', []],
    [{ vca1_src: 'LFO 1' }, [route(CV_AMP_1, CUTOFF)], '', ['sweep']],
    [{}, [route(OSC1, CUTOFF)], '', ['audiorate']],
    [{}, [{ sourceName: 'S&H', destName: 'Cutoff 2', depth: 1 }], '', ['sweep']],
    [{ vel_cutoff: 2, master_pitch_depth: 1, cab_size_mod_src: 'MOD WHEEL' }, [], '', ['wheel', 'aftertouch', 'velocity']],
    [{ outa_pan_src: 'LFO 1', outa_pan_depth: 0.5 }, [], '', ['autopan']],
    [{ outb_pan_src: 'LFO 1' }, [], '', []],
    [{ arp_on: 'ON', arp_seq_mode: 'SEQ ONLY' }, [], '', ['arp', 'seq']],
    [{ fx_on: 1, modfx_on: 1, modfx_mode: 'PHASER', tape_on: 1, plate_on: 1, amp_on: 1 }, [], '',
      ['amp', 'phaser', 'delay', 'reverb']],
    [{ fx_on: 0, modfx_on: 1, tape_on: 1, wah_on: 1 }, [], '', []],
  ];
  for (const [values, routes, name, tags] of rows) {
    assert.deepEqual(autoTagsFor({ name, format: 12, values, routes }), tags, `${name} ${JSON.stringify(values)} ${JSON.stringify(routes)}`);
  }
  // An old patch is read forward first: its tags are today's.
  assert.deepEqual(autoTagsFor({ name: 'Old', format: 4, values: { voice_mode: 1 } }), ['mono']);
  // A patch from a newer build gives only its name's tags; a non-object gives none.
  assert.deepEqual(autoTagsFor({ name: 'Dark', format: 99, values: { voice_mode: 1 } }), ['dark']);
  assert.deepEqual(autoTagsFor(null), []);
  assert.deepEqual(autoTagsFromName('STEEL-wall'), ['metallic', 'huge']);
});

test('before the registry only the name\'s tags; Init derives nothing either side; adoption drops every cached tag', () => {
  resetLibrary({ registry: false });
  const row = userRow('p1', 'Warm Thing', { values: { voice_mode: 'MONO', env_a: 2 } });
  assert.deepEqual(autoTagsFor(row), ['warm']);
  assert.deepEqual(autoTagsFor(presetInitRow()), []);
  const calls = [];
  registerStep('presetView', 'redraw', () => calls.push('redraw'));
  adoptRegistry(engineParams());
  adoptRegistryForTags();
  assert.deepEqual(calls, ['redraw']);
  assert.deepEqual(autoTagsFor(row), ['mono', 'slow', 'warm']);
  assert.deepEqual(autoTagsFor(presetInitRow()), []);
  // The cache follows a row whose values are replaced; a change made in place waits for the
  // next adoption.
  row.values = { voice_mode: 'DUO' };
  assert.deepEqual(autoTagsFor(row), ['duo', 'warm']);
  row.values.voice_mode = 'POLY';
  assert.deepEqual(autoTagsFor(row), ['duo', 'warm']);
  adoptRegistryForTags();
  assert.deepEqual(autoTagsFor(row), ['warm']);
});

test('merged, shown and own tags', () => {
  resetLibrary();
  assert.deepEqual(presetMergeTags(['Warm', ' x ', '', 7, 'x'], ['warm', 'mono', 'X', ' ']), ['Warm', 'x', 'mono']);
  assert.deepEqual(presetMergeTags(null, ['a']), ['a']);
  const row = userRow('p1', 'Deep Bass', {
    tags: ['bass', 'Mine', 'mono', 'factory', 'Pad', 'init', 'chord', ' dusty '], values: { voice_mode: 'MONO', reso: 3 },
  });
  assert.deepEqual(presetTagsShown(row), ['Mine', 'mono', 'factory', 'init', 'dusty', 'resonant']);
  assert.deepEqual(presetOwnTagsOf(row), ['Mine', 'dusty']);
  for (const t of ['bass', ' PAD ', 'chord', 'perc', 'sfx']) assert.equal(presetTagIsCategoryWord(t), true, t);
  for (const t of ['chords', 'percussion', 'mono', 7]) assert.equal(presetTagIsCategoryWord(t), false, String(t));
});

test('categories: canonical names, and the suggestion from the name or the sound', () => {
  resetLibrary();
  const canon = [
    ['piano', 'Keys'], [' PADS ', 'Pad'], ['Bass', 'Bass'], ['sfx', 'SFX'], ['sound effects', 'SFX'],
    ['arpeggio', 'Sequence'], ['chord', 'Chords'], ['Init', ''], ['', ''], ['  ', ''], ['Wobble', ''], [5, ''],
  ];
  for (const [v, c] of canon) assert.equal(presetCategoryCanon(v), c, String(v));

  const suggest = [
    // [values, name, category, from]
    [{ env_a: 0.4 }, 'Nebula', 'Pad', 'sound'],
    [{ env_s: 0.05, env_d: 0.6, env_r: 0.8 }, 'Nebula', 'Pluck', 'sound'],
    [{ voice_mode: 'MONO', cutoff: 600 }, 'Nebula', 'Bass', 'sound'],
    [{ voice_mode: 'LEGATO', cutoff: 601 }, 'Nebula', 'Lead', 'sound'],
    [{ arp_on: 1 }, 'Nebula', 'Sequence', 'sound'],
    [{ arp_seq_mode: 'ARP+SEQ', env_a: 1 }, 'Nebula', 'Sequence', 'sound'],
    [{ arp_on: 1 }, 'Arp Bass', 'Sequence', 'name'],
    [{}, 'Arp Bass', 'Bass', 'name'],
    [{}, 'Bass Lead', 'Lead', 'name'],
    [{ env_a: 1 }, 'Glass Keys', 'Keys', 'name'],
    [{}, 'Bassoon', '', ''],
    [{}, 'Nebula', '', ''],
  ];
  for (const [values, name, category, from] of suggest) {
    assert.deepEqual(presetSuggestCategory({ format: 12, values }, name), { category, from }, `${name} ${JSON.stringify(values)}`);
  }
  assert.deepEqual(presetSuggestCategory({ name: 'Soft Pad', values: {} }), { category: 'Pad', from: 'name' });
  assert.deepEqual(presetSuggestCategory(null, 'Nebula'), { category: '', from: '' });
  resetLibrary({ registry: false });
  assert.deepEqual(presetSuggestCategory({ values: { env_a: 1 } }, 'Nebula'), { category: '', from: '' });
  assert.deepEqual(presetSuggestCategory({ values: { env_a: 1 } }, 'Warm Pad'), { category: 'Pad', from: 'name' });
});

test('tag rows and tag colours: defaults, overrides kept in storage, a bad stored entry dropped alone', () => {
  const rows = [
    ['warm', 'character'], ['glide', 'playing'], [' GLIDE ', 'playing'], ['ladder', 'engine'], ['reverb', 'engine'],
    ['unison', 'character'], ['my own', 'character'], ['bass', ''], ['factory', ''], ['init', ''], ['', ''],
  ];
  for (const [tag, row] of rows) assert.equal(presetTagRow(tag), row, tag);
  for (const [color, tags] of TAG_DEFAULT_GROUPS) for (const t of tags) assert.equal(presetTagDefaultColor(t), color, t);
  assert.deepEqual(['abc', 'ABC', 'FM', 'mytag', 'xyz'].map(presetTagDefaultColor), ['purple', 'purple', 'orange', 'green', 'blue']);

  const storage = memoryStorage({
    'orvane.tagColors': '{"warm": "red", "bad": "pink", "": "gold", " Dub ": "blue", "x": null, "__proto__": "slate"}',
  });
  installStorage(storage);
  loadTagColors();
  assert.deepEqual(plain(presetTagColorsState()), { warm: 'red', dub: 'blue', ['__proto__']: 'slate' });
  assert.equal(presetTagColor('Warm'), 'red');
  assert.equal(presetTagColor('abc'), 'purple');

  assert.equal(presetSetTagColor(' ABC ', 'green'), true);
  assert.equal(presetTagColor('abc'), 'green');
  assert.equal(presetSetTagColor('abc', 'purple'), true, 'the default colour removes the override');
  assert.equal(presetSetTagColor('warm', ''), true);
  assert.deepEqual(JSON.parse(storage.items.get('orvane.tagColors')), { dub: 'blue', ['__proto__']: 'slate' });
  for (const [tag, color] of [['abc', 'pink'], ['', 'red'], ['  ', 'red'], [null, 'red'], ['abc', null], ['abc', 'Gold']]) {
    assert.equal(presetSetTagColor(tag, color), false, `${tag} ${color}`);
  }
  assert.equal(TAG_COLORS.length, 8);
  for (const text of ['[1]', 'not json', '"red"']) {
    storage.items.set('orvane.tagColors', text);
    loadTagColors();
    assert.deepEqual(plain(presetTagColorsState()), {}, text);
  }
});

test('Sound Designer Mode: on only for a stored "1"; the setter stores "1" or "0" when asked', () => {
  resetLibrary();
  for (const [stored, on] of [['1', true], ['0', false], ['true', false], [' 1', false], [null, false]]) {
    installStorage(memoryStorage(stored === null ? {} : { 'orvane.soundDesigner': stored }));
    assert.equal(loadSoundDesigner(), on, String(stored));
    assert.equal(soundDesignerState(), on);
  }
  const storage = memoryStorage();
  installStorage(storage);
  assert.equal(setSoundDesigner(true), true);
  assert.equal(storage.items.get('orvane.soundDesigner'), '1');
  assert.equal(setSoundDesigner(false), false);
  assert.equal(storage.items.get('orvane.soundDesigner'), '0');
  assert.equal(setSoundDesigner(1, false), true);
  assert.equal(storage.items.get('orvane.soundDesigner'), '0');
  delete globalThis.localStorage;
  assert.equal(loadSoundDesigner(), false, 'no storage reads as off');
});

// A small library for the queries: shipped rows with categories and a bank of their own, and
// the player's rows, one of them mono by its sound alone.
export function queryLibrary() {
  return resetLibrary({
    shipped: [
      shippedRow('factory:keys', 'Tine Keys', { category: 'Keys', teaches: 'Velocity opens the tine.', tags: ['factory'] }),
      shippedRow('factory:pad', 'Slow Pad', { category: 'pads', values: { env_a: 1 }, bank: 'Expansion' }),
    ],
    mine: [
      userRow('p1', 'Nebula', { values: { voice_mode: 'MONO' }, author: 'Ada' }),
      userRow('p2', 'Glass Bell', { category: 'bell', tags: ['shiny', 'bass'], bank: 'Drums' }),
      userRow('p3', 'Untitled', { category: 'Wobble' }),
    ],
  });
}

test('search and filters: what each leaves, in list order', () => {
  queryLibrary();
  presetStore[1].favorite = true;
  const rows = [
    [{}, ['factory:init', 'factory:keys', 'factory:pad', 'p1', 'p2', 'p3']],
    [{ text: 'mono' }, ['p1']],
    [{ text: '  ADA ' }, ['p1']],
    [{ text: 'keys' }, ['factory:keys']],
    [{ text: 'pad' }, ['factory:pad']],
    [{ text: 'tine.' }, ['factory:keys']],
    [{ text: 'expansion' }, ['factory:pad']],
    [{ text: 'drums' }, ['p2']],
    [{ text: 'shiny' }, ['p2']],
    [{ text: 'bright' }, ['p2']],
    [{ text: 'wobble' }, ['p3']],
    [{ text: 'bass' }, []],
    [{ text: 'init' }, ['factory:init']],
    [{ text: 'zzz' }, []],
    [{ tag: 'Mono' }, ['p1']],
    [{ tags: ['bright', 'shiny'] }, ['p2']],
    [{ tags: ['bright', 'mono'] }, []],
    [{ tags: ['bass'] }, []],
    [{ categories: ['Keys', 'Bells'] }, ['factory:keys', 'p2']],
    [{ categories: ['piano'] }, ['factory:keys']],
    [{ categories: [''] }, ['p1', 'p3']],
    [{ categories: ['Nothing'] }, ['factory:init', 'factory:keys', 'factory:pad', 'p1', 'p2', 'p3']],
    [{ favoritesOnly: true }, ['p2']],
    [{ bank: 'factory' }, ['factory:init', 'factory:keys']],
    [{ bank: 'My patches' }, ['p1', 'p3']],
    [{ bank: 'Drums', text: 'glass', favoritesOnly: true }, ['p2']],
  ];
  for (const [filter, expected] of rows) assert.deepEqual(ids(presetQuery(filter)), expected, JSON.stringify(filter));
  // The Init row takes part in no category filter, "No category" included.
  assert.equal(presetQuery({ categories: [''] }).some((r) => r.id === 'factory:init'), false);

  const tags = presetTags();
  assert.deepEqual(tags, [...tags].sort());
  assert.ok(tags.includes('mono') && tags.includes('factory') && !tags.includes('bass'));
});

test('the filter: normalised on every change, and a change refills the rows only', () => {
  queryLibrary();
  const calls = [];
  registerStep('presetView', 'refreshRows', () => calls.push('rows'));
  registerStep('presetView', 'redraw', () => calls.push('redraw'));
  assert.deepEqual(presetSetFilter({ text: 'ne', tags: [' Warm ', '', 'warm', 'MONO'], categories: ['piano', '', 'x', 'Keys'] }), {
    text: 'ne', tags: ['warm', 'mono'], categories: ['Keys', ''], favoritesOnly: false, bank: '',
  });
  assert.deepEqual(calls, ['rows']);
  assert.deepEqual(presetSetFilter({ tag: 'Dark' }).tags, ['dark']);
  assert.deepEqual(presetSetFilter({ tag: '' }).tags, []);
  assert.deepEqual(presetToggleTagFilter('Glide').tags, ['glide']);
  assert.deepEqual(presetToggleTagFilter('glide ').tags, []);
  assert.deepEqual(presetToggleCategoryFilter('piano').categories, [''], 'piano is Keys, which was chosen');
  assert.deepEqual(presetToggleCategoryFilter('Keys').categories, ['', 'Keys']);
  assert.deepEqual(presetToggleCategoryFilter('').categories, ['Keys']);
  assert.deepEqual(presetToggleCategoryFilter('Nothing').categories, ['Keys']);
  assert.deepEqual(presetFilterNormal({ tags: ['a'] }, { favoritesOnly: 'yes', bank: 'MY patches', tag: 'b' }), {
    text: '', tags: ['b'], categories: [], favoritesOnly: false, bank: 'My patches',
  });
  assert.deepEqual(presetFilterNormal({ tags: ['a'], tag: 'c' }, {}).tags, ['a', 'c']);
  assert.deepEqual(presetFilterNormal(null, null), {
    text: '', tags: [], categories: [], favoritesOnly: false, bank: '',
  });
  // presetFilterState is a copy.
  presetFilterState().tags.push('x');
  assert.deepEqual(presetFilterState().tags, []);
  assert.equal(calls.filter((c) => c === 'redraw').length, 0);
  assert.equal(presetAll().length, 6);
});
