// The patch summary the browser shows beside a patch: what it is built from, in words, read
// from the stored patch over the registry's defaults (choice labels as the registry names
// them). Rows: Voice, Oscillators, Filter, Effects, Modulation, and only when they say
// something, Plays itself and Tuning.

import { isFiniteNumber, isPlainObject } from '../util/plain.js';
import { defsById, MOD_SOURCES } from '../registry/page_state.js';
import { modDepthId } from '../data/param_ids.js';
import { presetMigrate } from './migrations.js';
import { isRouteSlot, routesOf } from './patch_model.js';
import { autoTagValueReader, choiceLabel, isAtLabel } from './value_reader.js';

const JOIN = ' · ';
const CHAIN_ARROW = ' → ';

// The effect slots in table order: on-parameter, position parameter, and the slot's words
// (a function of the reader for the slots that name their model).
const EFFECT_SLOTS = [
  ['wah_on', 'wah_pos', () => 'Wah'],
  ['stomp_on', 'stomp_pos', (v) => `Stomp ${choiceLabel('stomp_circuit', v('stomp_circuit'))}`],
  ['amp_on', 'amp_pos', (v) => `Amp ${choiceLabel('amp_model', v('amp_model'))}`],
  ['cab_on', 'cab_pos', (v) => `Cab ${choiceLabel('cab_ir', v('cab_ir'))}`],
  ['eq_on', 'eq_pos', () => 'EQ'],
  ['comp_on', 'comp_pos', () => 'Comp'],
  ['fat_on', 'fat_pos', () => 'Fat'],
  ['modfx_on', 'modfx_pos', (v) => choiceLabel('modfx_mode', v('modfx_mode'))],
  ['tape_on', 'tape_pos', () => 'Delay'],
  ['plate_on', 'plate_pos', () => 'Calderine'],
];

// The performance sources the Modulation row names when a cable leaves them, in this order.
const PLAYED_SOURCES = ['Mod Wheel', 'Aftertouch', 'Velocity', 'Pitch Bend'];

function voiceWords(v) {
  const mode = choiceLabel('voice_mode', v('voice_mode'));
  const words = [mode === 'POLY' ? `POLY ${Math.round(v('poly'))}` : mode];
  if (v('stack') >= 2) words.push(`stack ${Math.round(v('stack'))}`);
  if (v('divide') > 0.5) words.push('Jupiter Divide');
  if (!isAtLabel('glide_mode', v('glide_mode'), 'OFF') && v('glide_time') > 0) words.push('glide');
  return words.join(JOIN);
}

function oscillatorWords(v) {
  const words = [];
  for (let n = 1; n <= 4; n += 1) {
    if (!(v(`osc${n}_level`) > 0)) continue;
    const wave = isAtLabel(`osc${n}_model`, v(`osc${n}_model`), 'WAVETABLE')
      ? `WT ${choiceLabel(`osc${n}_wt_wave`, v(`osc${n}_wt_wave`))}`
      : choiceLabel(`osc${n}_wave`, v(`osc${n}_wave`));
    words.push(`${n} ${wave}`);
  }
  if (v('noise_level') > 0) words.push('noise');
  return words.length > 0 ? words.join(JOIN) : 'none audible';
}

function filterWords(v) {
  const m1 = choiceLabel('filter_model', v('filter_model'));
  const routing = choiceLabel('filter_routing', v('filter_routing'));
  const input = choiceLabel('filter2_in', v('filter2_in'));
  if (routing === 'SINGLE' && input === 'NORM') return m1;
  const m2 = choiceLabel('filter2_model', v('filter2_model'));
  if (routing === 'SERIES') return `${m1} then ${m2}`;
  if (routing === 'PARALLEL') return `${m1} beside ${m2}`;
  if (routing === 'SPLIT') return `${m1} and ${m2}, split`;
  return `${m1}; filter 2 ${m2} on ${input}`;
}

function effectWords(v) {
  if (!(v('fx_on') > 0.5)) return 'FX off';
  const engaged = EFFECT_SLOTS
    .map(([on, pos, words], order) => ({
      on: v(on) > 0.5, pos: v(pos), order, words,
    }))
    .filter((s) => s.on)
    .sort((a, b) => a.pos - b.pos || a.order - b.order);
  return engaged.length > 0 ? engaged.map((s) => s.words(v)).join(CHAIN_ARROW) : 'none';
}

function routeSourceName(r) {
  if (typeof r.sourceName === 'string') return r.sourceName;
  return Number.isInteger(r.source) ? MOD_SOURCES[r.source] : undefined;
}

function modulationWords(entry, v) {
  const cables = routesOf(entry).filter((r) => {
    if (!isPlainObject(r) || !isRouteSlot(r.slot)) return false;
    const depth = isFiniteNumber(r.depth) ? r.depth : v(modDepthId(r.slot));
    return depth !== 0;
  });
  const text = `${cables.length} ${cables.length === 1 ? 'cable' : 'cables'}`;
  const names = new Set(cables.map(routeSourceName));
  const played = PLAYED_SOURCES.filter((name) => names.has(name));
  return played.length > 0 ? `${text}${JOIN}${played.join(', ')}` : text;
}

function playerWords(v) {
  const words = [];
  if (v('arp_on') > 0.5 || v('arp_b_on') > 0.5) words.push('Arp');
  if (!isAtLabel('arp_seq_mode', v('arp_seq_mode'), 'OFF')) words.push(`Seq ${choiceLabel('arp_seq_mode', v('arp_seq_mode'))}`);
  return words.join(JOIN);
}

// [{key, label, value}] for a stored patch; empty without a registry or for a patch the
// format chain refuses.
export function presetDetails(entry) {
  if (defsById.size === 0) return [];
  const migrated = presetMigrate(entry);
  if (!migrated) return [];
  const v = autoTagValueReader(migrated);
  const rows = [
    { key: 'voice', label: 'Voice', value: voiceWords(v) },
    { key: 'oscillators', label: 'Oscillators', value: oscillatorWords(v) },
    { key: 'filter', label: 'Filter', value: filterWords(v) },
    { key: 'effects', label: 'Effects', value: effectWords(v) },
    { key: 'modulation', label: 'Modulation', value: modulationWords(migrated, v) },
  ];
  const players = playerWords(v);
  if (players !== '') rows.push({ key: 'players', label: 'Plays itself', value: players });
  if (!isAtLabel('tuning_scale', v('tuning_scale'), '12-TET')) {
    rows.push({ key: 'tuning', label: 'Tuning', value: choiceLabel('tuning_scale', v('tuning_scale')) });
  }
  return rows;
}
