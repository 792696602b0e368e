// The header's parameters (always visible, outside every page): the performance band, the
// master strip and the title row's output controls. console/master_resolve.js resolves them
// against the registry.

// The band's controls in the order they fall into its rows. The two lamps come last, so a
// wrapped row holding only lamps keeps the lamps' height.
export const BAND_IDS = Object.freeze([
  'volume', 'voice_pan', 'voice_spread', 'voice_mode', 'poly', 'stack', 'note_priority', 'steal_policy',
  'release_poly', 'render_quality', 'glide_mode', 'glide_law', 'glide_time', 'tuning_octaves', 'tuning_semis',
  'slop', 'character_analog', 'character_warmth', 'character_air', 'divide', 'repedal',
]);

export const PRIMARY_HEADER_IDS = Object.freeze([]);

// Every id the header owns by name, each once.
export const MASTER_IDS = Object.freeze([...new Set([...PRIMARY_HEADER_IDS, ...BAND_IDS])]);

// Where the header's ids are hosted: "volume" on the master strip above the VCA stacks,
// the two output controls on the title row, every other band id in the band.
export const MASTER_STRIP_IDS = Object.freeze(['volume']);
export const MASTER_OUT_IDS = Object.freeze(['voice_pan', 'voice_spread']);

// Id prefixes the header claims: their registry ids form the band's first cluster.
export const MASTER_CLAIMS = Object.freeze(['master_']);

// Drawn as lamps, not knobs.
export const MASTER_TOGGLE_IDS = new Set(['divide', 'repedal']);

// The header knob that draws its three modulation sockets beside the dial.
export const HEADER_SIDE_TRIPLE_IDS = new Set(['tuning_semis']);

// Band members that a line break must not separate: id -> group key. The group "toggles" is
// also where the CABLES button and the other header tools go.
export const BAND_KEEP_TOGETHER = Object.freeze({
  __proto__: null,
  tuning_octaves: 'tuning',
  tuning_semis: 'tuning',
  divide: 'toggles',
  repedal: 'toggles',
});
