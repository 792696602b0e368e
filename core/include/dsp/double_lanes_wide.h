#pragma once
// Whether code may step four double lanes in one 256-bit AVX register: OV_WIDE_LANES where the
// build can compile such code (functions marked __attribute__((target("avx"))), which then hold
// no fused multiply-add, so lanes keep the scalar rounding), and hasWideLanes() where the
// processor runs it. Such code is worth it where it cuts work without extra shuffles: on
// processors that split 256-bit operations in two, moving values between lanes costs more than
// it saves (the ensemble's three voices in one register ran slower than two plus one).
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define OV_WIDE_LANES 1

namespace ov {

// Whether this processor runs AVX (checked once).
inline bool hasWideLanes() {
    static const bool avx = [] {
        __builtin_cpu_init();  // an effect may be built before the runtime's own check
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

}  // namespace ov

// Code for AVX: functions marked OV_AVX_FUNCTION (compiled for AVX alone, nothing fused), called
// only when hasWideLanes() says so. OV_WIDE_AVX marks the builds that have it.
#define OV_WIDE_AVX 1
#define OV_AVX_FUNCTION __attribute__((target("avx")))

#include <limits>

#include "dsp/clean_state.h"

namespace ov {

// The helpers of dsp/double_lanes.h on four lanes: the same operations per lane, so the same bits.
OV_AVX_FUNCTION inline __m256d selectWide(__m256d mask, __m256d yes, __m256d no) {
    return _mm256_or_pd(_mm256_and_pd(mask, yes), _mm256_andnot_pd(mask, no));
}

OV_AVX_FUNCTION inline __m256d absWide(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }

OV_AVX_FUNCTION inline __m256d cleanWide(__m256d v) {
    const __m256d a = absWide(v);
    const __m256d keep = _mm256_and_pd(_mm256_cmp_pd(a, _mm256_set1_pd(kStateFloor), _CMP_GE_OS),
                                       _mm256_cmp_pd(a, _mm256_set1_pd(std::numeric_limits<double>::max()), _CMP_LE_OS));
    return _mm256_and_pd(keep, v);
}

OV_AVX_FUNCTION inline __m256d clampWide(__m256d v, __m256d lo, __m256d hi) {
    return selectWide(_mm256_cmp_pd(v, lo, _CMP_LT_OS), lo, selectWide(_mm256_cmp_pd(hi, v, _CMP_LT_OS), hi, v));
}

}  // namespace ov
#endif
