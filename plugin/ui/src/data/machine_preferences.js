// What this computer can afford, not what the patch sounds like: loading a patch never
// writes these.
export const MACHINE_PREFERENCE_IDS = new Set([
  'render_quality', 'filter1_quality', 'filter2_quality', 'shaper_quality', 'stomp_quality', 'amp_quality',
  'engine_quality', 'solver', 'solver2',
]);
