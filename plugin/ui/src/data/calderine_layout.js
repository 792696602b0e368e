// The reverb console module's layout: the badge, the controls on its head row, the six knobs
// of its tank core, the deck of pictures, and its three sub-panels of bracketed clusters.
// A cluster lists its rows (ids without their "plate_velm_" prefix); `switches` follow the
// rows as lamps, and `picture` places a reverb picture in the cluster under a title and a tag.

export const CALDERINE_BADGE = 'SPECTRAL REVERB';

export const CALDERINE_HEAD_IDS = Object.freeze(['plate_velm_mode', 'plate_fx_bus', 'plate_on', 'plate_velm_freeze']);
// The head's switches are lamps; the other head controls are selectors.
export const CALDERINE_HEAD_LAMPS = Object.freeze(['plate_on', 'plate_velm_freeze']);

export const CALDERINE_CORE_TITLE = 'Reverb Tank Core';
export const CALDERINE_CORE_IDS = Object.freeze([
  'plate_decay', 'plate_size', 'plate_damping', 'plate_diffusion', 'plate_mix', 'plate_width',
]);

// The deck: the decay timeline across the whole deck, then four pictures side by side.
export const CALDERINE_DECK = Object.freeze([
  Object.freeze({ kind: 'decay', title: 'Decay timeline', tag: 'IN vs OUT', wide: true }),
  Object.freeze({ kind: 'tone', title: 'Tone spectrum', tag: 'XOVER' }),
  Object.freeze({ kind: 'shimmer', title: 'Shimmer paths', tag: 'PITCH' }),
  Object.freeze({ kind: 'motion', title: 'Motion orbit', tag: 'LFO' }),
  Object.freeze({ kind: 'duck', title: 'Ducking detector', tag: 'THRESHOLD' }),
]);

export const VELM_PREFIX = 'plate_velm_';

const cluster = (label, rows, more = {}) => Object.freeze({
  label, rows: Object.freeze(rows.map((r) => Object.freeze(r))), switches: Object.freeze(more.switches || []),
  picture: more.picture ? Object.freeze(more.picture) : null,
});

export const CALDERINE_PANELS = Object.freeze([
  Object.freeze({
    title: 'Space & Tone',
    clusters: Object.freeze([
      cluster('Pre-Delay', [['predelay', 'predelay_sync', 'predelay_note']]),
      cluster('Color & Early', [['drive', 'tone', 'early_late']], { switches: ['early_bypass'] }),
      cluster('Room', [['shape']], { picture: { kind: 'room', title: 'Plan', tag: 'SHAPE' } }),
      cluster('Decay Multipliers & Filters', [['bass_decay', 'crossover', 'treble_decay'], ['low_cut', 'high_cut']]),
    ]),
  }),
  Object.freeze({
    title: 'Motion & Ducking',
    clusters: Object.freeze([
      cluster('Chorus Motion', [['mod_depth', 'mod_rate', 'randomness']]),
      cluster('Clarity & Presence', [['clarity', 'clarity_mode']]),
      cluster('Dynamic Ducking', [['duck', 'duck_thresh', 'duck_attack'], ['duck_release', 'duck_spectral', 'duck_freq']],
        { switches: ['duck_tail'] }),
    ]),
  }),
  Object.freeze({
    title: 'Advanced Harmonics & Output',
    clusters: Object.freeze([
      cluster('Shimmer Voices', [
        ['shimmer', 'shim_pitch', 'shim_pitch2'], ['shim_scale', 'shim_tone', 'shim_jitter'],
        ['shim_delay', 'shim_sync', 'shim_note'],
      ]),
      cluster('Levels', [['wet_gain', 'output']]),
    ]),
  }),
]);
