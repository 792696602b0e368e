// Retired parameters: still registered (old patches and host automation reach them), never
// drawn, and not counted as unplaced.

import { lfoId } from './param_ids.js';

const RETIRED_SUFFIXES = ['freq_mode', 'freq_amt', 'mod_mode', 'mod_amt'];

export const DEPRECATED_PARAMS = new Set([
  'lfo_to_cutoff', 'lfo2_to_cutoff', 'engine_quality', 'solver', 'solver2', 'stomp_quality', 'reverb_model',
  'amp_trem_rate', 'amp_trem_depth',
  'ens_on', 'ens_rate', 'ens_depth', 'ens_mix', 'ens_feedback', 'ens_spread', 'ens_pos',
  'wah_voice', 'cab_size_mod_src', 'cab_size_mod_depth',
  'outa_pan_src', 'outa_pan_depth', 'outb_pan_src', 'outb_pan_depth', 'vca1_cv', 'vca2_cv',
  'lfo_rate', 'lfo2_rate', 'vel_ramp2_level', 'ramp2_up', 'ramp2_hold', 'ramp2_down', 'ramp2_rest',
  ...[1, 2, 3, 4].flatMap((n) => RETIRED_SUFFIXES.map((s) => `osc${n}_${s}`)),
  ...[1, 2].flatMap((n) => RETIRED_SUFFIXES.map((s) => lfoId(n, s))),
]);
