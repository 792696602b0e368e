// BIPOLAR: the parameters centred on zero. Their knobs fill from twelve o'clock and their
// readouts print "+" before positive values. An id the registry does not carry costs
// nothing here.

import { lfoId, MOD_MATRIX_IDS } from './param_ids.js';

const OSC_IDS = [];
for (let n = 1; n <= 4; n += 1) {
  OSC_IDS.push(`osc${n}_pwm`, `osc${n}_oct`, `osc${n}_semi`, `osc${n}_fine`, `osc${n}_tune_amt`);
}
const STACK_TUNE_IDS = [];
for (let n = 1; n <= 8; n += 1) STACK_TUNE_IDS.push(`stack_tune_${n}`);

export const BIPOLAR = new Set([
  'env_to_cutoff', 'filter2_env_to_cutoff', 'lfo_to_cutoff', 'lfo2_to_cutoff',
  'vel_env1_rate', 'vel_env2_rate', 'vel_env3_rate', 'vel_cutoff', 'osc_curve',
  'outa_pan', 'outa_pan_depth', 'outb_pan', 'outb_pan_depth',
  ...OSC_IDS,
  ...STACK_TUNE_IDS,
  lfoId(1, 'tune_amt'), lfoId(2, 'tune_amt'), lfoId(3, 'tune_amt'),
  'tape_spread', 'master_pitch_depth', 'tuning_octaves', 'tuning_semis', 'tuning_cents',
  'env_punch', 'env2_punch', 'env3_punch',
  ...MOD_MATRIX_IDS,
]);
