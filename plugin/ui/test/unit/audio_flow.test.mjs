// The voice's audio patching as decisions, without a browser: which patches the page
// allows, the drop verdict, the filter stage, the flow of edges with its effects path, and
// the jack selectors found by content.

import assert from 'node:assert/strict';
import { test } from 'node:test';
import { engineParams } from '../support/fixture.mjs';
import { audioDropVerdict, audioPatchAllowed } from '../../src/modulation/audio_patch.js';
import {
  audioCableClass, audioDrawnEdges, audioFlowModel, filterStageModel, noiseOutPatched,
} from '../../src/modulation/audio_flow.js';
import { jackSelectorIds } from '../../src/modulation/jack_selectors.js';
import { chainOrder } from '../../src/console/chain_order.js';

const DEFAULTS = Object.freeze(Object.fromEntries(engineParams().map((p) => [p.id, p.value])));
const valuesWith = (changes) => ({ ...DEFAULTS, ...changes });
const NO_ROUTES = new Array(64).fill(null);

test('audioPatchAllowed: a stage feeds only inputs after it; an FM input takes noise, ext or a later oscillator', () => {
  const rows = [
    ['filter1_in', 8, false], // Shape 2 comes after Filter 1
    ['filter1_in', 3, true],
    ['shape1_in', 3, false], // itself
    ['shape1_in', 2, true],
    ['filter2_in', 5, true],
    ['filter2_in', 7, false],
    ['vca_in', 8, true],
    ['outb_in', 6, true],
    ['shape1_in', 9, true], // an oscillator has no place
    ['filter1_in', 17, true], // nor an LFO
    ['osc2_fm_in', 10, false], // itself
    ['osc2_fm_in', 9, false], // an earlier oscillator
    ['osc2_fm_in', 11, true],
    ['osc2_fm_in', 13, true],
    ['osc2_fm_in', 5, false],
    ['osc4_fm_in', 12, false],
    ['osc4_fm_in', 14, true],
    ['no_such_input', 8, true],
  ];
  for (const [id, src, want] of rows) assert.equal(audioPatchAllowed(id, src), want, `${id} <- ${src}`);
  for (const id of ['shape1_in', 'filter1_in', 'osc2_fm_in', 'vca_in']) {
    assert.equal(audioPatchAllowed(id, 0), true, `${id} at its normal`);
  }
});

test('audioDropVerdict: no input, an unknown one, an FM input, a downstream source, a legal one', () => {
  const rows = [
    [null, 10, { ok: false, reason: '' }],
    ['cutoff', 10, { ok: false, reason: 'no such audio input' }],
    ['osc1_fm_in', 10, { ok: false, reason: 'an oscillator has no audio input — use its FM selector' }],
    ['filter1_in', 8, { ok: false, reason: 'the engine cannot wire that source here (it is downstream)' }],
    ['filter1_in', 10, { ok: true, reason: '' }],
  ];
  for (const [id, src, want] of rows) assert.deepEqual(audioDropVerdict(id, src), want, String(id));
});

test('filterStageModel: the routing, with a patched Filter 2 input forcing series or parallel', () => {
  const rows = [
    [{}, { routing: 0, slot2: false, fedFrom1: false, mix: 'slot1', split: false }],
    [{ outb_level: 1 }, { routing: 0, slot2: true, fedFrom1: false, mix: 'slot1', split: false }],
    [{ outb_level: 1, outb_in: 5 }, { routing: 0, slot2: false, fedFrom1: false, mix: 'slot1', split: false }],
    [{ filter_routing: 1 }, { routing: 1, slot2: true, fedFrom1: true, mix: 'slot2', split: false }],
    [{ filter_routing: 3 }, { routing: 3, slot2: true, fedFrom1: false, mix: 'both', split: true }],
    [{ filter_routing: 2, filter2_in: 5 }, { routing: 1, slot2: true, fedFrom1: false, mix: 'slot2', split: false }],
    [{ filter_routing: 1, filter2_in: 9 }, { routing: 2, slot2: true, fedFrom1: false, mix: 'both', split: false }],
  ];
  for (const [changes, want] of rows) {
    assert.deepEqual(filterStageModel(valuesWith(changes)), { slot1: true, ...want }, JSON.stringify(changes));
  }
});

