// The depth knobs whose label is their own source selector: the label reads SOURCE>TARGET
// and opens the selector's menu. The selector stays among its rail's ids, so it is counted
// once; renderers skip it where it would stand alone.
//
// Depth knob id -> {src: the selector, tail: the target text, off: what choice 0 reads, or
// null where choice 0 means off}.
export const SOURCE_UNDER_LABEL = Object.freeze(Object.assign(Object.create(null), {
  env_to_cutoff: Object.freeze({ src: 'filter_env_src', tail: 'Cut', off: 'Env 2' }),
  filter2_env_to_cutoff: Object.freeze({ src: 'filter2_env_src', tail: 'Cut', off: 'Env 2' }),
  master_pitch_depth: Object.freeze({ src: 'master_pitch_src', tail: 'Pitch', off: null }),
}));

// Selector id -> its depth knob.
export const SOURCE_UNDER_LABEL_SRC = Object.freeze(Object.assign(
  Object.create(null),
  Object.fromEntries(Object.entries(SOURCE_UNDER_LABEL).map(([knob, row]) => [row.src, knob])),
));
