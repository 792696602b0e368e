// The console's layout as data: the rail table GROUPS (which module owns which parameter, on
// which page, in what order its controls flow, which sit on the title row, which are lamps,
// which are bracketed) and the pages. The rail resolver (console/rail_resolve.js) turns an
// entry and the live registry into the rail's members; ids the registry lacks are skipped,
// and a registry id that no rail claims is drawn in the "Other" rail of the Circuit page.
//
// Fields of a rail (only key, title, page and ids are always present):
//   key, title, page ("voice", "fx", "arp", "circuit"), family (colour family of the stripe);
//   ids: draw order; head: title-row controls (also in ids); toggles: lamp switches;
//   clusters: [{label, ids}] brackets of consecutive controls;
//   claims: id prefixes whose unplaced registry ids join the rail, in registry order, minus
//     claimExcludes (ids) and claimExcludePrefixes;
//   placement: columnStart (starts a column from this many pane columns), stackUnder (drawn
//     inside that rail's panel), inline + inlineAfter (a bracket in the parent's grid after
//     that control), after [rail key, n] (moves after that rail from n columns), pinBefore,
//     grid (read across rows), colSpan, wide, strip (VCA column), fxStrip (above the effects);
//   render: a builder of its own ("chainEditor", "scope", "stepMatrix", "displaySettings",
//     "reverbConsole");
//   displays: wave (oscillator n), lfoWave (LFO n), envelope (n), curve (filter slot n),
//     arpDisplay, fxViz (+ fxVizBelow: under the grid, fxVizFoot: a second display in the
//     foot), response (id prefix of the filter slot whose model-gated controls it governs).

import { lfoId } from './param_ids.js';

// Rails are shared by every console build: frozen, lists and clusters included.
function freezeRail(rail) {
  for (const value of Object.values(rail)) {
    if (!Array.isArray(value)) continue;
    for (const item of value) {
      if (item !== null && typeof item === 'object') Object.freeze(Object.freeze(item).ids);
    }
    Object.freeze(value);
  }
  return Object.freeze(rail);
}

// Oscillator n's rail (n = 1..4). The registry has no "osc4_sync" (Osc 4 has no neighbour to
// sync to), so Osc 4's rail is one control shorter without a special case.
export function oscGroup(n) {
  const id = (suffix) => `osc${n}_${suffix}`;
  const rail = {
    key: `osc${n}`,
    title: `Osc ${n}`,
    page: 'voice',
    wave: n,
    grid: 'osc',
    ids: [
      'model', 'wave', 'wt_wave', 'core', 'sync', 'tune_mode', 'tune_amt', 'oct', 'semi', 'fine',
      'phase_mode', 'pw', 'pw_depth', 'pwm', 'fm', 'fm_in', 'rolloff', 'pw_mode',
    ].map(id),
    head: [id('wave'), id('phase_mode'), id('sync')],
    clusters: [
      { label: 'Detune', ids: [id('tune_mode'), id('tune_amt')] },
      { label: 'Tune', ids: [id('oct'), id('semi'), id('fine')] },
    ],
  };
  if (n === 3) rail.columnStart = 5;
  return freezeRail(rail);
}

// LFO n's rail (n = 1..3); ids through lfoId.
export function lfoGroup(n) {
  const id = (suffix) => lfoId(n, suffix);
  const rail = {
    key: `lfo${n}`,
    title: `LFO ${n}`,
    family: 'lfo',
    page: 'voice',
    lfoWave: n,
    ids: ['tune_mode', 'tune_amt', 'key_track', 'shape', 'smooth', 'spread', 'phase', 'phase_mode'].map(id),
    head: [id('phase_mode')],
    toggles: [id('drift')],
    clusters: [{ label: 'Rate', ids: [id('tune_mode'), id('tune_amt')] }],
  };
  if (n === 1) rail.columnStart = 6;
  return freezeRail(rail);
}

function envIds(n) {
  const p = n === 1 ? 'env' : `env${n}`;
  return [
    `${p}_a`, `${p}_d`, `${p}_s`, `${p}_r`, `${p}_trigger`, `${p}_personality`, `${p}_punch`, `${p}_hold`,
    `vel_env${n}_level`, `vel_env${n}_rate`,
  ];
}

const STACK_TUNE_IDS = Array.from({ length: 8 }, (_, i) => `stack_tune_${i + 1}`);

