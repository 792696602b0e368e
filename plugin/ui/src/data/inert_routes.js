// When a route is legal but the current patch makes its destination do nothing: the
// destination's anchor, the cases tried in order (the first whose `when` holds gives its
// clause), read from the patch's values. A route into such a destination is kept and still
// applies; its jack is dimmed and says why ("inert here: " + the clause).

const above = (v, id, x) => typeof v[id] === 'number' && v[id] > x;
const rounds0 = (v, id) => typeof v[id] === 'number' && Math.round(v[id]) === 0;
const isZero = (v, id) => v[id] === 0;

const COMP_INERT = (v) => rounds0(v, 'comp_multiband')
  && (!above(v, 'comp_ratio', 1) || (typeof v.comp_thresh === 'number' && v.comp_thresh >= 0));
const DUCK_OFF = (v) => !above(v, 'plate_velm_duck', 0) && !above(v, 'plate_velm_clarity', 0);
const ALWAYS = () => true;

const LOW_SHELF = 'the low shelf is not running: its own gain is 0 dB';
const MID_BELL = 'the mid bell is not running: its own gain is 0 dB';
const COMP = 'the compressor is reducing no gain: raise Ratio above 1:1 or switch the OTT on';
const SHIMMER = 'Shimmer is 0, so nothing enters the shimmer path';
const DUCK = 'Ducking and Clarity are both 0, and they share one detector';
const STEREO = 'stereo only: it has no effect on a mono render';

export const INERT_ROUTES = Object.freeze([
  { anchors: ['eq_low_freq'], cases: [[(v) => isZero(v, 'eq_low_gain'), LOW_SHELF]] },
  { anchors: ['eq_mid_freq', 'eq_mid_q'], cases: [[(v) => isZero(v, 'eq_mid_gain'), MID_BELL]] },
  {
    anchors: ['eq_high_freq'],
    cases: [[(v) => isZero(v, 'eq_high_gain'), 'the high shelf is not running: its own gain is 0 dB']],
  },
  {
    anchors: ['plate_velm_crossover'],
    cases: [[
      (v) => typeof v.plate_velm_bass_decay === 'number'
        && v.plate_velm_bass_decay === v.plate_velm_treble_decay && isZero(v, 'plate_velm_tone'),
      'bass and treble decay are equal and Tone is centred, so there is no split to move',
    ]],
  },
  { anchors: ['comp_thresh', 'comp_attack', 'comp_release', 'comp_mb_depth'], cases: [[COMP_INERT, COMP]] },
  {
    anchors: ['comp_ratio'],
    cases: [[
      (v) => rounds0(v, 'comp_multiband') && typeof v.comp_thresh === 'number' && v.comp_thresh >= 0,
      'nothing is over the threshold: Threshold is on its 0 dB rail',
    ]],
  },
  {
    anchors: ['plate_velm_shim_tone', 'plate_velm_shim_jitter', 'plate_velm_shim_delay'],
    cases: [[(v) => !above(v, 'plate_velm_shimmer', 0), SHIMMER]],
  },
  {
    anchors: ['plate_velm_duck_thresh', 'plate_velm_duck_attack', 'plate_velm_duck_spectral'],
    cases: [[DUCK_OFF, DUCK]],
  },
  {
    anchors: ['plate_velm_duck_release'],
    cases: [
      [DUCK_OFF, DUCK],
      [ALWAYS, 'the release coefficient is only reached while the detector is FALLING, so a held note never exercises it'],
    ],
  },
  {
    anchors: ['plate_velm_duck_freq'],
    cases: [[DUCK_OFF, DUCK], [(v) => !above(v, 'plate_velm_duck_spectral', 0), 'Duck Spectral is 0, so the split is closed']],
  },
  { anchors: ['modfx_spread', 'ens_spread', 'tape_pingpong', 'tape_spread', 'plate_width'], cases: [[ALWAYS, STEREO]] },
]);
