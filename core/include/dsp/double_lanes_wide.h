#pragma once
// The helpers of dsp/double_lanes.h for four lanes of one 256-bit AVX register, for code that
// steps three or four independent scalar computations side by side. Every function is compiled
// for AVX only (no fused multiply-add, so nothing gets contracted): call them from functions of
// the same target, once the processor is known to run AVX (hasWideLanes). As with two lanes, a
// lane equals its scalar form to the bit.
#include <limits>

#include "dsp/clean_state.h"
#include "dsp/sine_turns.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define OV_WIDE_LANES 1

#include <numbers>

namespace ov {

// Whether this processor runs AVX (checked once).
inline bool hasWideLanes() {
    static const bool avx = [] {
        __builtin_cpu_init();  // an effect may be built before the runtime's own check
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

#define OV_WIDE __attribute__((target("avx"))) inline

// mask ? yes : no, per lane.
OV_WIDE __m256d selectWide(__m256d mask, __m256d yes, __m256d no) { return _mm256_blendv_pd(no, yes, mask); }

// cleanState per lane.
OV_WIDE __m256d cleanWide(__m256d v) {
    const __m256d a = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    const __m256d keep = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(kStateFloor), _CMP_GE_OQ),
                                       _mm256_cmp_pd(a, _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OQ));
    return _mm256_and_pd(keep, v);
}

// std::fabs per lane.
OV_WIDE __m256d absWide(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }

// std::clamp(v, lo, hi) per lane: lo when v < lo, else hi when hi < v, else v.
OV_WIDE __m256d clampWide(__m256d v, __m256d lo, __m256d hi) {
    return selectWide(_mm256_cmp_pd(v, lo, _CMP_LT_OQ), lo, selectWide(_mm256_cmp_pd(hi, v, _CMP_LT_OQ), hi, v));
}

// Three doubles that live apart (the same member of three objects) into lanes 0..2, lane 3 a copy
// of lane 2; and lanes 0..2 back.
OV_WIDE __m256d loadThree(const double& a, const double& b, const double& c) { return _mm256_set_pd(c, c, b, a); }

OV_WIDE void storeThree(__m256d v, double& a, double& b, double& c) {
    const __m128d low = _mm256_castpd256_pd128(v);
    _mm_storel_pd(&a, low);
    _mm_storeh_pd(&b, low);
    _mm_storel_pd(&c, _mm256_extractf128_pd(v, 1));
}

// sineTurns (dsp/sine_turns.h) per lane, its operations in its order (branches as masks).
OV_WIDE __m256d sineTurnsWide(__m256d p) {
    __m256d x = _mm256_sub_pd(p, _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(p)));
    const __m256d one = _mm256_set1_pd(1.0), half = _mm256_set1_pd(0.5), quarter = _mm256_set1_pd(0.25);
    x = selectWide(_mm256_cmp_pd(x, half, _CMP_GT_OQ), _mm256_sub_pd(x, one),
                   selectWide(_mm256_cmp_pd(x, _mm256_set1_pd(-0.5), _CMP_LT_OQ), _mm256_add_pd(x, one), x));
    x = selectWide(_mm256_cmp_pd(x, quarter, _CMP_GT_OQ), _mm256_sub_pd(half, x),
                   selectWide(_mm256_cmp_pd(x, _mm256_set1_pd(-0.25), _CMP_LT_OQ), _mm256_sub_pd(_mm256_set1_pd(-0.5), x), x));
    const __m256d t = _mm256_mul_pd(_mm256_set1_pd(2.0 * std::numbers::pi), x);
    const __m256d u = _mm256_mul_pd(t, t);
    __m256d s = _mm256_set1_pd(kSineTurnsFirst);
    for (double c : kSineTurnsSteps) s = _mm256_sub_pd(_mm256_set1_pd(c), _mm256_mul_pd(u, s));
    return _mm256_mul_pd(t, s);
}

#undef OV_WIDE

}  // namespace ov
#endif
