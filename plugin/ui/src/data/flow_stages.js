// The stages the signal-flow overlay walks, in signal order, each a console rail (a key of
// GROUPS) with the rule that says whether the sound passes through it right now:
//   always: always in the path;
//   above: the level parameter `id` is above 0;
//   toggle: the switch `id` is on (0.5 or more);
//   route: the input selector `id` picks a source (not OFF) and its level `level` is above 0;
//   filter2: the filter routing `id` puts the second filter slot in play (anything but SINGLE);
//   modulates: anything the rail emits modulates something: one of its `normalled`
//     parameters (an internal connection with a depth of its own) is not 0, or a route from
//     one of the rail's modulation sources has a depth other than 0.

const stage = (rail, rule, fields = {}) => Object.freeze({ rail, rule, ...fields });

export const FLOW_BASE = Object.freeze([
  stage('osc1', 'above', { id: 'osc1_level' }),
  stage('osc2', 'above', { id: 'osc2_level' }),
  stage('osc3', 'above', { id: 'osc3_level' }),
  stage('osc4', 'above', { id: 'osc4_level' }),
  stage('noise', 'above', { id: 'noise_level' }),
  stage('extin', 'route', { id: 'ext_route', level: 'ext_level' }),
  stage('mix', 'always'),
  stage('ring', 'above', { id: 'ring_mix' }),
  stage('outa', 'above', { id: 'outa_level' }),
  stage('outb', 'above', { id: 'outb_level' }),
  stage('shape', 'above', { id: 'shape_mix' }),
  stage('filter', 'always'),
  stage('filter2', 'filter2', { id: 'filter_routing' }),
  stage('env1', 'always'),
  stage('env2', 'modulates', { normalled: Object.freeze(['env_to_cutoff', 'filter2_env_to_cutoff']) }),
  stage('env3', 'modulates'),
  stage('lfo1', 'modulates'),
  stage('lfo2', 'modulates'),
  stage('lfo3', 'modulates'),
  stage('ramp1', 'modulates'),
  stage('sh', 'modulates'),
  stage('slew1', 'modulates'),
  stage('slew2', 'modulates'),
  stage('vca1', 'modulates'),
  stage('vca2', 'modulates'),
  stage('macros', 'modulates'),
  stage('mapgen', 'modulates'),
  stage('wah', 'toggle', { id: 'wah_on' }),
  stage('stomp', 'toggle', { id: 'stomp_on' }),
  stage('amp', 'toggle', { id: 'amp_on' }),
  stage('cab', 'toggle', { id: 'cab_on' }),
  stage('comp', 'toggle', { id: 'comp_on' }),
  stage('eq', 'toggle', { id: 'eq_on' }),
  stage('fat', 'toggle', { id: 'fat_on' }),
  stage('modfx', 'toggle', { id: 'modfx_on' }),
  stage('tape', 'toggle', { id: 'tape_on' }),
  stage('plate', 'toggle', { id: 'plate_on' }),
  stage('fxout', 'always'),
]);

// The second shaper can sit at three places in the voice: it joins the stages when the
// registry has its mix, right after the rail its position parameter names.
export const FLOW_SHAPE2_RAIL = 'shape2';
export const FLOW_SHAPE2_MIX = 'shape2_mix';
export const FLOW_SHAPE2_POS = 'shape2_pos';
export const FLOW_SHAPE2_AFTER = Object.freeze(['shape', 'filter2', 'extin']);

// Every caption ends at the output.
export const FLOW_MASTER_ALWAYS = true;
export const FLOW_MASTER_TEXT = 'Master';
