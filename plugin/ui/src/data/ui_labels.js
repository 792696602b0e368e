// UI_LABEL_TABLE: id -> the short word printed on a control. The rail's title already names
// the module, so a label names only the function ("Thresh" on the Comp rail); where two
// filter models on one rail offer the same kind of control, the label carries the model.
// A control without an entry prints its registry name. The rows are assigned in order, so
// a later row replaces an earlier one. Rows for retired parameters no rail draws are harmless.

import { lfoId, MOD_MATRIX_IDS } from './param_ids.js';

const rows = [];
// One label for several ids.
function same(ids, label) {
  for (const id of ids) rows.push([id, label]);
}
// One label per [suffix, label] pair for each prefix.
function each(prefixes, pairs) {
  for (const prefix of prefixes) for (const [suffix, label] of pairs) rows.push([prefix + suffix, label]);
}
const range = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => from + i);

// Header and voice.
same(['volume'], 'Volume');
same(['voice_pan'], 'Pan');
same(['voice_spread'], 'Spread');
same(['poly'], 'Poly');
same(['steal_policy'], 'Steal');
same(['release_poly'], 'Rel Poly');
same(['render_quality'], 'Quality');
same(['master_pitch_depth'], 'Pitch Mod');
same(['master_pitch_src'], 'Mod Src');

// Oscillators 1..4.
for (const n of range(1, 4)) {
  each([`osc${n}_`], [
    ['wave', 'Wave'], ['freq_mode', 'Mode'], ['freq_amt', 'Amt'], ['tune_mode', 'Mode'], ['tune_amt', 'Amt'],
    ['mod_mode', 'Mode'], ['mod_amt', 'Amt'], ['oct', 'Oct'], ['semi', 'Semi'], ['fine', 'Fine'], ['pw', 'PW'],
    ['pw_depth', 'PW Depth'], ['pw_mode', 'PW Mode'], ['pwm', 'LFO>PW'], ['level', `Osc ${n}`], ['fm', 'FM'],
    ['fm_in', 'FM Src'], ['sync', 'Sync'], ['core', 'Core'], ['rolloff', 'Rolloff'], ['pw_dc', `Osc ${n}`],
    ['phase_mode', 'Phase'],
  ]);
}
same(['osc_reset_us'], 'Reset');
same(['osc_reset_trim'], 'Reset Trim');
for (const n of range(1, 8)) same([`stack_tune_${n}`], String(n));

// Mixer and noise.
same(['spare_src'], 'Src');
same(['spare_level'], 'Aux');
same(['feedback_sat'], 'FB Sat');
same(['noise_type'], 'Type');
same(['noise_level'], 'Level');

// Filters.
same(['filter_model', 'filter2_model'], 'Model');
same(['filter_key_track', 'filter2_key_track'], 'Key Track');
same(['reso', 'reso2'], 'Reso');
same(['cutoff2'], 'Cutoff');
same(['drive2'], 'Drive');
same(['filter_slope', 'filter2_slope'], 'Slope');
same(['filter_env_src', 'filter2_env_src'], 'Env Src');
same(['env_to_cutoff', 'filter2_env_to_cutoff'], 'Env>Cut');
same(['filter_morph', 'filter2_morph'], 'Morph');
same(['filter_routing'], 'Split');
same(['filter_balance'], 'Balance');
same(['vel_cutoff'], 'Vel>Cut');
same(['filter_drift'], 'Filter');
same(['filter1_in', 'filter2_in'], 'In');
each(['filter_', 'filter2_'], [
  ['xpander_mode', 'Mode'], ['thickness', 'Thick'], ['drive_char', 'Drive Chr'], ['lpg_mode', 'Gate'],
  ['input', 'Input'], ['wasp_response', 'Wasp Resp'], ['wasp_variant', 'Wasp Var'], ['vowel', 'Vowel'],
  ['sk_revision', 'SK Rev'], ['sk_response', 'SK Resp'], ['cem_slope', 'Slope'],
]);

