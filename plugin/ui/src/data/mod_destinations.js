// The modulation destinations, one row per destination in the engine's destination order
// (0..215). Entries are only ever appended; a retired destination keeps its index, and a
// stored route into it is kept and is inert in the engine. Two destinations share the name
// "Amp Level": 10 (the voice amplifier) and 45 (the amplifier effect's output level).
//
// From the one row table below come three tables indexed alike:
//   MOD_DESTINATIONS: the names (the matrix, menus, cable readouts and tooltips use them);
//   MOD_DEST_JACKS: where the destination's jack sits and how it is drawn:
//     rail: the rail whose title row or knob carries the sockets (for a destination whose
//       socket is missing from the page, the rail whose page tab its cable falls back to);
//     anchor: the registry id of the knob the destination moves: the knob is the jack, its
//       sockets sit under it and its live ring is drawn around it;
//     family: the colour family, the rail's (below);
//     mode: how the engine's reported amount is drawn on the anchor's arc (MOD_DEST_MODES);
//     panel: the short name the jack prints on its own rail (null: the name);
//     and where they apply: retired (no sockets, no ring, no menu entry), noPlugs (no
//     sockets and every cable into it is refused; a stored route still applies), sockets
//     (route sockets under the knob when not 3);
//   MOD_DEST_SCALE: the page's copy of the engine's depth scale: k (the engine multiplies a
//     route's depth, -15..+15, by k, so depth 15 carries the destination across its range),
//     unit (the readout's unit; empty where no engine consumer reads the destination), law
//     ("oct": consumed as base x 2^amount, so k x depth counts octaves; "add": added in the
//     destination's unit), wired (false where no engine consumer reads it), and pan on the
//     pan row (the readout names the side).

import { GROUPS } from './rails.js';

export const MOD_DEST_MODES = Object.freeze(['oct', 'add', 'level']);

// A jack's colour family is its rail's. Rails drawn without a stripe still have one: the
// oscillators', the header's (the performance colour) and the retired ensemble's.
const UNSTRIPED_RAIL_FAMILY = Object.freeze({
  osc1: 'osc', osc2: 'osc', osc3: 'osc', osc4: 'osc', master: 'perf', ensemble: 'fx',
});
const RAIL_FAMILY = new Map(GROUPS.filter((g) => g.family).map((g) => [g.key, g.family]));

function railFamily(rail) {
  if (rail === null) return null;
  return RAIL_FAMILY.get(rail) || UNSTRIPED_RAIL_FAMILY[rail] || null;
}

// Flags of the last column.
const PAN = { pan: true };
const TWO_SOCKETS = { sockets: 2 };
const NO_PLUGS = { noPlugs: true };
const RETIRED = { retired: true, wired: false };

