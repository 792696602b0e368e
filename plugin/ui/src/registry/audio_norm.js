// The normalled source of each audio input jack: what the engine feeds the input while the
// jack sits at 0. Sources are numbered as the audio inputs' choices (read from "shape1_in":
// 0 NORM, 1 MIX, 2 RING, 3 SHAPE 1, 4 PRE, 5 FILT 1, 6 FILT 2, 7 F.MIX, 8 SHAPE 2,
// 9..12 OSC 1..4, 13 NOISE, 14 EXT); a normal of 0 means nothing is fed.
//
// Two normals follow other parameters. Filter 1 hears the end of the pre-filter chain:
// Shape 2 when it is engaged and placed before the filters, else Shape 1. Filter 2 hears
// Filter 1 in series, the pre-filter chain in parallel or split, and in single routing the
// pre-filter chain only while output B is engaged (it then plays Filter 2), else nothing.

import { isFiniteNumber } from '../util/plain.js';
import { DISCRETE_LABELS, state } from './page_state.js';

export const PRE_FILTER_END = 'pre-filter end';
export const BY_ROUTING = 'by routing';

export const AUDIO_JACK_NORM_SRC = Object.freeze(Object.assign(Object.create(null), {
  shape1_in: 2,
  shape2_in: 7,
  vca_in: 8,
  outb_in: 6,
  osc1_fm_in: 10,
  osc2_fm_in: 11,
  osc3_fm_in: 12,
  osc4_fm_in: 0,
  filter1_in: PRE_FILTER_END,
  filter2_in: BY_ROUTING,
}));

// The ids whose normalled entry a write of the key changes. Every parameter the two rules
// above read is listed, so a label never lags behind the wiring it names.
export const NORM_LABEL_DEPS = Object.freeze(Object.assign(Object.create(null), {
  shape2_pos: Object.freeze(['filter1_in', 'filter2_in']),
  shape2_mix: Object.freeze(['filter1_in', 'filter2_in']),
  filter_routing: Object.freeze(['filter2_in']),
  outb_level: Object.freeze(['filter2_in']),
  outb_in: Object.freeze(['filter2_in']),
}));

const AUDIO_SOURCE_NAMES_ID = 'shape1_in';
const FILT1 = 5;
const FILT2 = 6;
const SHAPE1 = 3;
const SHAPE2 = 8;

function rounded(values, id) {
  const v = values[id];
  return isFiniteNumber(v) ? Math.round(v) : 0;
}

function preFilterEnd(values) {
  const engaged = isFiniteNumber(values.shape2_mix) && values.shape2_mix > 0;
  return engaged && rounded(values, 'shape2_pos') === 0 ? SHAPE2 : SHAPE1;
}

// The normal of audio input `id` under `values`; undefined for an id that is not one.
export function normSrcFor(id, values = state.values) {
  const norm = AUDIO_JACK_NORM_SRC[id];
  if (norm === PRE_FILTER_END) return preFilterEnd(values);
  if (norm !== BY_ROUTING) return norm;
  const routing = rounded(values, 'filter_routing');
  if (routing === 1) return FILT1;
  if (routing === 2 || routing === 3) return preFilterEnd(values);
  const outB = rounded(values, 'outb_in');
  const outBEngaged = isFiniteNumber(values.outb_level) && values.outb_level !== 0 && (outB === 0 || outB === FILT2);
  return outBEngaged ? preFilterEnd(values) : 0;
}

// Entry 0 of audio input `id` as the controls print it: "‹ " and the normalled source's
// name, "‹ OFF" when nothing is fed; undefined for an id that is not an audio input.
export function normLabelFor(id, values = state.values) {
  const src = normSrcFor(id, values);
  if (src === undefined) return undefined;
  if (src === 0) return '‹ OFF';
  const names = DISCRETE_LABELS[AUDIO_SOURCE_NAMES_ID];
  return `‹ ${names && typeof names[src] === 'string' ? names[src] : '?'}`;
}
