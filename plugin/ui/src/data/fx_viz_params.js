// The effect pictures: every picture kind, the parameters each is drawn from (a write of one
// of them queues the picture again), and the kinds with special drawing rules. The tape's
// picture also follows the tempo (its synced time) and the fat stage's the density its title
// names. "fbsat" is the
// feedback saturation picture of the mix rail and "cabroom" the cabinet rail's second picture.

export const FX_VIZ_KINDS = Object.freeze([
  'amp', 'comp', 'tape', 'stomp', 'wah', 'plate', 'modfx', 'cab', 'eq', 'fat', 'fbsat', 'cabroom',
]);

export const FX_VIZ_PARAMS = Object.freeze({
  amp: Object.freeze(['amp_model', 'amp_drive']),
  comp: Object.freeze(['comp_model', 'comp_thresh', 'comp_ratio', 'comp_makeup', 'comp_multiband']),
  tape: Object.freeze([
    'tape_time', 'tape_feedback', 'tape_pingpong', 'tape_mode', 'tape_sync', 'tape_note', 'tape_speed', 'tape_wow',
    'tape_flutter', 'tempo',
  ]),
  stomp: Object.freeze(['stomp_circuit', 'stomp_drive', 'stomp_tone', 'stomp_cleanup']),
  wah: Object.freeze(['wah_mode', 'wah_model', 'wah_response', 'wah_reso', 'wah_sens', 'wah_pedal']),
  plate: Object.freeze(['plate_velm_mode', 'plate_decay', 'plate_size', 'plate_damping']),
  modfx: Object.freeze(['modfx_mode', 'modfx_rate', 'modfx_depth', 'modfx_spread', 'modfx_stages']),
  cab: Object.freeze([
    'cab_ir', 'cab_size', 'cab_size_reso', 'cab_mic', 'cab_mic_pos', 'cab_mic_dist', 'cab_air', 'cab_room_size',
    'cab_room_width',
  ]),
  eq: Object.freeze([
    'eq_low_freq', 'eq_low_gain', 'eq_mid_freq', 'eq_mid_gain', 'eq_mid_q', 'eq_high_freq', 'eq_high_gain',
  ]),
  fat: Object.freeze(['fat_mode', 'fat_drive', 'fat_shape', 'fat_density', 'fat_auto']),
  fbsat: Object.freeze(['feedback', 'feedback_sat']),
  cabroom: Object.freeze(['cab_room_shape', 'cab_room_size']),
});

// Parameter id -> the kinds it redraws (one knob may redraw two pictures: "cab_room_size").
export const FX_VIZ_KIND_BY_PARAM = (() => {
  const byParam = new Map();
  for (const kind of FX_VIZ_KINDS) {
    for (const id of FX_VIZ_PARAMS[kind]) {
      if (!byParam.has(id)) byParam.set(id, []);
      byParam.get(id).push(kind);
    }
  }
  for (const kinds of byParam.values()) Object.freeze(kinds);
  return byParam;
})();

// Pictures that draw their own waveform; every other kind gets the output-waveform backdrop.
export const FX_OWN_SCOPE = Object.freeze(new Set(['stomp', 'amp', 'eq', 'fbsat', 'cabroom']));
// The one picture without a signal strip.
export const FX_NO_STRIP = Object.freeze(new Set(['cabroom']));