// The rails in flow order (the packing order within a page).
export const GROUPS = Object.freeze([
  oscGroup(1),
  oscGroup(2),
  {
    key: 'sh', title: 'S&H', page: 'voice', family: 'util',
    ids: ['sh_input', 'sh_clock', 'sh_rate', 'sh_droop'],
    claims: ['sh_'],
  },
  oscGroup(3),
  oscGroup(4),
  {
    key: 'slew1', title: 'Lag 1', page: 'voice', family: 'util',
    ids: ['slew1_source', 'slew1_mode', 'slew1_rise', 'slew1_fall'],
    head: ['slew1_source'],
    claims: ['slew1_'],
  },
  {
    key: 'slew2', title: 'Lag 2', page: 'voice', family: 'util',
    ids: ['slew2_source', 'slew2_mode', 'slew2_rise', 'slew2_fall'],
    head: ['slew2_source'],
    claims: ['slew2_'],
    stackUnder: 'slew1',
  },
  {
    key: 'fxout', title: 'FX Out', page: 'fx', family: 'fx',
    ids: ['fx_out'],
    claims: ['fx_'],
    claimExcludes: ['fx_on'],
    fxStrip: true,
    render: 'chainEditor',
  },
  {
    key: 'mix', title: 'Mix', page: 'voice', family: 'util',
    ids: ['osc1_level', 'osc2_level', 'osc3_level', 'osc4_level', 'feedback', 'feedback_sat', 'spare_src', 'spare_level'],
    columnStart: 6,
    fxViz: 'fbsat',
    fxVizBelow: true,
  },
  {
    key: 'noise', title: 'Noise', page: 'voice', family: 'osc',
    ids: ['noise_type', 'noise_level'],
    stackUnder: 'mix',
    inline: true,
    inlineAfter: 'osc4_level',
  },
  {
    key: 'ring', title: 'Ring Mod', page: 'voice', family: 'shaper',
    ids: [
      'ring_carrier', 'ring_mode', 'ring_mix', 'ring_am_blend', 'ring_imbalance',
      'ring_diode_vb', 'ring_diode_vl', 'ring_diode_h', 'ring_xfmr_hz',
    ],
    clusters: [
      { label: 'Blend', ids: ['ring_mix', 'ring_am_blend', 'ring_imbalance'] },
      { label: 'Diode', ids: ['ring_diode_vb', 'ring_diode_vl', 'ring_diode_h'] },
    ],
    claims: ['ring_'],
  },
  {
    key: 'shape', title: 'Shape', page: 'voice', family: 'shaper',
    ids: ['shape1_in', 'shape_curve', 'shape_drive', 'shape_mix'],
    head: ['shape1_in'],
  },
  {
    key: 'shape2', title: 'Shape 2', page: 'voice', family: 'shaper',
    ids: ['shape2_pos', 'shape2_in', 'shape2_curve', 'shape2_drive', 'shape2_mix'],
    head: ['shape2_pos', 'shape2_in'],
    stackUnder: 'shape',
  },
  {
    key: 'combiner', title: 'Combiner', page: 'voice', family: 'util',
    ids: ['comb_mode', 'comb_a', 'comb_b', 'comb_atten_a', 'comb_atten_b', 'comb_blend'],
    head: ['comb_mode'],
    claims: ['comb_'],
    after: ['macros', 6],
  },
  {
    key: 'filter', title: 'Filter 1', page: 'voice', family: 'vcf',
    ids: [
      'filter1_in', 'filter_model', 'drive', 'cutoff', 'filter_key_track', 'reso', 'filter_morph', 'filter_slope',
      'env_to_cutoff', 'filter_env_src', 'vel_cutoff', 'filter_thickness', 'filter_drive_char',
      'filter_xpander_mode', 'filter_sk_revision', 'filter_sk_response', 'filter_lpg_mode', 'filter_input',
      'filter_wasp_response', 'filter_wasp_variant', 'filter_vowel', 'filter_cem_slope',
    ],
    head: ['filter1_in', 'filter_model'],
    columnStart: 6,
    curve: 1,
    response: 'filter_',
  },
  {
    key: 'filter2', title: 'Filter 2', page: 'voice', family: 'vcf',
    ids: [
      'filter2_in', 'filter_balance', 'filter2_model', 'drive2', 'cutoff2', 'filter2_key_track', 'reso2',
      'filter2_morph', 'filter2_slope', 'filter2_env_to_cutoff', 'filter2_env_src', 'filter2_thickness',
      'filter2_drive_char', 'filter2_xpander_mode', 'filter2_sk_revision', 'filter2_sk_response',
      'filter2_lpg_mode', 'filter2_input', 'filter2_wasp_response', 'filter2_wasp_variant', 'filter2_vowel',
      'filter2_cem_slope',
    ],
    head: ['filter2_in', 'filter2_model'],
    toggles: ['filter_routing'],
    stackUnder: 'filter',
    curve: 2,
    response: 'filter2_',
  },
  {
    key: 'vca1', title: 'CV Amp 1', page: 'voice', family: 'util',
    ids: ['vca1_src', 'vca1_cv_ft', 'vca1_response', 'vca1_offset', 'vca1_exp_range'],
    claims: ['vca1_'],
    claimExcludes: ['vca1_cv'],
  },
  {
    key: 'vca2', title: 'CV Amp 2', page: 'voice', family: 'util',
    ids: ['vca2_src', 'vca2_cv_ft', 'vca2_response', 'vca2_offset', 'vca2_exp_range'],
    claims: ['vca2_'],
    claimExcludes: ['vca2_cv'],
  },
  {
    key: 'scope', title: 'Scope', page: 'voice', family: 'util',
    ids: [],
    pinBefore: 'mix',
    render: 'scope',
  },
  {
    key: 'env1', title: 'Env 1 · Amp', page: 'voice', family: 'env',
    ids: envIds(1),
    toggles: ['env_loop'],
    columnStart: 6,
    envelope: 1,
  },
  {
    key: 'env2', title: 'Env 2 · Filter', page: 'voice', family: 'env',
    ids: envIds(2),
    toggles: ['env2_loop'],
    envelope: 2,
  },
  {
    key: 'env3', title: 'Env 3 · Free', page: 'voice', family: 'env',
    ids: envIds(3),
    toggles: ['env3_loop'],
    envelope: 3,
  },
  {
    key: 'macros', title: 'Macros', page: 'voice', family: 'util',
    ids: ['macro1', 'macro2', 'macro3', 'macro4'],
    claims: ['macro'],
  },
  {
    key: 'outa', title: 'VCA 1', page: 'voice', family: 'util',
    ids: ['outa_level', 'outa_pan', 'outa_fx_bus', 'vca_in', 'outa_env'],
    head: ['vca_in', 'outa_env'],
    claims: ['outa_'],
    claimExcludes: ['outa_pan_src', 'outa_pan_depth'],
    strip: true,
  },
  {
    key: 'outb', title: 'VCA 2', page: 'voice', family: 'util',
    ids: ['outb_level', 'outb_pan', 'outb_fx_bus', 'outb_in', 'outb_env'],
    head: ['outb_in', 'outb_env'],
    claims: ['outb_'],
    claimExcludes: ['outb_pan_src', 'outb_pan_depth'],
    strip: true,
  },
  lfoGroup(1),
  lfoGroup(2),
  lfoGroup(3),
  {
    key: 'ramp1', title: 'Ramp 1', page: 'voice', family: 'util',
    ids: ['ramp1_up', 'ramp1_hold', 'ramp1_down', 'ramp1_rest', 'vel_ramp1_level'],
    claims: ['ramp1_'],
  },
  {
    key: 'arp', title: 'Arpeggiator', page: 'arp', family: 'util',
    ids: [
      'arp_mode', 'arp_steps', 'arp_rate_mode', 'arp_rate', 'arp_hz', 'arp_swing', 'arp_octaves', 'arp_oct_mode',
      'arp_gate', 'arp_ratchet', 'arp_chance',
    ],
    head: ['arp_mode'],
    toggles: ['arp_on', 'arp_latch'],
    clusters: [
      { label: 'Clock', ids: ['arp_rate_mode', 'arp_rate', 'arp_hz'] },
      { label: 'Octaves', ids: ['arp_octaves', 'arp_oct_mode'] },
      { label: 'Step', ids: ['arp_gate', 'arp_ratchet', 'arp_chance'] },
    ],
    claims: ['arp_'],
    claimExcludePrefixes: ['arp_b_', 'arp_step_', 'arp_seq_', 'arp_dual_', 'arp_split_'],
    arpDisplay: true,
  },
  {
    key: 'arpb', title: 'Arp B', page: 'arp', family: 'util',
    ids: [
      'arp_b_mode', 'arp_b_steps', 'arp_dual_mode', 'arp_split_key', 'arp_b_rate_mode', 'arp_b_rate', 'arp_b_hz',
      'arp_b_swing', 'arp_b_octaves', 'arp_b_oct_mode', 'arp_b_gate', 'arp_b_ratchet', 'arp_b_chance', 'arp_b_grace',
    ],
    head: ['arp_b_mode'],
    toggles: ['arp_b_on', 'arp_b_latch'],
    clusters: [
      { label: 'Pairing', ids: ['arp_dual_mode', 'arp_split_key'] },
      { label: 'Clock', ids: ['arp_b_rate_mode', 'arp_b_rate', 'arp_b_hz'] },
      { label: 'Octaves', ids: ['arp_b_octaves', 'arp_b_oct_mode'] },
      { label: 'Step', ids: ['arp_b_gate', 'arp_b_ratchet', 'arp_b_chance'] },
    ],
    claims: ['arp_b_', 'arp_dual_', 'arp_split_'],
  },
  {
    key: 'seq', title: 'Step Sequencer', page: 'arp', family: 'util',
    ids: ['arp_seq_mode', 'arp_seq_length'],
    head: ['arp_seq_mode'],
    claims: ['arp_seq_', 'arp_step_'],
    colSpan: 3,
    render: 'stepMatrix',
  },
  {
    key: 'character', title: 'Character', page: 'circuit', family: 'util',
    ids: [
      'analog_larger', lfoId(1, 'analog'), lfoId(2, 'analog'), lfoId(3, 'analog'), 'pitch_rand', 'filter_drift',
      'osc_reset_us', 'osc_reset_trim', 'osc_jitter', 'osc_grit', 'osc_sag', 'osc_curve',
    ],
  },
  {
    key: 'solverq', title: 'Module Quality', page: 'circuit', family: 'vcf',
    ids: ['filter1_quality', 'filter2_quality', 'shaper_quality', 'amp_quality'],
  },
  { key: 'display', title: 'Display', page: 'circuit', family: 'util', ids: [], render: 'displaySettings' },
  { key: 'tone', title: 'Tone', page: 'circuit', family: 'util', ids: ['character_width'] },
  { key: 'stacktune', title: 'Stack Tune', page: 'circuit', family: 'util', ids: STACK_TUNE_IDS },
  {
    key: 'bends', title: 'Bends', page: 'circuit', family: 'util',
    ids: [
      'bend_crosstalk', 'bend_glitch', 'bend_cap_fail', 'bend_clock', 'bend_sing', 'bend_starve', 'bend_contact',
      'bend_contact_node', 'bend_pull', 'bend_bridge', 'bend_feedback',
    ],
    head: ['bend_contact_node'],
    claims: ['bend_'],
  },
  {
    key: 'pwdc', title: 'PW DC', page: 'circuit', family: 'osc',
    ids: ['osc1_pw_dc', 'osc2_pw_dc', 'osc3_pw_dc', 'osc4_pw_dc'],
  },
  {
    key: 'transport', title: 'Transport', page: 'circuit', family: 'util',
    ids: ['tempo_source', 'tempo'],
    head: ['tempo_source'],
  },
  { key: 'pitchbend', title: 'Pitch Bend', page: 'circuit', family: 'util', ids: ['pitch_bend_range'] },
  {
    key: 'mpe', title: 'MPE', page: 'circuit', family: 'util',
    ids: ['mpe_zone', 'mpe_members', 'mpe_bend_range'],
    claims: ['mpe_'],
  },
  {
    key: 'tuning', title: 'Tuning', page: 'circuit', family: 'util',
    ids: ['tuning_scale'],
    claims: ['tuning_'],
    claimExcludes: ['tuning_octaves', 'tuning_semis'],
  },
  {
    key: 'mapgen', title: 'Mapping Generator', page: 'arp', family: 'util',
    ids: ['map_mode', 'map_steps', 'map_source'],
    claims: ['map_'],
    wide: true,
  },
  {
    key: 'wah', title: 'Wah', page: 'fx', family: 'fx',
    ids: [
      'wah_mode', 'wah_model', 'wah_input', 'wah_pedal', 'wah_sweep_low', 'wah_sweep_high', 'wah_reso', 'wah_sens',
      'wah_attack', 'wah_release', 'wah_mix', 'wah_level', 'wah_response',
    ],
    head: ['wah_mode', 'wah_model'],
    toggles: ['wah_on'],
    clusters: [
      { label: 'Sweep', ids: ['wah_sweep_low', 'wah_sweep_high'] },
      { label: 'Follower', ids: ['wah_sens', 'wah_attack', 'wah_release'] },
    ],
    claims: ['wah_'],
    claimExcludes: ['wah_voice'],
    fxViz: 'wah',
  },
  {
    key: 'stomp', title: 'Stomp', page: 'fx', family: 'fx',
    ids: [
      'stomp_circuit', 'stomp_variant', 'stomp_input', 'stomp_drive', 'stomp_tone', 'stomp_cleanup', 'stomp_output',
      'stomp_mix',
    ],
    head: ['stomp_circuit', 'stomp_variant'],
    toggles: ['stomp_on'],
    claims: ['stomp_'],
    claimExcludes: ['stomp_quality'],
    fxViz: 'stomp',
  },
  {
    key: 'modfx', title: 'Modulation', page: 'fx', family: 'fx',
    ids: [
      'modfx_mode', 'modfx_rate', 'modfx_depth', 'modfx_feedback', 'modfx_mix', 'modfx_spread', 'modfx_stages',
      'modfx_lfo_shape',
    ],
    head: ['modfx_mode'],
    toggles: ['modfx_on'],
    claims: ['modfx_'],
    fxViz: 'modfx',
  },
  {
    key: 'extin', title: 'Ext In', page: 'fx', family: 'fx',
    ids: [
      'ext_route', 'env_follow_input', 'ext_gain', 'ext_level', 'env_follow_attack', 'env_follow_release',
      'env_follow_optical',
    ],
  },
  {
    key: 'amp', title: 'Amp', page: 'fx', family: 'fx',
    ids: ['amp_model', 'amp_input', 'amp_drive', 'amp_sag', 'amp_bass', 'amp_mid', 'amp_treble', 'amp_presence', 'amp_level'],
    head: ['amp_model'],
    toggles: ['amp_on'],
    clusters: [{ label: 'Tone', ids: ['amp_bass', 'amp_mid', 'amp_treble'] }],
    claims: ['amp_'],
    claimExcludes: ['amp_quality', 'amp_trem_rate', 'amp_trem_depth'],
    columnStart: 3,
    fxViz: 'amp',
  },
  {
    key: 'eq', title: 'EQ', page: 'fx', family: 'fx',
    ids: ['eq_low_freq', 'eq_low_gain', 'eq_mid_freq', 'eq_mid_gain', 'eq_mid_q', 'eq_high_freq', 'eq_high_gain'],
    toggles: ['eq_on'],
    clusters: [
      { label: 'Low', ids: ['eq_low_freq', 'eq_low_gain'] },
      { label: 'Mid', ids: ['eq_mid_freq', 'eq_mid_gain', 'eq_mid_q'] },
      { label: 'High', ids: ['eq_high_freq', 'eq_high_gain'] },
    ],
    claims: ['eq_'],
    fxViz: 'eq',
  },
  {
    key: 'fat', title: 'Fat', page: 'fx', family: 'fx',
    ids: ['fat_mode', 'fat_drive', 'fat_color', 'fat_shape', 'fat_out', 'fat_density', 'fat_transient', 'fat_body', 'fat_mix'],
    head: ['fat_mode'],
    toggles: ['fat_on', 'fat_auto'],
    clusters: [
      { label: 'Stage', ids: ['fat_drive', 'fat_color', 'fat_shape'] },
      { label: 'Weight', ids: ['fat_density', 'fat_transient', 'fat_body'] },
    ],
    claims: ['fat_'],
    columnStart: 3,
    fxViz: 'fat',
  },
  {
    key: 'cab', title: 'Cab', page: 'fx', family: 'fx',
    ids: [
      'cab_ir', 'cab_size', 'cab_size_reso', 'cab_mic', 'cab_mic_pos', 'cab_mic_dist', 'cab_air', 'cab_room_size',
      'cab_room_width', 'cab_room_shape', 'cab_level',
    ],
    head: ['cab_mic'],
    toggles: ['cab_on'],
    clusters: [
      { label: 'Body', ids: ['cab_size', 'cab_size_reso'] },
      { label: 'Mic', ids: ['cab_mic_pos', 'cab_mic_dist'] },
      { label: 'Room', ids: ['cab_air', 'cab_room_size', 'cab_room_width', 'cab_room_shape'] },
    ],
    claims: ['cab_'],
    claimExcludes: ['cab_size_mod_src', 'cab_size_mod_depth'],
    stackUnder: 'amp',
    fxViz: 'cab',
    fxVizFoot: 'cabroom',
  },
  {
    key: 'comp', title: 'Comp', page: 'fx', family: 'fx',
    ids: [
      'comp_model', 'comp_thresh', 'comp_ratio', 'comp_attack', 'comp_release', 'comp_makeup', 'comp_mix',
      'comp_mb_depth', 'comp_mb_low', 'comp_mb_mid', 'comp_mb_high',
    ],
    head: ['comp_model'],
    toggles: ['comp_on', 'comp_multiband'],
    claims: ['comp_'],
    fxViz: 'comp',
  },
  {
    key: 'tape', title: 'Delay', page: 'fx', family: 'fx',
    ids: [
      'tape_mode', 'tape_time', 'tape_sync', 'tape_note', 'tape_feedback', 'tape_mix', 'tape_speed', 'tape_drive',
      'tape_wow', 'tape_flutter', 'tape_pingpong', 'tape_spread', 'tape_diffusion', 'tape_duck', 'tape_duck_thresh',
      'tape_duck_attack', 'tape_duck_release',
    ],
    head: ['tape_mode'],
    toggles: ['tape_on'],
    clusters: [
      { label: 'Time', ids: ['tape_time', 'tape_sync', 'tape_note'] },
      { label: 'Wow/Flutter', ids: ['tape_wow', 'tape_flutter'] },
      { label: 'Duck', ids: ['tape_duck', 'tape_duck_thresh', 'tape_duck_attack', 'tape_duck_release'] },
    ],
    claims: ['tape_'],
    fxViz: 'tape',
  },
  {
    key: 'plate', title: 'Calderine', page: 'fx', family: 'fx',
    ids: [
      'plate_fx_bus', 'plate_decay', 'plate_size', 'plate_damping', 'plate_diffusion', 'plate_mix', 'plate_width',
      'plate_velm_mode', 'plate_velm_predelay', 'plate_velm_predelay_sync', 'plate_velm_predelay_note',
      'plate_velm_tone', 'plate_velm_early_late', 'plate_velm_bass_decay', 'plate_velm_crossover',
      'plate_velm_treble_decay', 'plate_velm_low_cut', 'plate_velm_high_cut', 'plate_velm_mod_depth',
      'plate_velm_mod_rate', 'plate_velm_randomness', 'plate_velm_shimmer', 'plate_velm_shim_pitch',
      'plate_velm_shim_pitch2', 'plate_velm_shim_scale', 'plate_velm_shim_tone', 'plate_velm_shim_jitter',
      'plate_velm_shim_delay', 'plate_velm_shim_sync', 'plate_velm_shim_note', 'plate_velm_drive',
      'plate_velm_wet_gain', 'plate_velm_clarity', 'plate_velm_clarity_mode', 'plate_velm_duck',
      'plate_velm_duck_thresh', 'plate_velm_duck_attack', 'plate_velm_duck_release', 'plate_velm_duck_spectral',
      'plate_velm_duck_freq', 'plate_velm_output', 'plate_velm_shape',
    ],
    toggles: ['plate_on', 'plate_velm_freeze', 'plate_velm_early_bypass', 'plate_velm_duck_tail'],
    colSpan: 3,
    fxViz: 'plate',
    render: 'reverbConsole',
  },
].map((rail) => (Object.isFrozen(rail) ? rail : freezeRail(rail))));

// The pages in tab order. A stored page key that is not here falls back to DEFAULT_PAGE.
export const PAGES = Object.freeze([
  Object.freeze({ key: 'voice', title: 'Voice' }),
  Object.freeze({ key: 'fx', family: 'fx', title: 'FX' }),
  Object.freeze({ key: 'arp', family: 'util', title: 'Seq' }),
  Object.freeze({ key: 'circuit', family: 'util', title: 'Circuit' }),
]);

export const DEFAULT_PAGE = 'voice';
