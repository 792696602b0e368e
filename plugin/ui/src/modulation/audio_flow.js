// The voice's audio flow as data, derived from the live parameters the way the engine wires
// it: the filter stage (routing, and a patched Filter 2 input forcing series or parallel),
// the noise rule, the legs each audio source stands for on the console, and the list of
// edges between rails (oscillators into the mixer, the selectable inputs, the feedback
// return, and the effects path through the engaged chain slots on one or two buses). The
// cable layer draws these edges; nothing here touches the document.

import { AUDIO_IN_BY_ID } from '../data/audio_in_jacks.js';
import { CHAIN_SLOTS } from '../data/chain_slots.js';
import { GROUPS } from '../data/rails.js';
import { MOD_SOURCE_JACKS } from '../data/mod_source_jacks.js';
import { MOD_ROUTE_COUNT } from '../data/param_ids.js';
import { isFiniteNumber } from '../util/plain.js';
import { normSrcFor } from '../registry/audio_norm.js';
import { busOf, chainOrder, slotEngaged } from '../console/chain_order.js';

export const SRC = Object.freeze({
  NORM: 0, MIX: 1, RING: 2, SHAPE1: 3, PRE: 4, FILT1: 5, FILT2: 6, FMIX: 7, SHAPE2: 8, OSC1: 9, NOISE: 13, EXT: 14,
});
export const AUDIO_SOURCE_COUNT = 18;

// The rail of each source's output.
export const SRC_RAIL = Object.freeze({
  1: 'mix', 2: 'ring', 3: 'shape', 5: 'filter', 6: 'filter2', 9: 'osc1', 10: 'osc2', 11: 'osc3', 12: 'osc4',
  13: 'noise', 14: 'extin', 15: 'lfo1', 16: 'lfo2', 17: 'lfo3',
});

const RAIL_TITLE = new Map(GROUPS.map((g) => [g.key, g.title]));
const RAIL_PAGE = new Map(GROUPS.map((g) => [g.key, g.page]));
const SLOT_BY_RAIL = new Map(CHAIN_SLOTS.map((s) => [s.rail, s]));
const NOISE_SOURCE = MOD_SOURCE_JACKS.findIndex((row) => row.audioSrc === SRC.NOISE);

export function railName(rail) {
  if (rail === 'master') return 'Master';
  const slot = SLOT_BY_RAIL.get(rail);
  return slot ? slot.name : RAIL_TITLE.get(rail) || rail;
}

// The pane a rail stands in: the effects pane for the effects page's rails, the header for
// the master, the voice's pane otherwise.
function paneOf(rail) {
  if (rail === 'master') return 'header';
  return RAIL_PAGE.get(rail) === 'fx' ? 'fx' : 'voice';
}

function whole(values, id) {
  const v = values[id];
  return isFiniteNumber(v) ? Math.round(v) : 0;
}

// The source a selectable input is patched to, or 0 (its normal; a value outside the
// choices draws at the normal and keeps its value).
export function patchedSource(values, id) {
  const v = whole(values, id);
  return v > 0 && v < AUDIO_SOURCE_COUNT ? v : 0;
}

function shape2Engaged(values) {
  return isFiniteNumber(values.shape2_mix) && values.shape2_mix > 0;
}

// Where Shape 2 stands: "pre" (before the filters), "post" or "fback" (in the feedback).
export function shape2Place(values) {
  return ['pre', 'post', 'fback'][Math.min(2, Math.max(0, whole(values, 'shape2_pos')))];
}

// The filter routing as the engine runs it: {routing, slot1, slot2, fedFrom1, mix, split}.
export function filterStageModel(values) {
  let r = Math.min(3, Math.max(0, whole(values, 'filter_routing')));
  const patched = patchedSource(values, 'filter2_in');
  if (patched) r = patched === SRC.FILT1 ? 1 : 2;
  const outB = whole(values, 'outb_in');
  const outBEngaged = isFiniteNumber(values.outb_level) && values.outb_level !== 0 && (outB === 0 || outB === SRC.FILT2);
  let mix = 'slot1';
  if (r === 1) mix = 'slot2';
  else if (r === 2 || r === 3) mix = 'both';
  return { routing: r, slot1: true, slot2: r !== 0 || outBEngaged, fedFrom1: r === 1 && !patched, mix, split: r === 3 };
}

