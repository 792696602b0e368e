#pragma once
// The OTA models' tanh curves (filters/ota_curves.h) for two arguments in the lanes of SSE2
// registers, each lane with the scalar curve's bits, for adaaStepLanes (filters/adaa_step_lanes.h):
// scaledTanhLanes(x, c, grid) is scaledTanhTriple per lane (the grid's quintic in lanes), and
// tanhLanes(x, grid) tanhTriple.
// The knee clips stay scalar: in lanes every piece would be computed, three divisions a lane,
// where the scalar clip mostly takes the linear piece (the PRO 3 ran a quarter slower so).
// Defined only where OV_LOG_COSH_LANES is.
#include "filters/adaa_step_lanes.h"
#include "filters/log_cosh_grid.h"
#include "filters/ota_curves.h"

#if OV_LOG_COSH_LANES
namespace ov {

inline CurveLanes scaledTanhLanes(__m128d x, double scale, const LogCoshGrid& grid) {
    const LogCoshLanes e = grid.evalExactLanes(_mm_div_pd(x, _mm_set1_pd(scale)));
    return {_mm_mul_pd(_mm_set1_pd(scale), e.slope), _mm_mul_pd(_mm_set1_pd(scale * scale), e.value),
            _mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(e.slope, e.slope))};
}

// tanhTriple per lane.
inline CurveLanes tanhLanes(__m128d x, const LogCoshGrid& grid) {
    const LogCoshLanes e = grid.evalExactLanes(x);
    return {e.slope, e.value, _mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(e.slope, e.slope))};
}

}  // namespace ov
#endif