// Quality.
same(['solver', 'filter1_quality'], 'Filter 1');
same(['solver2', 'filter2_quality'], 'Filter 2');
same(['shaper_quality'], 'Shaper');
same(['stomp_quality'], 'Stomp');
same(['amp_quality'], 'Amp');

// Shapers and ring modulator.
same(['shape1_in', 'shape2_in'], 'In');
same(['shape_curve', 'shape2_curve'], 'Curve');
same(['shape_drive', 'shape2_drive'], 'Drive');
same(['shape_mix', 'shape2_mix'], 'Mix');
same(['shape2_pos'], 'Place');
each(['ring_'], [
  ['carrier', 'Carrier'], ['mode', 'Mode'], ['mix', 'Mix'], ['am_blend', 'AM'], ['imbalance', 'Imbal'],
  ['diode_vb', 'Vb'], ['diode_vl', 'Vl'], ['diode_h', 'Slope'], ['xfmr_hz', 'Xfmr'],
]);

// Envelopes (Env 1's four stage knobs print their registry names).
each(['env2_', 'env3_'], [['a', 'Attack'], ['d', 'Decay'], ['s', 'Sustain'], ['r', 'Release']]);
each(['env_', 'env2_', 'env3_'], [
  ['trigger', 'Trig'], ['personality', 'Mode'], ['punch', 'Punch'], ['hold', 'Hold'], ['loop', 'Loop'],
]);
same(['vel_env1_level', 'vel_env2_level', 'vel_env3_level', 'vel_ramp1_level', 'vel_ramp2_level'], 'Vel Lvl');
same(['vel_env1_rate', 'vel_env2_rate', 'vel_env3_rate'], 'Vel Rate');

// LFOs 1..3 (LFO 1's ids carry no number).
for (const n of range(1, 3)) {
  for (const [suffix, label] of [
    ['tune_mode', 'Mode'], ['tune_amt', 'Rate'], ['freq_mode', 'Mode'], ['freq_amt', 'Amt'], ['mod_mode', 'Mode'],
    ['mod_amt', 'Amt'], ['shape', 'Shape'], ['smooth', 'Smooth'], ['analog', `LFO ${n} Ana`],
    ['phase_mode', 'Reset'], ['phase', 'Phase'], ['spread', 'Spread'], ['key_track', 'Key'], ['drift', 'Drift'],
  ]) {
    rows.push([lfoId(n, suffix), label]);
  }
}
same(['lfo_rate'], 'Rate');
same(['lfo_to_cutoff'], 'LFO>Cut');

// Utilities.
each(['sh_'], [['input', 'Input'], ['clock', 'Clock'], ['rate', 'Rate'], ['droop', 'Droop']]);
for (const n of [1, 2]) {
  each([`ramp${n}_`], [['up', 'Up'], ['hold', 'Hold'], ['down', 'Down'], ['rest', 'Rest']]);
  each([`slew${n}_`], [['source', 'Source'], ['mode', 'Mode'], ['rise', 'Rise'], ['fall', 'Fall']]);
  each([`vca${n}_`], [
    ['src', 'Src'], ['cv', 'CV'], ['response', 'Law'], ['offset', 'Offset'], ['exp_range', 'Range'],
    ['cv_ft', 'CV Feed'],
  ]);
}
each(['comb_'], [
  ['mode', 'Mode'], ['a', 'A'], ['b', 'B'], ['atten_a', 'A Amt'], ['atten_b', 'B Amt'], ['blend', 'Blend'],
]);
each(['map_'], [['mode', 'Mode'], ['steps', 'Steps'], ['source', 'Source']]);
same(MOD_MATRIX_IDS, 'Depth');

// Outputs.
same(['outa_level', 'outb_level'], 'Volume');
same(['outa_pan', 'outb_pan'], 'Pan');
same(['outa_env', 'outb_env'], 'Env');
same(['outa_pan_src', 'outb_pan_src'], 'Src');
same(['outa_pan_depth', 'outb_pan_depth'], 'Amt');
same(['outb_in', 'vca_in'], 'In');

