#pragma once
// The brigade voice's scalar steps as SSE2 lanes, each lane in the scalar's operations and order
// (so to the bit): the envelope step, the Catmull-Rom read between four charges and the
// brigade's curve. Shared by the voice's own pair (bucket_brigade_voice.cpp) and the ensemble's
// lanes (brigade_lanes.cpp).
#include "dsp/double_lanes.h"
#include "fx/modulation/bucket_brigade_voice.h"

#if defined(OV_DOUBLE_LANES)
namespace ov::brigade_lanes {

// std::max(cleanState(a level + (1 - a) envelope), floor).
inline __m128d envelopeStep(__m128d envelope, __m128d level, __m128d a) {
    const __m128d floor = _mm_set1_pd(BucketBrigadeVoice::kEnvelopeFloor);
    const __m128d e =
        cleanLanes(_mm_add_pd(_mm_mul_pd(a, level), _mm_mul_pd(_mm_sub_pd(_mm_set1_pd(1.0), a), envelope)));
    return selectLanes(_mm_cmplt_pd(e, floor), floor, e);
}

// x0 + 0.5 t (x1 - xm1 + t (2 xm1 - 5 x0 + 4 x1 - x2 + t (3 (x0 - x1) + x2 - xm1))).
inline __m128d catmullRom(__m128d t, __m128d xm1, __m128d x0, __m128d x1, __m128d x2) {
    const __m128d cubic = _mm_sub_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(3.0), _mm_sub_pd(x0, x1)), x2), xm1);
    const __m128d square = _mm_sub_pd(
        _mm_add_pd(_mm_sub_pd(_mm_mul_pd(_mm_set1_pd(2.0), xm1), _mm_mul_pd(_mm_set1_pd(5.0), x0)),
                   _mm_mul_pd(_mm_set1_pd(4.0), x1)),
        x2);
    const __m128d inner = _mm_add_pd(_mm_sub_pd(x1, xm1), _mm_mul_pd(t, _mm_add_pd(square, _mm_mul_pd(t, cubic))));
    return _mm_add_pd(x0, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.5), t), inner));
}

// r - 0.0015 r^2 - 0.006 r^3 + 0.0015, held at 0.9925 above 1 and -0.9955 below -1.
inline __m128d brigadeCurve(__m128d r) {
    const __m128d p = _mm_set1_pd(0.0015);
    const __m128d bent = _mm_add_pd(
        _mm_sub_pd(_mm_sub_pd(r, _mm_mul_pd(_mm_mul_pd(p, r), r)), _mm_mul_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(0.006), r), r), r)),
        p);
    return selectLanes(_mm_cmpgt_pd(r, _mm_set1_pd(1.0)), _mm_set1_pd(0.9925),
                       selectLanes(_mm_cmplt_pd(r, _mm_set1_pd(-1.0)), _mm_set1_pd(-0.9955), bent));
}

}  // namespace ov::brigade_lanes
#endif