// The edges as "from>to kind" with the flags that matter, for compact rows.
const brief = (edges) => edges.map((e) => `${e.from}>${e.to} ${e.kind}${e.dim ? ' dim' : ''}${e.patched ? ' patched' : ''}`);
const fxPath = (values, onPage) => brief(audioFlowModel({ values, onPage }).filter((e) => e.chain));

test('the effects path: bypassed slots, one bus, two buses', () => {
  // Every slot bypassed (the defaults): both VCAs straight into the chain's input.
  assert.deepEqual(fxPath(valuesWith({})), ['outa>fxout terminal', 'outb>fxout terminal dim']);
  // Stomp, Amp and Reverb on, in the default order; the external input joins the chain.
  const one = valuesWith({ stomp_on: 1, amp_on: 1, plate_on: 1, outb_level: 1, ext_route: 2 });
  assert.deepEqual(fxPath(one), [
    'outa>stomp terminal', 'outb>stomp terminal', 'extin>stomp terminal',
    'stomp>amp chain', 'amp>plate chain', 'plate>fxout chain',
  ]);
  assert.deepEqual(audioFlowModel({ values: one }).filter((e) => e.chain).map((e) => e.label), [
    'VCA 1 → Stomp', 'VCA 2 → Stomp', 'Ext In → Stomp', 'Stomp → Amp', 'Amp → Reverb', 'Reverb → FX Out',
  ]);
  // A first slot that is not on the page: the VCAs land on the next one that is.
  assert.deepEqual(fxPath(one, (rail) => rail !== 'stomp').slice(0, 2), ['outa>amp terminal', 'outb>amp terminal']);
  // Amp on bus B: two paths, each ending in FX Out.
  const two = valuesWith({ stomp_on: 1, amp_on: 1, plate_on: 1, amp_fx_bus: 1 });
  assert.deepEqual(audioFlowModel({ values: two }).filter((e) => e.chain).map((e) => `${e.from}>${e.to} ${e.label}`), [
    'outa>stomp VCA 1 → Bus A', 'outb>stomp VCA 2 → Bus A', 'stomp>plate Stomp → Reverb (Bus A)',
    'plate>fxout Bus A → FX Out', 'amp>fxout Bus B → FX Out',
  ]);
  // The chain's master switch off bypasses every slot.
  assert.deepEqual(fxPath(valuesWith({ stomp_on: 1, fx_on: 0 })), ['outa>fxout terminal', 'outb>fxout terminal dim']);
  // The order is the engine's: positions, ties by the unified index.
  assert.deepEqual(chainOrder(valuesWith({ wah_pos: 1, stomp_pos: 1 })).slice(0, 2).map((s) => s.name), ['Stomp', 'Wah']);
});

