// Controls that act only under one setting of another control. Each row: `by`, the
// selector's id; `live`, the rounded selector values under which the control acts; `needs`,
// the words naming that setting; `subject`, the words naming the selector; `bySlot`, set on
// the filter rails' response-slot members, which the slot shows or hides instead of
// dimming; `and`, a further row that must hold too.

import { FILTER_RESPONSE_BY_MODEL, FILTER_VARIANT_BY_MODEL } from './filter_response.js';

const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
const row = (by, live, needs, subject) => ({ by, live, needs, subject });

const HAND_ROWS = [
  ['filter1_quality', row('filter_model', [0], 'LADDER', 'filter model')],
  ['filter2_quality', row('filter2_model', [0], 'LADDER', 'filter 2 model')],
  ['tempo', row('tempo_source', [1], 'MANUAL', 'tempo source')],
  ['filter_routing', row('filter2_in', [0], 'unpatched', 'Filter 2 input')],
  ['stomp_cleanup', row('stomp_circuit', [5], 'FACE', 'stomp circuit')],
  ['comp_ratio', row('comp_multiband', [0], 'OFF', 'OTT switch')],
  ...['comp_mb_low', 'comp_mb_mid', 'comp_mb_high'].map((id) => [id, row('comp_multiband', [1], 'ON', 'OTT switch')]),
  ['arp_rate', row('arp_rate_mode', [0], 'SYNC', 'arp clock')],
  ['arp_hz', row('arp_rate_mode', [1], 'FREE', 'arp clock')],
  ['arp_oct_mode', row('arp_octaves', [2, 3, 4], 'more than 1', 'arp octave count')],
  ['arp_steps', row('arp_mode', [...range(0, 10), 12], 'any mode but CHORD', 'arp mode')],
  ['arp_grace', row('arp_latch', [1], 'ON', 'arp latch')],
  ['arp_b_rate', row('arp_b_rate_mode', [0], 'SYNC', 'Arp B clock')],
  ['arp_b_hz', row('arp_b_rate_mode', [1], 'FREE', 'Arp B clock')],
  ['arp_b_oct_mode', row('arp_b_octaves', [2, 3, 4], 'more than 1', 'Arp B octave count')],
  ['arp_b_steps', row('arp_b_mode', [...range(0, 10), 12], 'any mode but CHORD', 'Arp B mode')],
  ['arp_b_grace', row('arp_b_latch', [1], 'ON', 'Arp B latch')],
  ['arp_split_key', row('arp_dual_mode', [2], 'SPLIT', 'pairing')],
  ['wah_response', row('wah_model', [1, 6, 9, 12, 13], 'MU-TRON, SVF, 15-MODE, STEINER or WASP', 'wah model')],
  ['wah_reso', row('wah_model', [...range(0, 3), ...range(5, 16)], 'any model but SYN 1-POLE', 'wah model')],
  ...[1, 2, 3, 4].flatMap((n) => [
    [`osc${n}_wave`, row(`osc${n}_model`, [0], 'VA OSC', 'oscillator model')],
    [`osc${n}_wt_wave`, row(`osc${n}_model`, [1], 'WAVETABLE OSC', 'oscillator model')],
    ...['core', 'rolloff', 'pw_depth', 'pw_mode'].map((s) => [`osc${n}_${s}`, row(`osc${n}_model`, [0], 'VA OSC', 'oscillator model')]),
  ]),
  ['modfx_stages', row('modfx_mode', [2], 'PHASER', 'modulation mode')],
  ['modfx_feedback', row('modfx_mode', [1, 2, 3], 'FLANGER, PHASER or ENSEMBLE', 'modulation mode')],
  ...['wah_sens', 'wah_attack', 'wah_release'].map((id) => [id, row('wah_mode', [1], 'ENV', 'wah mode')]),
  ['plate_velm_shim_delay', row('plate_velm_shim_sync', [0], 'FREE', 'shimmer delay sync')],
  ['tape_time', row('tape_sync', [0], 'FREE', 'delay sync')],
  ['tape_note', row('tape_sync', [1], 'SYNC', 'delay sync')],
];

// The two filter rails' rows: the thickness acts on the LADDER only, and every member of
// the response slot belongs to its one model.
const SLOT_RAILS = [['filter_', 'filter model'], ['filter2_', 'filter 2 model']];
const SLOT_ROWS = SLOT_RAILS.flatMap(([prefix, subject]) => {
  const by = `${prefix}model`;
  return [
    [`${prefix}thickness`, row(by, [0], 'LADDER', subject)],
    ...[...FILTER_VARIANT_BY_MODEL, ...FILTER_RESPONSE_BY_MODEL].map(([model, suffix, name]) => (
      [prefix + suffix, { ...row(by, [model], name, subject), bySlot: true }])),
  ];
});

const freezeRow = (r) => Object.freeze({ ...r, live: Object.freeze(r.live.slice()) });

// Id -> gate row.
export const MODEL_GATES = Object.freeze(Object.assign(
  Object.create(null),
  Object.fromEntries([...HAND_ROWS, ...SLOT_ROWS].map(([id, r]) => [id, freezeRow(r)])),
));

// Every selector some gate reads, through its rows' `and` chains.
export const MODEL_GATE_SELECTORS = new Set(Object.values(MODEL_GATES).flatMap((r) => {
  const out = [];
  for (let g = r; g; g = g.and) out.push(g.by);
  return out;
}));