// Whether the noise output is patched anywhere (a jack selector, an audio input or a
// route); the engine then shuts the mixer's noise channel.
export function noiseOutPatched(values, routes, selectorIds = [], audioIds = Object.keys(AUDIO_IN_BY_ID)) {
  if (selectorIds.some((id) => whole(values, id) === NOISE_SOURCE + 1)) return true;
  if (audioIds.some((id) => whole(values, id) === SRC.NOISE)) return true;
  return routes.some((r) => r && r.sourceIdx === NOISE_SOURCE);
}

// The legs source `src` stands for on the console: [{rail, live}].
export function srcRailKeys(src, values, stage = filterStageModel(values)) {
  const place = shape2Place(values);
  const fmix = () => [
    { rail: 'filter', live: stage.slot1 && (stage.mix === 'slot1' || stage.mix === 'both') },
    { rail: 'filter2', live: stage.slot2 && (stage.mix === 'slot2' || stage.mix === 'both') },
  ];
  if (src === SRC.FMIX) return fmix();
  if (src === SRC.PRE) return [{ rail: place === 'pre' ? 'shape2' : 'shape', live: true }];
  if (src === SRC.SHAPE2) return place === 'post' ? [{ rail: 'shape2', live: true }] : fmix();
  const rail = SRC_RAIL[src];
  if (!rail) return [];
  return [{ rail, live: rail !== 'filter2' || stage.slot2 }];
}

function edge(from, to, kind, fields = {}) {
  return {
    from,
    to,
    port: 0,
    kind,
    jack: null,
    norm: false,
    patched: false,
    refused: false,
    dim: false,
    delay: false,
    far: paneOf(from) !== paneOf(to),
    internal: false,
    chain: false,
    label: '',
    ...fields,
  };
}

const SELECTABLE = Object.freeze([
  { id: 'shape1_in', to: 'shape', bit: 0 },
  { id: 'filter1_in', to: 'filter', bit: 1 },
  { id: 'filter2_in', to: 'filter2', bit: 2 },
  { id: 'shape2_in', to: 'shape2', bit: 3 },
  { id: 'vca_in', to: 'outa', bit: 4 },
  { id: 'outb_in', to: 'outb', bit: 5 },
]);

function selectableEdges(values, stage, mask) {
  const edges = [];
  const place = shape2Place(values);
  for (const input of SELECTABLE) {
    if (input.id === 'shape2_in' && place !== 'post') continue;
    const patched = patchedSource(values, input.id);
    let src = patched || normSrcFor(input.id, values);
    if (input.id === 'filter2_in' && !patched) src = stage.fedFrom1 ? SRC.FILT1 : normSrcFor('filter1_in', values);
    const name = AUDIO_IN_BY_ID[input.id].name;
    let dimAll = false;
    if (input.id === 'filter2_in') dimAll = !stage.slot2;
    if (input.id === 'outb_in') dimAll = !(isFiniteNumber(values.outb_level) && values.outb_level !== 0);
    for (const leg of srcRailKeys(src, values, stage)) {
      edges.push(edge(leg.rail, input.to, 'selectable', {
        port: input.id === 'filter2_in' && stage.fedFrom1 ? 1 : 0,
        jack: input.id,
        norm: !patched,
        patched: Boolean(patched),
        refused: Boolean(mask & (1 << input.bit)),
        dim: dimAll || !leg.live,
        label: `${railName(leg.rail)} → ${name}${patched ? '' : ' (normalled)'}`,
      }));
    }
    if (input.id === 'shape1_in' && place === 'pre') {
      edges.push(edge('shape', 'shape2', 'fixed', { label: 'Shape 1 → Shape 2' }));
    }
  }
  return edges;
}