test('the voice flow: selectable inputs from their patch or normal, the noise rule, the hardwired switch', () => {
  const voice = (values, mask = 0) => audioFlowModel({ values, mask }).filter((e) => !e.chain);
  const at = (edges, to, jack) => brief(edges.filter((e) => e.to === to && (jack === undefined || e.jack === jack)));

  // Filter 2 patched to Filter 1 draws Filter 1 into Filter 2, whatever the routing says.
  for (const filterRouting of [0, 2, 3]) {
    assert.deepEqual(at(voice(valuesWith({ filter_routing: filterRouting, filter2_in: 5 })), 'filter2'), [
      'filter>filter2 selectable patched',
    ]);
  }
  // Unpatched in single routing with output B silent: Filter 2 hears the pre-filter rail but
  // does not run.
  const idle = voice(valuesWith({}));
  assert.deepEqual(at(idle, 'filter2'), ['shape>filter2 selectable dim']);
  assert.equal(idle.find((e) => e.to === 'filter2').label, 'Shape → Filter 2 (normalled)');
  // In series Filter 2 is fed from Filter 1 on its second port.
  assert.equal(voice(valuesWith({ filter_routing: 1 })).find((e) => e.to === 'filter2').port, 1);

  // The noise output patched: the mixer's noise channel is shut.
  const noise = (changes) => voice(valuesWith(changes)).find((e) => e.from === 'noise');
  assert.equal(noise({}).dim, false);
  assert.equal(noise({ filter1_in: 13 }).dim, true);
  assert.equal(noise({}).label, 'Noise → Mix');
  assert.equal(noiseOutPatched(valuesWith({ sh_input: 18 }), NO_ROUTES, ['sh_input']), true);
  const routes = NO_ROUTES.slice();
  routes[4] = { sourceIdx: 17, destIdx: 0 };
  assert.equal(noiseOutPatched(valuesWith({}), routes), true);
  assert.equal(noiseOutPatched(valuesWith({}), NO_ROUTES), false);

  // A refusal bit marks its input's edges; a value outside the choices draws at the normal.
  const refused = voice(valuesWith({ vca_in: 10 }), 1 << 4).filter((e) => e.jack === 'vca_in');
  assert.deepEqual(refused.map((e) => [e.from, e.refused, e.patched]), [['osc2', true, true]]);
  assert.deepEqual(voice(valuesWith({ vca_in: 99 })).filter((e) => e.jack === 'vca_in').map((e) => [e.from, e.norm]), [
    ['shape2', true],
  ]);

  // Shape 2 before the filters: Shape 1 feeds it, and its own input is not drawn.
  const pre = voice(valuesWith({ shape2_pos: 0, shape2_mix: 0.5 }));
  assert.ok(brief(pre).includes('shape>shape2 fixed'));
  assert.deepEqual(pre.filter((e) => e.jack === 'shape2_in'), []);

  // With the hardwired switch off the oscillators' cables into the mixer are not drawn,
  // while every selectable input and the effects path are.
  const all = audioFlowModel({ values: valuesWith({ stomp_on: 1 }) });
  const drawn = audioDrawnEdges(all, false);
  assert.equal(drawn.some((e) => e.from === 'osc1' && e.to === 'mix'), false);
  assert.deepEqual(drawn.map((e) => e.kind === 'selectable' || e.chain), drawn.map(() => true));
  assert.equal(drawn.filter((e) => e.kind === 'selectable').length, all.filter((e) => e.kind === 'selectable').length);
  assert.ok(audioDrawnEdges(all, true).some((e) => e.from === 'osc1' && e.to === 'mix'));
  assert.equal(audioDrawnEdges(all, true).some((e) => e.internal), false);
  assert.equal(audioCableClass(all.find((e) => e.from === 'osc1')),
    'cable cable--audio cable--fixed');
  assert.equal(audioCableClass({ ...drawn[0], dim: true }, true).split(' ').slice(-2).join(' '), 'cable--dim cable--focus');
});

test('jackSelectorIds: every selector of one leading entry plus the whole source list, by content', () => {
  const params = engineParams();
  const defs = new Map(params.map((p) => [p.id, p]));
  const sources = params.find((p) => p.id === 'sh_input').choices.slice(1);
  const ids = jackSelectorIds(defs, sources);
  for (const id of ['sh_input', 'sh_clock', 'vca1_src', 'ring_carrier', 'map_source', 'comb_a', 'spare_src']) {
    assert.ok(ids.includes(id), id);
  }
  // The opener selectors name sources without a leading entry; the audio inputs name modules.
  for (const id of ['outa_env', 'shape1_in', 'filter_routing']) assert.ok(!ids.includes(id), id);
  // A selector added under any name is found; a list one source short is not.
  const more = new Map(defs);
  more.set('new_selector', { id: 'new_selector', choices: ['OFF', ...sources] });
  more.set('short_list', { id: 'short_list', choices: ['OFF', ...sources.slice(1)] });
  const found = jackSelectorIds(more, sources);
  assert.ok(found.includes('new_selector'));
  assert.ok(!found.includes('short_list'));
  assert.equal(jackSelectorIds(more, sources), found, 'memoised');
});
