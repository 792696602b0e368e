// The help sentences of the controls: UI_GLOSS_TABLE maps id -> one to three plain-language
// sentences, shown in the control's tooltip under its label. Each says, in the panel's own
// words, what the control does, its range in the unit its knob prints, what it interacts
// with and when it is not read. A control without a sentence still shows its registry name.
//
// GLOSS_KEY_IDS and GLOSS_KEY_PREFIXES are the glossary's shape: the ids that get a
// sentence (`glossKeys` resolves the prefixes against the registry). The sentences are
// assigned as a main table (the quoted ones here, the written ones in gloss_voice.js,
// gloss_play.js and gloss_fx.js) and then the entries that replace it for single controls.

import { lfoId } from './param_ids.js';
import { FX_SLOT_POSITION_IDS } from './fx_slot_positions.js';
import { GROUPS } from './rails.js';
import { FX_GLOSS } from './gloss_fx.js';
import { PLAY_GLOSS } from './gloss_play.js';
import { OSC_LATER_GLOSS, VOICE_GLOSS } from './gloss_voice.js';
import { WAH_RESO_GLOSS } from './wah_reso_gloss.js';

const ids = [];
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);
function each(prefixes, suffixes) {
  for (const prefix of prefixes) for (const suffix of suffixes) ids.push(prefix + suffix);
}
const OSC = range(1, 4).map((n) => `osc${n}_`);
const FILTERS = ['filter_', 'filter2_'];
const lfos = (ns, suffixes) => {
  for (const n of ns) for (const suffix of suffixes) ids.push(lfoId(n, suffix));
};

lfos([1, 2, 3], ['tune_mode', 'tune_amt']);
each(OSC, ['tune_mode', 'tune_amt']);
ids.push('tuning_octaves', 'tuning_semis', 'tuning_cents');
each(FILTERS, ['key_track']);
each(['arp_'], [
  'on', 'swing', 'ratchet', 'chance', 'oct_mode', 'steps', 'rate_mode', 'hz', 'mode', 'rate', 'octaves', 'gate',
  'latch', 'grace', 'dual_mode', 'split_key',
]);
each(['arp_b_'], [
  'on', 'mode', 'rate_mode', 'rate', 'hz', 'octaves', 'oct_mode', 'gate', 'swing', 'ratchet', 'chance', 'steps',
  'latch', 'grace',
]);
ids.push(
  'arp_seq_mode', 'arp_seq_length', 'slop', 'divide', 'repedal', 'release_poly', 'note_priority', 'steal_policy',
  'glide_law', 'osc_curve', 'osc_jitter', 'osc_grit', 'osc_sag', 'osc_reset_trim', 'osc_reset_us',
);
each(['bend_'], [
  'crosstalk', 'glitch', 'cap_fail', 'clock', 'sing', 'starve', 'contact', 'contact_node', 'pull', 'bridge', 'feedback',
]);
each(['character_'], ['air', 'warmth', 'analog', 'width']);
ids.push('vca1_response', 'vca2_response', 'vca1_cv_ft', 'vca2_cv_ft');
each(['ring_'], ['diode_vb', 'diode_vl', 'diode_h', 'xfmr_hz', 'imbalance', 'am_blend', 'mix', 'mode', 'carrier']);
each(['sh_'], ['droop', 'input', 'clock', 'rate']);
each(['ramp1_', 'ramp2_'], ['rest', 'up', 'hold', 'down']);
each(['env_follow_'], ['optical', 'input', 'attack', 'release']);
ids.push('solver', 'solver2', 'filter1_quality', 'filter2_quality', 'shaper_quality', 'stomp_quality', 'amp_quality');
each(FILTERS, ['morph']);
ids.push('spare_src', 'spare_level', 'feedback', 'feedback_sat', 'shape2_pos', 'comp_mb_depth');
each(['cab_'], ['size', 'air', 'room_size', 'room_width', 'room_shape', 'mic', 'mic_pos', 'mic_dist']);
ids.push('render_quality');
each(OSC, ['pw_dc']);
// The reverb console's own controls (its rail's "plate_velm_" ids).
const reverbRail = GROUPS.find((rail) => rail.key === 'plate');
for (const id of [...reverbRail.ids, ...reverbRail.toggles]) if (id.startsWith('plate_velm_')) ids.push(id);
each(OSC, [
  'wave', 'oct', 'semi', 'fine', 'pw', 'level', 'freq_mode', 'freq_amt', 'mod_mode', 'mod_amt',
]);
ids.push('osc1_sync', 'osc2_sync', 'osc3_sync');
each(OSC, [
  'fm', 'pwm', 'pw_depth', 'pw_mode', 'phase_mode', 'core', 'rolloff', 'model', 'wt_wave', 'fm_in',
]);
ids.push('noise_type', 'noise_level', 'cutoff', 'reso', 'drive', 'cutoff2', 'reso2', 'drive2');
each(FILTERS, ['model', 'slope', 'input']);
ids.push('filter_routing', 'filter_balance', 'env_to_cutoff', 'filter2_env_to_cutoff');
each(FILTERS, ['env_src']);
ids.push('vel_cutoff', 'filter_drift');
each(FILTERS, [
  'xpander_mode', 'thickness', 'drive_char', 'lpg_mode', 'wasp_response', 'wasp_variant', 'vowel', 'sk_revision',
  'sk_response', 'cem_slope',
]);
ids.push('filter1_in', 'filter2_in');
each(['env_', 'env2_', 'env3_'], ['a', 'd', 's', 'r', 'personality', 'punch', 'loop', 'hold', 'trigger']);
ids.push(
  'vel_env1_level', 'vel_env2_level', 'vel_env3_level', 'vel_env1_rate', 'vel_env2_rate', 'vel_env3_rate',
  'vel_ramp1_level', 'vel_ramp2_level',
);
each(['slew1_', 'slew2_'], ['source', 'mode', 'rise', 'fall']);
each(['vca1_', 'vca2_'], ['src', 'cv', 'offset', 'exp_range']);
ids.push('vca_in');
lfos([1, 2], [
  'rate', 'freq_mode', 'freq_amt', 'mod_mode', 'mod_amt', 'to_cutoff', 'shape', 'smooth',
]);
lfos([1, 2, 3], ['analog']);
lfos([1, 2], ['phase_mode', 'phase', 'spread', 'drift', 'key_track']);
each(['macro'], ['1', '2', '3', '4']);
ids.push('map_mode', 'map_steps', 'map_source', 'master_pitch_depth', 'master_pitch_src');
each(['comp_'], [
  'on', 'model', 'thresh', 'ratio', 'attack', 'release', 'makeup', 'mix', 'auto_makeup', 'sat', 'multiband',
  'mb_low', 'mb_mid', 'mb_high',
]);
each(['cab_'], ['on', 'ir', 'level', 'size_reso', 'size_mod_src', 'size_mod_depth']);
each(['plate_'], ['on', 'decay', 'size', 'damping', 'diffusion', 'mix', 'width']);
// The chain positions ("fat_pos" is a fat id as well).
ids.push('reverb_model', 'fx_out', 'fx_on', ...FX_SLOT_POSITION_IDS);
ids.push(
  'volume', 'poly', 'voice_mode', 'voice_pan', 'voice_spread', 'stack',
  ...range(1, 8).map((n) => `stack_tune_${n}`),
  'glide_mode', 'glide_time', 'pitch_rand', 'shape_curve', 'shape_drive', 'shape_mix', 'shape1_in', 'shape2_curve',
  'shape2_drive', 'shape2_mix', 'shape2_in',
);
each(['comb_'], ['mode', 'a', 'b', 'atten_a', 'atten_b', 'blend']);
ids.push(
  'ext_route', 'ext_gain', 'ext_level', 'tempo', 'tempo_source', 'pitch_bend_range', 'mpe_zone', 'mpe_members',
  'mpe_bend_range', 'tuning_scale', 'analog_larger',
);
each(['outa_'], ['level', 'pan', 'env', 'pan_src', 'pan_depth']);
each(['outb_'], ['in', 'level', 'pan', 'env', 'pan_src', 'pan_depth']);
ids.push('engine_quality');
// Drawn on the rails though the key list above leaves them out: LFO 3's own controls (LFO 1
// and 2 have theirs above) and the bus selectors the effect families do not already cover.
lfos([3], ['shape', 'smooth', 'spread', 'phase', 'phase_mode', 'drift', 'key_track']);
ids.push('outa_fx_bus', 'outb_fx_bus', 'cab_fx_bus', 'comp_fx_bus', 'plate_fx_bus');

