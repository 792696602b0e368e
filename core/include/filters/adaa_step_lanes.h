#pragma once
// adaaStep (filters/adaa_step.h) for two arguments in the lanes of SSE2 registers, for the
// Newton solvers whose stages are evaluated independently of one another within an iteration.
// Each lane takes the scalar step's operations in the same order, so its value, slope and F
// have the scalar step's bits: the branch on |a - p| > 1e-6 becomes a mask choosing the
// argument (a, or the midpoint (a + p) / 2) the curve is evaluated at and the form of the
// result. The division by a - p runs in both lanes; a lane that takes the midpoint form
// discards its quotient.
//
// Curve: a callable __m128d x -> CurveLanes {f, F, f'} giving each lane the bits of the scalar
// curve at that lane's argument (filters/ota_curves_lanes.h has the OTA models' tanh curves).
// Defined only where OV_DOUBLE_LANES is; callers keep the scalar form for other targets.
#include "dsp/double_lanes.h"
#include "filters/adaa_step.h"

#if defined(OV_DOUBLE_LANES)
namespace ov {

struct CurveLanes {
    __m128d f;
    __m128d F;
    __m128d slope;
};

struct AdaaStepLanes {
    __m128d value;
    __m128d slope;
    __m128d F;           // F(a) in the lanes evaluated at their argument, else 0
    __m128d atArgument;  // all ones in a lane that took the quotient form
};

template <class Curve>
inline AdaaStepLanes adaaStepLanes(const Curve& curve, __m128d a, __m128d p, __m128d fOfP, double midpointSlope) {
    const __m128d d = _mm_sub_pd(a, p);
    const __m128d at = _mm_cmpgt_pd(absLanes(d), _mm_set1_pd(kAdaaStepTolerance));
    const __m128d mid = _mm_mul_pd(_mm_set1_pd(0.5), _mm_add_pd(a, p));
    const CurveLanes c = curve(selectLanes(at, a, mid));
    const __m128d inv = _mm_div_pd(_mm_set1_pd(1.0), d);
    const __m128d value = _mm_mul_pd(_mm_sub_pd(c.F, fOfP), inv);
    const __m128d slope = _mm_mul_pd(_mm_sub_pd(c.f, value), inv);
    return {selectLanes(at, value, c.f), selectLanes(at, slope, _mm_mul_pd(_mm_set1_pd(midpointSlope), c.slope)),
            _mm_and_pd(at, c.F), at};
}
}  // namespace ov
#endif