// Arpeggiators and sequencer.
each(['arp_', 'arp_b_'], [
  ['on', 'On'], ['rate_mode', 'Clock'], ['oct_mode', 'Order'], ['ratchet', 'Ratchet'], ['chance', 'Chance'],
  ['swing', 'Swing'], ['steps', 'Steps'], ['hz', 'Free'],
]);
each(['arp_b_'], [
  ['mode', 'Mode'], ['rate', 'Rate'], ['octaves', 'Octaves'], ['gate', 'Gate'], ['latch', 'Latch'],
  ['grace', 'Latch Grace'],
]);
same(['arp_dual_mode'], 'Pair');
same(['arp_split_key'], 'Split Key');
same(['arp_seq_mode'], 'Seq');
same(['arp_seq_length'], 'Length');

// Circuit.
each(['bend_'], [
  ['crosstalk', 'X-Talk'], ['glitch', 'Glitch'], ['cap_fail', 'Cap'], ['clock', 'Clock'], ['sing', 'Env Sing'],
  ['starve', 'Starve'], ['contact', 'Contact'], ['contact_node', 'Node'], ['pull', 'Pull'], ['bridge', 'Bridge'],
  ['feedback', 'Cable FB'],
]);
same(['pitch_rand'], 'Pitch');
same(['mpe_zone'], 'Zone');
same(['mpe_members'], 'Members');
same(['mpe_bend_range', 'pitch_bend_range'], 'Range');

// External input.
each(['ext_'], [['route', 'Route'], ['gain', 'Gain'], ['level', 'Level']]);
each(['env_follow_'], [['input', 'Fol In'], ['attack', 'Fol Atk'], ['release', 'Fol Rel'], ['optical', 'Optical']]);

