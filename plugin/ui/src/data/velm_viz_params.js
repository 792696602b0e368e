// The reverb console's six pictures and the parameters each is drawn from. A write of one of
// these parameters redraws its picture; every other reverb parameter (the shimmer's tone
// filter, the levels ...) redraws none. "decay" and "duck" are also redrawn by the meter
// frames, "motion" on every display frame while the reverb's modulation moves it.

export const VELM_VIZ_KINDS = Object.freeze(['decay', 'tone', 'shimmer', 'motion', 'duck', 'room']);

export const VELM_VIZ_PARAMS = Object.freeze({
  tone: Object.freeze([
    'plate_velm_tone', 'plate_velm_bass_decay', 'plate_velm_treble_decay', 'plate_velm_crossover',
    'plate_velm_low_cut', 'plate_velm_high_cut',
  ]),
  shimmer: Object.freeze(['plate_velm_shimmer', 'plate_velm_shim_pitch', 'plate_velm_shim_pitch2', 'plate_velm_shim_jitter']),
  motion: Object.freeze(['plate_velm_mod_depth', 'plate_velm_mod_rate', 'plate_velm_randomness']),
  duck: Object.freeze(['plate_velm_duck', 'plate_velm_duck_thresh']),
  room: Object.freeze(['plate_velm_shape']),
});

// Parameter id -> the kind it redraws.
export const VELM_VIZ_KIND_BY_PARAM = new Map(
  Object.entries(VELM_VIZ_PARAMS).flatMap(([kind, ids]) => ids.map((id) => [id, kind])),
);

// The decay timeline's history, in meter frames.
export const VELM_TIMELINE_COLS = 120;
