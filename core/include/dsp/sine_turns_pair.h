#pragma once
// sineTurns (sine_turns.h) for two phases at once. With SSE2 the two run as the lanes of one
// register, each lane in exactly the scalar function's operations and order (its branches become
// masks selecting the value the branch would take), so every result equals sineTurns to the bit;
// about half the cost of two scalar calls. Elsewhere it is two scalar calls.
//
// The fold truncates through 32-bit integers, which gives the scalar's integer for |p| < 2^31:
// callers pass phases of a few turns at most.
#include <numbers>

#include "dsp/double_lanes.h"
#include "dsp/double_lanes_wide.h"
#include "dsp/sine_turns.h"

namespace ov {

#if defined(OV_DOUBLE_LANES)
inline __m128d sineTurnsLanes(__m128d p) {
    __m128d x = _mm_sub_pd(p, _mm_cvtepi32_pd(_mm_cvttpd_epi32(p)));
    const __m128d one = _mm_set1_pd(1.0), half = _mm_set1_pd(0.5), quarter = _mm_set1_pd(0.25);
    x = selectLanes(_mm_cmpgt_pd(x, half), _mm_sub_pd(x, one),
                    selectLanes(_mm_cmplt_pd(x, _mm_set1_pd(-0.5)), _mm_add_pd(x, one), x));
    x = selectLanes(_mm_cmpgt_pd(x, quarter), _mm_sub_pd(half, x),
                    selectLanes(_mm_cmplt_pd(x, _mm_set1_pd(-0.25)), _mm_sub_pd(_mm_set1_pd(-0.5), x), x));
    const __m128d t = _mm_mul_pd(_mm_set1_pd(2.0 * std::numbers::pi), x);
    const __m128d u = _mm_mul_pd(t, t);
    __m128d s = _mm_set1_pd(kSineTurnsTop);
    for (double c : kSineTurnsSteps) s = _mm_sub_pd(_mm_set1_pd(c), _mm_mul_pd(u, s));
    return _mm_mul_pd(t, s);
}
#endif

#if defined(OV_WIDE_AVX)
// sineTurnsLanes on the four lanes of an AVX register (the same operations per lane).
OV_AVX_FUNCTION inline __m256d sineTurnsWide(__m256d p) {
    __m256d x = _mm256_sub_pd(p, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(p)));
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5), quarter = _mm256_set1_pd(0.25);
    x = selectWide(_mm256_cmp_pd(x, half, _CMP_GT_OS), _mm256_sub_pd(x, one),
                   selectWide(_mm256_cmp_pd(x, _mm256_set1_pd(-0.5), _CMP_LT_OS), _mm256_add_pd(x, one), x));
    x = selectWide(_mm256_cmp_pd(x, quarter, _CMP_GT_OS), _mm256_sub_pd(half, x),
                   selectWide(_mm256_cmp_pd(x, _mm256_set1_pd(-0.25), _CMP_LT_OS),
                              _mm256_sub_pd(_mm256_set1_pd(-0.5), x), x));
    const __m256d t = _mm256_mul_pd(_mm256_set1_pd(2.0 * std::numbers::pi), x);
    const __m256d u = _mm256_mul_pd(t, t);
    __m256d s = _mm256_set1_pd(kSineTurnsTop);
    for (double c : kSineTurnsSteps) s = _mm256_sub_pd(_mm256_set1_pd(c), _mm256_mul_pd(u, s));
    return _mm256_mul_pd(t, s);
}
#endif

inline void sineTurnsPair(double p0, double p1, double& s0, double& s1) {
#if defined(OV_DOUBLE_LANES)
    const __m128d s = sineTurnsLanes(_mm_set_pd(p1, p0));
    s0 = lane0(s);
    s1 = lane1(s);
#else
    s0 = sineTurns(p0);
    s1 = sineTurns(p1);
#endif
}

}  // namespace ov