// Effects.
same(['fx_out'], 'Trim');
same(
  ['stomp_on', 'amp_on', 'cab_on', 'comp_on', 'eq_on', 'fat_on', 'wah_on', 'modfx_on', 'tape_on', 'plate_on', 'ens_on'],
  'On',
);
each(['stomp_'], [
  ['circuit', 'Circuit'], ['variant', 'Variant'], ['input', 'Input'], ['drive', 'Drive'], ['tone', 'Tone / Filter'],
  ['cleanup', 'Cleanup'], ['output', 'Output'], ['mix', 'Mix'],
]);
each(['amp_'], [
  ['model', 'Model'], ['drive', 'Drive'], ['bass', 'Bass'], ['mid', 'Mid'], ['treble', 'Treble'],
  ['presence', 'Presence'], ['sag', 'Sag'], ['level', 'Level'],
]);
each(['cab_'], [
  ['ir', 'Cabinet'], ['level', 'Level'], ['size', 'Scale'], ['size_reso', 'Reso'], ['size_mod_src', 'Mod Src'],
  ['size_mod_depth', 'Mod Amt'], ['air', 'Room'], ['room_size', 'Size'], ['room_width', 'Width'],
  ['room_shape', 'Shape'], ['mic', 'Mic'], ['mic_pos', 'Position'], ['mic_dist', 'Distance'],
]);
each(['comp_'], [
  ['model', 'Model'], ['thresh', 'Thresh'], ['ratio', 'Ratio'], ['attack', 'Attack'], ['release', 'Release'],
  ['makeup', 'Makeup'], ['mix', 'Mix'], ['multiband', 'OTT'], ['mb_depth', 'Depth'], ['mb_low', 'Low'],
  ['mb_mid', 'Mid'], ['mb_high', 'High'], ['sat', 'Sat'], ['auto_makeup', 'Auto'],
]);
same(['eq_low_freq', 'eq_mid_freq', 'eq_high_freq'], 'Freq');
same(['eq_low_gain', 'eq_mid_gain', 'eq_high_gain'], 'Gain');
same(['eq_mid_q'], 'Q');
each(['fat_'], [
  ['mode', 'Mode'], ['drive', 'Drive'], ['color', 'Color'], ['shape', 'Shape'], ['density', 'Density'],
  ['transient', 'Transient'], ['body', 'Body'], ['mix', 'Mix'], ['out', 'Out'], ['auto', 'Auto'],
  ['pos', 'Fat Position'],
]);
each(['wah_'], [
  ['mode', 'Mode'], ['input', 'Input'], ['pedal', 'Pedal'], ['voice', 'Voice'], ['sweep_low', 'Low'],
  ['sweep_high', 'High'], ['sens', 'Sens'], ['attack', 'Attack'], ['release', 'Release'], ['mix', 'Mix'],
  ['level', 'Level'], ['reso', 'Reso'],
]);
each(['ens_'], [['rate', 'Rate'], ['depth', 'Depth'], ['mix', 'Mix'], ['feedback', 'Fbk'], ['spread', 'Spread']]);
each(['modfx_'], [
  ['mode', 'Mode'], ['rate', 'Rate'], ['depth', 'Depth'], ['feedback', 'Fbk'], ['mix', 'Mix'], ['spread', 'Spread'],
  ['stages', 'Stages'], ['lfo_shape', 'LFO'],
]);
each(['tape_'], [
  ['time', 'Time'], ['feedback', 'Fbk'], ['mix', 'Mix'], ['speed', 'Speed'], ['drive', 'Drive'], ['wow', 'Wow'],
  ['flutter', 'Flutter'], ['mode', 'Mode'], ['sync', 'Sync'], ['note', 'Note'], ['pingpong', 'Ping-Pong'],
  ['spread', 'Spread'], ['duck', 'Duck'], ['diffusion', 'Diffusion'], ['duck_thresh', 'Thresh'],
  ['duck_attack', 'Attack'], ['duck_release', 'Release'],
]);
same(['reverb_model'], 'Model');
each(['plate_'], [
  ['decay', 'Decay'], ['size', 'Size'], ['damping', 'Damp'], ['diffusion', 'Diffuse'], ['mix', 'Mix'],
  ['width', 'Width'],
]);

// The reverb console.
each(['plate_velm_'], [
  ['mode', 'Algorithm'], ['predelay', 'Pre-Dly'], ['predelay_sync', 'Sync'], ['predelay_note', 'Note'],
  ['tone', 'Tone'], ['early_late', 'Early/Late'], ['early_bypass', 'Early Byp'], ['bass_decay', 'Bass'],
  ['treble_decay', 'Treble'], ['crossover', 'Xover'], ['low_cut', 'Low Cut'], ['high_cut', 'Hi Cut'],
  ['mod_depth', 'Depth'], ['mod_rate', 'Rate'], ['randomness', 'Random'], ['shimmer', 'Shimmer'],
  ['shim_pitch', 'Pitch'], ['shim_pitch2', 'Pitch 2'], ['shim_tone', 'Shim Tone'], ['shim_delay', 'Shim Dly'],
  ['shim_sync', 'Shim Sync'], ['shim_note', 'Shim Note'], ['shim_jitter', 'Jitter'], ['shim_scale', 'Scale'],
  ['freeze', 'Freeze'], ['drive', 'Drive'], ['wet_gain', 'Wet'], ['clarity', 'Clarity'],
  ['clarity_mode', 'Clar Mode'], ['duck', 'Duck'], ['duck_thresh', 'Thresh'], ['duck_attack', 'Attack'],
  ['duck_release', 'Release'], ['duck_spectral', 'Spectral'], ['duck_freq', 'Duck Freq'], ['duck_tail', 'Tail Only'],
  ['output', 'Output'], ['shape', 'Shape'],
]);

const table = Object.create(null);
for (const [id, label] of rows) table[id] = label; // a later row replaces an earlier one
export const UI_LABEL_TABLE = Object.freeze(table);
