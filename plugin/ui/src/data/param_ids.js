// The registry's numbered id families the page builds ids for: the LFOs' parameters and the
// route depths. Writing these rules once keeps every table that names such an id in step.

// The number of route slots; route slot k's depth is "mod%d_depth" numbered from 1.
export const MOD_ROUTE_COUNT = 64;

// LFO n's parameter with the given suffix: LFO 1's ids carry no number ("lfo_shape"), the
// others do ("lfo2_shape").
export function lfoId(n, suffix) {
  return n === 1 ? `lfo_${suffix}` : `lfo${n}_${suffix}`;
}

// The depth parameter of route slot 0..63: "mod1_depth" for slot 0. A route has no amount of
// its own; its depth is this parameter.
export function modDepthId(slot) {
  return `mod${slot + 1}_depth`;
}

// The 64 depth ids in slot order.
export const MOD_MATRIX_IDS = Object.freeze(Array.from({ length: MOD_ROUTE_COUNT }, (_, slot) => modDepthId(slot)));