// Named one by one; a family that takes every registered id of its prefix is in the prefixes.
export const GLOSS_KEY_IDS = Object.freeze([...new Set(ids)]);
// Every EQ, stomp, fat, wah, amplifier, ensemble, modulation-effect and delay id.
export const GLOSS_KEY_PREFIXES = Object.freeze(['eq_', 'stomp_', 'fat_', 'wah_', 'amp_', 'ens_', 'modfx_', 'tape_']);

// The ids that get a help sentence, for a registry's ids: the named ones and every id of the
// prefixed families.
export function glossKeys(registryIds) {
  const keys = new Set(GLOSS_KEY_IDS);
  for (const id of registryIds) if (GLOSS_KEY_PREFIXES.some((p) => id.startsWith(p))) keys.add(id);
  return keys;
}

const VOWEL = 'Morphs the formant filter continuously through its five vowels';

const QUOTED = {
  glide_law:
    'Whether glide takes a fixed time whatever the interval, or a fixed number of seconds per octave, so a wide leap genuinely takes longer',
  repedal: 'Notes held when the sustain pedal is re-pressed keep sustaining',
  release_poly:
    '0 keeps a fixed voice count: releases ring until a voice is needed. Higher values protect extra release tails beyond Poly',
  tuning_cents:
    'Master fine tune for the whole instrument, for matching a record or an out-of-tune piano. -31.8 is A=432',
  wah_pos:
    'Sorts the wah against the other five mono slots: the six run in ascending order of these numbers, ties keep the shipped order, and 0 is a place in the line -- in front of the drive, where it defaults -- rather than a bypass',
  engine_quality:
    'Retired and not drawn. The two-position LIVE/STUDIO switch was replaced by the five-tier Render Quality control',
  filter_vowel: VOWEL,
  filter2_vowel: VOWEL,
  // The registry's default circuit model is 0; the sentence follows "wah_model" once a
  // registry is adopted.
  wah_reso: WAH_RESO_GLOSS[0],
};

const MAIN = Object.assign(Object.create(null), VOICE_GLOSS, PLAY_GLOSS, FX_GLOSS, QUOTED);

// Assigned after the main table, replacing its entries: the oscillators' core, rolloff and
// FM-source sentences; Osc 4's FM source keeps the quoted one.
const LATER = {
  ...OSC_LATER_GLOSS,
  osc4_fm_in:
    "What feeds this oscillator's FM port. NORM is nothing, since OSC 4 has no neighbour above it, so its FM depth scales silence until a cable lands here; OSC 1-3, NOISE and EXT all land, while the eight sources downstream of the oscillators close a loop and revert to NORM",
};

export const UI_GLOSS_TABLE = Object.freeze(Object.assign(Object.create(null), MAIN, LATER));
