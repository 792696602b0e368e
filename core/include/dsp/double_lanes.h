#pragma once
// Small helpers for code that steps two independent scalar computations as the two lanes of one
// SSE2 register (two delay lines, two voices, two ears). A lane must equal its scalar form to the
// bit, so only exact operations belong here: packed adds, multiplies and divides round as scalar
// ones do, and a scalar branch becomes a mask that selects the value the branch would take.
// Defined only where SSE2 is (x86-64); callers keep their scalar form for other targets.
#include <limits>

#include "dsp/clean_state.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define OV_DOUBLE_LANES 1

namespace ov {

// mask ? yes : no, per lane (mask lanes all ones or all zeros, as comparisons give).
inline __m128d selectLanes(__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// The lanes cleanState keeps as they are (all ones), the others all zeros.
inline __m128d keptLanes(__m128d v) {
    const __m128d a = _mm_andnot_pd(_mm_set1_pd(-0.0), v);
    return _mm_and_pd(_mm_cmpge_pd(a, _mm_set1_pd(kStateFloor)),
                      _mm_cmple_pd(a, _mm_set1_pd(std::numeric_limits<double>::max())));
}

// cleanState per lane.
inline __m128d cleanLanes(__m128d v) { return _mm_and_pd(keptLanes(v), v); }

// std::fabs per lane.
inline __m128d absLanes(__m128d v) { return _mm_andnot_pd(_mm_set1_pd(-0.0), v); }

// std::clamp(v, lo, hi) per lane: lo when v < lo, else hi when hi < v, else v.
inline __m128d clampLanes(__m128d v, __m128d lo, __m128d hi) {
    return selectLanes(_mm_cmplt_pd(v, lo), lo, selectLanes(_mm_cmplt_pd(hi, v), hi, v));
}

// Two doubles that live apart (the same member of two objects) into one register, and back.
inline __m128d loadLanes(const double& a, const double& b) { return _mm_loadh_pd(_mm_load_sd(&a), &b); }

inline void storeLanes(__m128d v, double& a, double& b) {
    _mm_storel_pd(&a, v);
    _mm_storeh_pd(&b, v);
}

inline double lane0(__m128d v) { return _mm_cvtsd_f64(v); }
inline double lane1(__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }

}  // namespace ov
#endif