// [name, anchor, rail, ring mode, panel, k, unit, law, flags]
// Each k is the engine's own float, including Tape Feedback (52) and Plate Decay (54),
// which the engine stores one float step away from their spans divided by 15.
const ROWS = [
  ['Cutoff', 'cutoff', 'filter', 'oct', 'Cutoff', 1, 'oct', 'oct'], // 0
  ['Osc 1 PW', 'osc1_pw', 'osc1', 'add', 'PW', 0.06, '%', 'add'], // 1
  ['Osc 2 PW', 'osc2_pw', 'osc2', 'add', 'PW', 0.06, '%', 'add'], // 2
  ['Osc 3 PW', 'osc3_pw', 'osc3', 'add', 'PW', 0.06, '%', 'add'], // 3
  ['Osc 4 PW', 'osc4_pw', 'osc4', 'add', 'PW', 0.06, '%', 'add'], // 4
  ['Osc 1 FM', 'osc1_fm', 'osc1', 'add', 'FM', 0.6666667, 'FM', 'add'], // 5
  ['Osc 2 FM', 'osc2_fm', 'osc2', 'add', 'FM', 0.6666667, 'FM', 'add'], // 6
  ['Osc 3 FM', 'osc3_fm', 'osc3', 'add', 'FM', 0.6666667, 'FM', 'add'], // 7
  ['Pan', 'voice_pan', 'master', 'add', null, 0.13333334, '%', 'add', PAN], // 8
  ['Cutoff 2', 'cutoff2', 'filter2', 'oct', 'Cutoff', 1, 'oct', 'oct'], // 9
  ['Amp Level', 'outa_level', 'outa', 'level', 'Amp', 0.06666667, '%', 'add', TWO_SOCKETS], // 10
  ['Osc 1 Pitch', 'osc1_tune_amt', 'osc1', 'add', 'Detune', 1.6, 'st', 'add'], // 11
  ['Osc 2 Pitch', 'osc2_tune_amt', 'osc2', 'add', 'Detune', 1.6, 'st', 'add'], // 12
  ['Osc 3 Pitch', 'osc3_tune_amt', 'osc3', 'add', 'Detune', 1.6, 'st', 'add'], // 13
  ['Osc 4 Pitch', 'osc4_tune_amt', 'osc4', 'add', 'Detune', 1.6, 'st', 'add'], // 14
  ['Resonance', 'reso', 'filter', 'add', 'Reso', 0.28, 'RESO', 'add'], // 15
  ['Resonance 2', 'reso2', 'filter2', 'add', 'Reso', 0.28, 'RESO', 'add'], // 16
  ['Filter Drive', 'drive', 'filter', 'oct', 'Drive', 0.6643856, 'oct', 'oct'], // 17
  ['Filter 2 Drive', 'drive2', 'filter2', 'oct', 'Drive', 0.6643856, 'oct', 'oct'], // 18
  ['Filter Morph', 'filter_morph', 'filter', 'add', 'Morph', 0.06666667, '%', 'add'], // 19
  ['Filter 2 Morph', 'filter2_morph', 'filter2', 'add', 'Morph', 0.06666667, '%', 'add'], // 20
  ['Filter Balance', 'filter_balance', 'filter2', 'add', 'Balance', 0.06666667, '%', 'add'], // 21
  ['Shape 1 Drive', 'shape_drive', 'shape', 'oct', 'Drive', 0.44292375, 'oct', 'oct'], // 22
  ['Shape 1 Mix', 'shape_mix', 'shape', 'add', 'Mix', 0.06666667, '%', 'add'], // 23
  ['Shape 2 Drive', 'shape2_drive', 'shape2', 'oct', 'Drive', 0.44292375, 'oct', 'oct'], // 24
  ['Shape 2 Mix', 'shape2_mix', 'shape2', 'add', 'Mix', 0.06666667, '%', 'add'], // 25
  ['Osc 1 Level', 'osc1_level', 'mix', 'add', 'Level', 0.06666667, '%', 'add'], // 26
  ['Osc 2 Level', 'osc2_level', 'mix', 'add', 'Level', 0.06666667, '%', 'add'], // 27
  ['Osc 3 Level', 'osc3_level', 'mix', 'add', 'Level', 0.06666667, '%', 'add'], // 28
  ['Osc 4 Level', 'osc4_level', 'mix', 'add', 'Level', 0.06666667, '%', 'add'], // 29
  ['Env 1 Attack', 'env_a', 'env1', 'oct', 'Attack', 1, 'oct', 'oct'], // 30
  ['Env 1 Decay', 'env_d', 'env1', 'oct', 'Decay', 1, 'oct', 'oct'], // 31
  ['Env 1 Sustain', 'env_s', 'env1', 'add', 'Sustain', 0.06666667, '%', 'add'], // 32
  ['Env 1 Release', 'env_r', 'env1', 'oct', 'Release', 1, 'oct', 'oct'], // 33
  ['Env 2 Attack', 'env2_a', 'env2', 'oct', 'Attack', 1, 'oct', 'oct'], // 34
  ['Env 2 Decay', 'env2_d', 'env2', 'oct', 'Decay', 1, 'oct', 'oct'], // 35
  ['Env 2 Sustain', 'env2_s', 'env2', 'add', 'Sustain', 0.06666667, '%', 'add'], // 36
  ['Env 2 Release', 'env2_r', 'env2', 'oct', 'Release', 1, 'oct', 'oct'], // 37
  ['Env 3 Attack', 'env3_a', 'env3', 'oct', 'Attack', 1, 'oct', 'oct'], // 38
  ['Env 3 Decay', 'env3_d', 'env3', 'oct', 'Decay', 1, 'oct', 'oct'], // 39
  ['Env 3 Sustain', 'env3_s', 'env3', 'add', 'Sustain', 0.06666667, '%', 'add'], // 40
  ['Env 3 Release', 'env3_r', 'env3', 'oct', 'Release', 1, 'oct', 'oct'], // 41
  ['Stomp Drive', 'stomp_drive', 'stomp', 'oct', 'Drive', 0.81918085, 'oct', 'oct'], // 42
  ['Stomp Mix', 'stomp_mix', 'stomp', 'add', 'Mix', 0.06666667, '%', 'add'], // 43
  ['Amp Drive', 'amp_drive', 'amp', 'add', 'Drive', 0.06666667, '%', 'add'], // 44
  ['Amp Level', 'amp_level', 'amp', 'add', 'Level', 0.53333336, 'LEVEL', 'add'], // 45
  ['Cab Size', 'cab_size', 'cab', 'oct', 'Size', 0.26666667, 'oct', 'oct'], // 46
  ['Comp Mix', 'comp_mix', 'comp', 'add', 'Mix', 0.06666667, '%', 'add'], // 47
  ['Ens Rate', 'ens_rate', 'ensemble', 'add', 'Rate', 0.66533333, '', 'add', RETIRED], // 48
  ['Ens Depth', 'ens_depth', 'ensemble', 'add', 'Depth', 0.06666667, '', 'add', RETIRED], // 49
  ['Ens Mix', 'ens_mix', 'ensemble', 'add', 'Mix', 0.06666667, '', 'add', RETIRED], // 50
  ['Tape Time', 'tape_time', 'tape', 'add', 'Time', 98.666664, 'ms', 'add'], // 51
  ['Tape Feedback', 'tape_feedback', 'tape', 'add', 'Feedback', 0.06133334, '%', 'add'], // 52
  ['Tape Mix', 'tape_mix', 'tape', 'add', 'Mix', 0.06666667, '%', 'add'], // 53
  ['Plate Decay', 'plate_decay', 'plate', 'add', 'Decay', 0.6566666, 's', 'add'], // 54
  ['Plate Size', 'plate_size', 'plate', 'add', 'Size', 0.05, 'SIZE', 'add'], // 55
  ['Plate Mix', 'plate_mix', 'plate', 'add', 'Mix', 0.06666667, '%', 'add'], // 56
  ['FX Out', 'fx_out', 'fxout', 'add', 'Out', 0.26666668, 'OUT', 'add', NO_PLUGS], // 57
  ['Wah Pedal', 'wah_pedal', 'wah', 'add', 'Pedal', 0.06666667, '%', 'add'], // 58
  ['Wah Sens', 'wah_sens', 'wah', 'add', 'Sens', 0.13333334, '%', 'add'], // 59
  ['LFO 1 Rate', 'lfo_tune_amt', 'lfo1', 'oct', 'Rate', 1.2621046, 'oct', 'oct'], // 60
  ['LFO 2 Rate', 'lfo2_tune_amt', 'lfo2', 'oct', 'Rate', 1.2621046, 'oct', 'oct'], // 61
  ['CV Amp 1 Gain', 'vca1_offset', 'vca1', 'add', 'Gain', 0.06666667, '%', 'add'], // 62
  ['CV Amp 2 Gain', 'vca2_offset', 'vca2', 'add', 'Gain', 0.06666667, '%', 'add'], // 63
  ['Ring Mix', 'ring_mix', 'ring', 'add', 'Mix', 0.06666667, '%', 'add'], // 64
  ['Comb Blend', 'comb_blend', 'combiner', 'add', 'Blend', 0.06666667, '%', 'add'], // 65
  ['S&H Rate', 'sh_rate', 'sh', 'oct', 'Rate', 0.8858475, 'oct', 'oct'], // 66
  ['Vowel', 'filter_vowel', 'filter', 'add', 'Vowel', 0.06666667, '%', 'add'], // 67
  ['Vowel 2', 'filter2_vowel', 'filter2', 'add', 'Vowel', 0.06666667, '%', 'add'], // 68
  ['Env>Cutoff', 'env_to_cutoff', 'filter', 'add', 'Env', 1.3333334, 'oct', 'add'], // 69
  ['Env>Cutoff 2', 'filter2_env_to_cutoff', 'filter2', 'add', 'Env', 1.3333334, 'oct', 'add'], // 70
  ['Osc 4 FM', 'osc4_fm', 'osc4', 'add', 'FM', 0.6666667, 'FM', 'add'], // 71
  ['Noise Level', 'noise_level', 'noise', 'add', 'Level', 0.06666667, '%', 'add'], // 72
  ['Feedback', 'feedback', 'mix', 'add', 'Fdbk', 0.06666667, '%', 'add'], // 73
  ['Ext Level', 'ext_level', 'extin', 'add', 'Level', 0.06666667, '%', 'add'], // 74
  ['Spare Level', 'spare_level', 'mix', 'add', 'Spare', 0.06666667, '%', 'add'], // 75
  ['EQ Low Freq', 'eq_low_freq', 'eq', 'oct', 'Low Hz', 0.3762571, 'oct', 'oct'], // 76
  ['EQ Low Gain', 'eq_low_gain', 'eq', 'add', 'Low dB', 2, 'dB', 'add'], // 77
  ['EQ Mid Freq', 'eq_mid_freq', 'eq', 'oct', 'Mid Hz', 0.42146188, 'oct', 'oct'], // 78
  ['EQ Mid Gain', 'eq_mid_gain', 'eq', 'add', 'Mid dB', 2, 'dB', 'add'], // 79
  ['EQ Mid Q', 'eq_mid_q', 'eq', 'add', 'Mid Q', 0.24666667, 'Q', 'add'], // 80
  ['EQ High Freq', 'eq_high_freq', 'eq', 'oct', 'Hi Hz', 0.26666668, 'oct', 'oct'], // 81
  ['EQ High Gain', 'eq_high_gain', 'eq', 'add', 'Hi dB', 2, 'dB', 'add'], // 82
  ['Stomp Input', 'stomp_input', 'stomp', 'add', 'In', 8, 'dB', 'add'], // 83
  ['Stomp Tone', 'stomp_tone', 'stomp', 'add', 'Tone', 0.06666667, '%', 'add'], // 84
  ['Stomp Cleanup', 'stomp_cleanup', 'stomp', 'add', 'Clean', 0.06666667, '%', 'add'], // 85
  ['Stomp Output', 'stomp_output', 'stomp', 'add', 'Out', 2.4, 'dB', 'add'], // 86
  ['Amp Input', 'amp_input', 'amp', 'add', 'In', 4, 'dB', 'add'], // 87
  ['Amp Bass', 'amp_bass', 'amp', 'add', 'Bass', 0.06666667, '%', 'add'], // 88
  ['Amp Mid', 'amp_mid', 'amp', 'add', 'Mid', 0.06666667, '%', 'add'], // 89
  ['Amp Treble', 'amp_treble', 'amp', 'add', 'Treb', 0.06666667, '%', 'add'], // 90
  ['Amp Sag', 'amp_sag', 'amp', 'add', 'Sag', 0.06666667, '%', 'add'], // 91
  ['Cab Level', 'cab_level', 'cab', 'add', 'Level', 0.26666668, 'LEVEL', 'add'], // 92
  ['Cab Reso', 'cab_size_reso', 'cab', 'add', 'Reso', 0.06666667, '%', 'add'], // 93
  ['Cab Room', 'cab_air', 'cab', 'add', 'Room', 0.13333334, '%', 'add'], // 94
  ['Cab Mic Dist', 'cab_mic_dist', 'cab', 'add', 'Dist', 0.06666667, '%', 'add'], // 95
  ['Comp Threshold', 'comp_thresh', 'comp', 'add', 'Thresh', 4, 'dB', 'add'], // 96
  ['Comp Ratio', 'comp_ratio', 'comp', 'add', 'Ratio', 1.2666667, ':1', 'add'], // 97
  ['Comp Attack', 'comp_attack', 'comp', 'oct', 'Atk', 0.7310523, 'oct', 'oct'], // 98
  ['Comp Release', 'comp_release', 'comp', 'oct', 'Rel', 0.57625705, 'oct', 'oct'], // 99
  ['Comp Makeup', 'comp_makeup', 'comp', 'add', 'Makeup', 2.4, 'dB', 'add'], // 100
  ['Comp Depth', 'comp_mb_depth', 'comp', 'add', 'Depth', 0.06666667, '%', 'add'], // 101
  ['Comp Low', 'comp_mb_low', 'comp', 'add', 'Low', 3.2, 'dB', 'add'], // 102
  ['Comp Mid', 'comp_mb_mid', 'comp', 'add', 'Mid', 3.2, 'dB', 'add'], // 103
  ['Comp High', 'comp_mb_high', 'comp', 'add', 'High', 3.2, 'dB', 'add'], // 104
  ['ModFX Rate', 'modfx_rate', 'modfx', 'oct', 'Rate', 0.59771895, 'oct', 'oct'], // 105
  ['ModFX Depth', 'modfx_depth', 'modfx', 'add', 'Depth', 0.06666667, '%', 'add'], // 106
  ['ModFX Feedback', 'modfx_feedback', 'modfx', 'add', 'Fdbk', 0.13333334, '%', 'add'], // 107
  ['ModFX Mix', 'modfx_mix', 'modfx', 'add', 'Mix', 0.06666667, '%', 'add'], // 108
  ['ModFX Spread', 'modfx_spread', 'modfx', 'add', 'Sprd', 0.06666667, '%', 'add'], // 109
  ['Ens Feedback', 'ens_feedback', 'ensemble', 'add', 'Fdbk', 0.06666667, '', 'add', RETIRED], // 110
  ['Ens Spread', 'ens_spread', 'ensemble', 'add', 'Sprd', 0.06666667, '', 'add', RETIRED], // 111
  ['Tape Speed', 'tape_speed', 'tape', 'oct', 'Speed', 0.13333334, 'oct', 'oct'], // 112
  ['Tape Drive', 'tape_drive', 'tape', 'oct', 'Drive', 0.30566415, 'oct', 'oct'], // 113
  ['Tape Wow', 'tape_wow', 'tape', 'add', 'Wow', 0.06666667, '%', 'add'], // 114
  ['Tape Flutter', 'tape_flutter', 'tape', 'add', 'Flut', 0.06666667, '%', 'add'], // 115
  ['Tape Ping-Pong', 'tape_pingpong', 'tape', 'add', 'P-P', 0.06666667, '%', 'add'], // 116
  ['Tape Spread', 'tape_spread', 'tape', 'add', 'Sprd', 0.06666667, '%', 'add'], // 117
  ['Plate Damping', 'plate_damping', 'plate', 'add', 'Damp', 0.06666667, '%', 'add'], // 118
  ['Plate Diffusion', 'plate_diffusion', 'plate', 'add', 'Diff', 0.06666667, '%', 'add'], // 119
  ['Plate Width', 'plate_width', 'plate', 'add', 'Width', 0.06666667, '%', 'add'], // 120
  ['Wah Voice', 'wah_voice', 'wah', 'oct', 'Voice', 0.1456283, '', 'oct', RETIRED], // 121
  ['Wah Attack', 'wah_attack', 'wah', 'oct', 'Atk', 0.79771895, 'oct', 'oct'], // 122
  ['Wah Release', 'wah_release', 'wah', 'oct', 'Rel', 0.57625705, 'oct', 'oct'], // 123
  ['Wah Mix', 'wah_mix', 'wah', 'add', 'Mix', 0.06666667, '%', 'add'], // 124
  ['Wah Level', 'wah_level', 'wah', 'add', 'Level', 3.2, 'dB', 'add'], // 125
  ['Velm Pre-Delay', 'plate_velm_predelay', 'plate', 'add', 'Pre', 16.666666, 'ms', 'add'], // 126
  ['Velm Shimmer', 'plate_velm_shimmer', 'plate', 'add', 'Shim', 0.06666667, '%', 'add'], // 127
  ['Velm Drive', 'plate_velm_drive', 'plate', 'add', 'Drive', 1.6, 'dB', 'add'], // 128
  ['Velm Tone', 'plate_velm_tone', 'plate', 'add', 'Tone', 0.13333334, '%', 'add'], // 129
  ['Velm Early/Late', 'plate_velm_early_late', 'plate', 'add', 'E/L', 0.06666667, '%', 'add'], // 130
  ['Velm Bass Decay', 'plate_velm_bass_decay', 'plate', 'oct', 'Bass', 0.2, 'oct', 'oct'], // 131
  ['Velm Crossover', 'plate_velm_crossover', 'plate', 'oct', 'Xover', 0.35479522, 'oct', 'oct'], // 132
  ['Velm Treble Decay', 'plate_velm_treble_decay', 'plate', 'oct', 'Treb', 0.2, 'oct', 'oct'], // 133
  ['Velm Low Cut', 'plate_velm_low_cut', 'plate', 'oct', 'LoCut', 0.3762571, 'oct', 'oct'], // 134
  ['Velm High Cut', 'plate_velm_high_cut', 'plate', 'oct', 'HiCut', 0.28812853, 'oct', 'oct'], // 135
  ['Velm Shimmer Pitch', 'plate_velm_shim_pitch', 'plate', 'add', 'Pitch', 0.73333335, 'st', 'add'], // 136
  ['Velm Shimmer Pitch 2', 'plate_velm_shim_pitch2', 'plate', 'add', 'Pitch2', 1.6, 'st', 'add'], // 137
  ['Velm Shimmer Tone', 'plate_velm_shim_tone', 'plate', 'oct', 'Tone', 0.2389975, 'oct', 'oct'], // 138
  ['Velm Shimmer Jitter', 'plate_velm_shim_jitter', 'plate', 'add', 'Jitter', 0.06666667, '%', 'add'], // 139
  ['Velm Shimmer Delay', 'plate_velm_shim_delay', 'plate', 'add', 'Delay', 33.333332, 'ms', 'add'], // 140
  ['Velm Mod Depth', 'plate_velm_mod_depth', 'plate', 'add', 'Depth', 0.06666667, '%', 'add'], // 141
  ['Velm Mod Rate', 'plate_velm_mod_rate', 'plate', 'oct', 'Rate', 0.39379272, 'oct', 'oct'], // 142
  ['Velm Randomness', 'plate_velm_randomness', 'plate', 'add', 'Rand', 0.06666667, '%', 'add'], // 143
  ['Velm Clarity', 'plate_velm_clarity', 'plate', 'add', 'Clarity', 0.06666667, '%', 'add'], // 144
  ['Velm Ducking', 'plate_velm_duck', 'plate', 'add', 'Duck', 1.6, 'dB', 'add'], // 145
  ['Velm Duck Threshold', 'plate_velm_duck_thresh', 'plate', 'add', 'Thresh', 4, 'dB', 'add'], // 146
  ['Velm Duck Attack', 'plate_velm_duck_attack', 'plate', 'oct', 'Atk', 0.59771895, 'oct', 'oct'], // 147
  ['Velm Duck Release', 'plate_velm_duck_release', 'plate', 'oct', 'Rel', 0.35479522, 'oct', 'oct'], // 148
  ['Velm Duck Spectral', 'plate_velm_duck_spectral', 'plate', 'add', 'Spect', 0.06666667, '%', 'add'], // 149
  ['Velm Duck Frequency', 'plate_velm_duck_freq', 'plate', 'oct', 'Freq', 0.30566415, 'oct', 'oct'], // 150
  ['Velm Wet Gain', 'plate_velm_wet_gain', 'plate', 'add', 'Wet', 1.6, 'dB', 'add'], // 151
  ['Velm Output', 'plate_velm_output', 'plate', 'add', 'Out', 2.4, 'dB', 'add'], // 152
  ['Env 1 Punch', 'env_punch', 'env1', 'add', 'Punch', 0.13333334, '%', 'add'], // 153
  ['Env 1 Hold', 'env_hold', 'env1', 'add', 'Hold', 0.53333336, 's', 'add'], // 154
  ['Env 2 Punch', 'env2_punch', 'env2', 'add', 'Punch', 0.13333334, '%', 'add'], // 155
  ['Env 2 Hold', 'env2_hold', 'env2', 'add', 'Hold', 0.53333336, 's', 'add'], // 156
  ['Env 3 Punch', 'env3_punch', 'env3', 'add', 'Punch', 0.13333334, '%', 'add'], // 157
  ['Env 3 Hold', 'env3_hold', 'env3', 'add', 'Hold', 0.53333336, 's', 'add'], // 158
  ['Osc 1 PWM Depth', 'osc1_pwm', 'osc1', 'add', 'PWM', 0.13333334, '%', 'add'], // 159
  ['Osc 1 PW Amount', 'osc1_pw_depth', 'osc1', 'add', 'PW Amt', 0.06666667, '%', 'add'], // 160
  ['Osc 2 PWM Depth', 'osc2_pwm', 'osc2', 'add', 'PWM', 0.13333334, '%', 'add'], // 161
  ['Osc 2 PW Amount', 'osc2_pw_depth', 'osc2', 'add', 'PW Amt', 0.06666667, '%', 'add'], // 162
  ['Osc 3 PWM Depth', 'osc3_pwm', 'osc3', 'add', 'PWM', 0.13333334, '%', 'add'], // 163
  ['Osc 3 PW Amount', 'osc3_pw_depth', 'osc3', 'add', 'PW Amt', 0.06666667, '%', 'add'], // 164
  ['Osc 4 PWM Depth', 'osc4_pwm', 'osc4', 'add', 'PWM', 0.13333334, '%', 'add'], // 165
  ['Osc 4 PW Amount', 'osc4_pw_depth', 'osc4', 'add', 'PW Amt', 0.06666667, '%', 'add'], // 166
  ['LFO 1 Smooth', 'lfo_smooth', 'lfo1', 'add', 'Smooth', 0.06666667, '%', 'add'], // 167
  ['LFO 1 Analog', 'lfo_analog', 'lfo1', 'add', 'Analog', 0.06666667, '%', 'add'], // 168
  ['LFO 1 Spread', 'lfo_spread', 'lfo1', 'add', 'Spread', 0.06666667, '%', 'add'], // 169
  ['LFO 2 Smooth', 'lfo2_smooth', 'lfo2', 'add', 'Smooth', 0.06666667, '%', 'add'], // 170
  ['LFO 2 Analog', 'lfo2_analog', 'lfo2', 'add', 'Analog', 0.06666667, '%', 'add'], // 171
  ['LFO 2 Spread', 'lfo2_spread', 'lfo2', 'add', 'Spread', 0.06666667, '%', 'add'], // 172
  ['Ramp 1 Up', 'ramp1_up', 'ramp1', 'oct', 'Up', 0.8858475, 'oct', 'oct'], // 173
  ['Ramp 1 Hold', 'ramp1_hold', 'ramp1', 'add', 'Hold', 1.3333334, 's', 'add'], // 174
  ['Ramp 1 Down', 'ramp1_down', 'ramp1', 'oct', 'Down', 0.84685, 'oct', 'oct'], // 175
  ['Ramp 1 Rest', 'ramp1_rest', 'ramp1', 'oct', 'Rest', 1, 'oct', 'oct'], // 176
  ['Ramp 2 Up', null, null, null, null, 0.8858475, '', 'oct', RETIRED], // 177
  ['Ramp 2 Hold', null, null, null, null, 1.3333334, '', 'add', RETIRED], // 178
  ['Ramp 2 Down', null, null, null, null, 0.84685, '', 'oct', RETIRED], // 179
  ['Ramp 2 Rest', null, null, null, null, 1, '', 'oct', RETIRED], // 180
  ['Lag 1 Rise', 'slew1_rise', 'slew1', 'add', 'Rise', 0.13333334, 's', 'add'], // 181
  ['Lag 1 Fall', 'slew1_fall', 'slew1', 'add', 'Fall', 0.13333334, 's', 'add'], // 182
  ['Lag 2 Rise', 'slew2_rise', 'slew2', 'add', 'Rise', 0.13333334, 's', 'add'], // 183
  ['Lag 2 Fall', 'slew2_fall', 'slew2', 'add', 'Fall', 0.13333334, 's', 'add'], // 184
  ['S&H Droop', 'sh_droop', 'sh', 'add', 'Droop', 0.6666667, '/s', 'add'], // 185
  ['Ring AM Blend', 'ring_am_blend', 'ring', 'add', 'AM', 0.06666667, '%', 'add'], // 186
  ['Ring Imbalance', 'ring_imbalance', 'ring', 'add', 'Imbal', 0.06666667, '%', 'add'], // 187
  ['Ring Transformer', 'ring_xfmr_hz', 'ring', 'add', 'Xfmr', 26.666666, 'Hz', 'add'], // 188
  ['Comb A Amount', 'comb_atten_a', 'combiner', 'add', 'A Amt', 0.13333334, '%', 'add'], // 189
  ['Comb B Amount', 'comb_atten_b', 'combiner', 'add', 'B Amt', 0.13333334, '%', 'add'], // 190
  ['Tone Air', 'character_air', 'master', 'add', 'Air', 0.06666667, '%', 'add'], // 191
  ['Tone Saturation', 'character_warmth', 'master', 'add', 'Sat', 0.06666667, '%', 'add'], // 192
  ['Tone Width', 'character_width', 'tone', 'add', 'Width', 0.06666667, '%', 'add'], // 193
  ['VCA 2 Volume', 'outb_level', 'outb', 'level', 'Amp', 0.06666667, '%', 'add', TWO_SOCKETS], // 194
  ['Fat Drive', 'fat_drive', 'fat', 'add', 'Drive', 0.06666667, '%', 'add'], // 195
  ['Fat Color', 'fat_color', 'fat', 'add', 'Color', 0.13333334, '%', 'add'], // 196
  ['Fat Density', 'fat_density', 'fat', 'add', 'Dens', 0.06666667, '%', 'add'], // 197
  ['Fat Mix', 'fat_mix', 'fat', 'add', 'Mix', 0.06666667, '%', 'add'], // 198
  ['Velm Room Shape', 'plate_velm_shape', 'plate', 'add', 'Shape', 0.06666667, '%', 'add'], // 199
  ['Cab Room Shape', 'cab_room_shape', 'cab', 'add', 'Shape', 0.06666667, '%', 'add'], // 200
  ['Wah Reso', 'wah_reso', 'wah', 'add', 'Reso', 0.28, 'RESO', 'add'], // 201
  ['Wah Low', 'wah_sweep_low', 'wah', 'add', 'Low', 0.2, 'oct', 'add'], // 202
  ['Wah High', 'wah_sweep_high', 'wah', 'add', 'High', 0.26666667, 'oct', 'add'], // 203
  ['VCA 1 Pan', 'outa_pan', 'outa', 'add', 'Pan', 0.13333334, '%', 'add'], // 204
  ['VCA 2 Pan', 'outb_pan', 'outb', 'add', 'Pan', 0.13333334, '%', 'add'], // 205
  ['CV Amp 1 CV', 'vca1_cv_ft', 'vca1', 'add', 'CV', 0.06666667, '%', 'add'], // 206
  ['CV Amp 2 CV', 'vca2_cv_ft', 'vca2', 'add', 'CV', 0.06666667, '%', 'add'], // 207
  ['Pitch', 'tuning_semis', 'master', 'add', 'Pitch', 1.6, 'st', 'add'], // 208
  ['Wah Input', 'wah_input', 'wah', 'add', 'Input', 3.2, 'dB', 'add'], // 209
  ['Delay Duck', 'tape_duck', 'tape', 'add', 'Duck', 0.06666667, '%', 'add'], // 210
  ['Delay Diffusion', 'tape_diffusion', 'tape', 'add', 'Diff', 0.06666667, '%', 'add'], // 211
  ['LFO 3 Rate', 'lfo3_tune_amt', 'lfo3', 'oct', 'Rate', 1.2621046, 'oct', 'oct'], // 212
  ['LFO 3 Smooth', 'lfo3_smooth', 'lfo3', 'add', 'Smooth', 0.06666667, '%', 'add'], // 213
  ['LFO 3 Analog', 'lfo3_analog', 'lfo3', 'add', 'Analog', 0.06666667, '%', 'add'], // 214
  ['LFO 3 Spread', 'lfo3_spread', 'lfo3', 'add', 'Spread', 0.06666667, '%', 'add'], // 215
];

export const MOD_DESTINATIONS = Object.freeze(ROWS.map((row) => row[0]));

export const MOD_DEST_JACKS = Object.freeze(ROWS.map(([, anchor, rail, mode, panel, , , , flags = {}]) => {
  const jack = { rail, anchor, family: railFamily(rail), mode, panel };
  if (flags.retired) jack.retired = true;
  if (flags.noPlugs) jack.noPlugs = true;
  if (flags.sockets) jack.sockets = flags.sockets;
  return Object.freeze(jack);
}));

export const MOD_DEST_SCALE = Object.freeze(ROWS.map(([, , , , , k, unit, law, flags = {}]) => {
  const scale = { k, unit, law, wired: flags.wired !== false };
  if (flags.pan) scale.pan = true;
  return Object.freeze(scale);
}));
