// The colour families of the modulation jacks and cables. A jack wears its own family's
// colour and a cable the family of its source jack; the style sheet gives every family one
// colour per theme (--fam-<family>) and a class fam-<family> that sets it.

export const PATCH_FAMILIES = Object.freeze(['osc', 'lfo', 'vcf', 'env', 'shaper', 'fx', 'util', 'perf']);

// The rail key of the performance jacks: they sit in the always-visible master rail, so the
// sources a player drives by hand are reachable from every page.
export const PATCH_PERF_RAIL = 'perf';