function effectsEdges(values, onPage) {
  const edges = [];
  const chain = chainOrder(values).filter((slot) => slotEngaged(values, slot));
  const outbOn = isFiniteNumber(values.outb_level) && values.outb_level !== 0;
  const ext = whole(values, 'ext_route') === 2 || whole(values, 'ext_route') === 3;
  const bus = (rail) => busOf(values, rail);
  const usesB = bus('outa') === 'B' || (outbOn && bus('outb') === 'B') || chain.some((s) => bus(s.rail) === 'B');
  const fx = (from, to, kind, label, extra = {}) => edges.push(edge(from, to, kind, { chain: true, label, ...extra }));
  const walk = (slots, suffix) => {
    for (let i = 1; i < slots.length; i += 1) {
      fx(slots[i - 1].rail, slots[i].rail, 'chain', `${slots[i - 1].name} → ${slots[i].name}${suffix}`);
    }
  };
  if (!usesB) {
    const first = chain.find((s) => onPage(s.rail));
    let target = 'master';
    if (first) target = first.rail;
    else if (onPage('fxout')) target = 'fxout';
    const name = railName(target);
    fx('outa', target, 'terminal', `VCA 1 → ${name}`);
    fx('outb', target, 'terminal', `VCA 2 → ${name}`, { dim: !outbOn });
    if (ext) fx('extin', target, 'terminal', `Ext In → ${name}`);
    walk(chain, '');
    if (chain.length > 0) fx(chain[chain.length - 1].rail, 'fxout', 'chain', `${chain[chain.length - 1].name} → FX Out`);
    return edges;
  }
  for (const letter of ['A', 'B']) {
    const slots = chain.filter((s) => bus(s.rail) === letter);
    const head = slots.length > 0 ? slots[0].rail : 'fxout';
    if (bus('outa') === letter) fx('outa', head, 'terminal', `VCA 1 → Bus ${letter}`);
    if (bus('outb') === letter) fx('outb', head, 'terminal', `VCA 2 → Bus ${letter}`, { dim: !outbOn });
    if (ext && letter === 'A') fx('extin', head, 'terminal', 'Ext In → Bus A');
    walk(slots, ` (Bus ${letter})`);
    if (slots.length > 0) fx(slots[slots.length - 1].rail, 'fxout', 'chain', `Bus ${letter} → FX Out`);
  }
  return edges;
}

// Every edge of the flow, in the drawing order: the oscillators, noise, external input and
// feedback into the mixer, the mixer into the ring modulator, the selectable inputs, then
// the effects path. `onPage(rail)` says whether a rail is drawn on the current page; `mask`
// is the engine's refusal mask (bit j: audio input j refused).
export function audioFlowModel({
  values, routes = new Array(MOD_ROUTE_COUNT).fill(null), mask = 0, selectorIds = [], onPage = () => true,
}) {
  const stage = filterStageModel(values);
  const edges = [];
  for (let n = 1; n <= 4; n += 1) {
    edges.push(edge(`osc${n}`, 'mix', 'fixed', { port: n - 1, label: `Osc ${n} → Mix (its own level knob)` }));
  }
  const shut = noiseOutPatched(values, routes, selectorIds);
  edges.push(edge('noise', 'mix', 'fixed', {
    port: 4, internal: true, dim: shut, label: `Noise → Mix${shut ? ' (channel shut: the noise output is patched)' : ''}`,
  }));
  const extVoice = whole(values, 'ext_route') === 1 || whole(values, 'ext_route') === 3;
  edges.push(edge('extin', 'mix', 'fixed', {
    port: 6, dim: !extVoice, label: `Ext In → Mix${extVoice ? '' : ' (not routed into the voices)'}`,
  }));
  const fromShape2 = shape2Place(values) === 'fback' && shape2Engaged(values);
  const returns = fromShape2 ? [{ rail: 'shape2', live: true }] : srcRailKeys(SRC.FMIX, values, stage);
  for (const leg of returns) {
    edges.push(edge(leg.rail, 'mix', 'fixed', {
      port: 5, delay: true, dim: !leg.live, label: `${railName(leg.rail)} → Feedback (one sample late)`,
    }));
  }
  edges.push(edge('mix', 'ring', 'fixed', { label: 'Mix → Ring Mod' }));
  edges.push(...selectableEdges(values, stage, Number.isInteger(mask) ? mask : 0));
  edges.push(...effectsEdges(values, onPage));
  return edges;
}

// The class list of an audio cable.
export function audioCableClass(e, focused = false) {
  const classes = ['cable', 'cable--audio', `cable--${e.kind}`];
  if (e.norm) classes.push('cable--norm');
  if (e.patched) classes.push('cable--patched');
  if (e.refused) classes.push('cable--refused');
  if (e.dim) classes.push('cable--dim');
  if (e.delay) classes.push('cable--delay');
  if (e.far) classes.push('cable--far');
  if (e.chain) classes.push('cable--fxpath');
  if (focused) classes.push('cable--focus');
  return classes.join(' ');
}

// The edges the layer draws: no internal edge, and with the hardwired switch off only the
// selectable inputs and the effects path.
export function audioDrawnEdges(edges, hardwired) {
  return edges.filter((e) => !e.internal && (hardwired || e.kind === 'selectable' || e.chain));
}
