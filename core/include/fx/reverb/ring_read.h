#pragma once
// The reverb's one fractional delay read: `delay` samples behind position `at` of a ring of
// `length` entries, linearly interpolated (0 <= delay < length - 1). Shared by the pre-delay,
// the tank lines, the shimmer delay, the grain voices and the early taps.
#include <cstdint>

#include "dsp/double_lanes.h"

namespace ov {

// Where a read `delay` samples behind `at` falls: the two neighbouring entries and the fraction
// of the way from i0 to i1.
struct RingPosition {
    int32_t i0, i1;
    double frac;
};

inline RingPosition ringPosition(int32_t length, int32_t at, double delay) {
    double position = at - delay;
    if (position < 0.0) position += length;
    auto i0 = static_cast<int32_t>(position);
    const double frac = position - i0;
    if (i0 >= length) i0 -= length;
    return {i0, i0 + 1 == length ? 0 : i0 + 1, frac};
}

inline double ringRead(const double* buffer, int32_t length, int32_t at, double delay) {
    const RingPosition r = ringPosition(length, at, delay);
    return buffer[r.i0] + (buffer[r.i1] - buffer[r.i0]) * r.frac;
}

#if defined(OV_DOUBLE_LANES)
// ringPosition for two reads as the lanes of one register (each lane the scalar operations): the
// reads `delay` behind `at` in rings of `length` entries (the low two 32-bit lanes of at and
// length). Returns the fractions; the neighbouring entries' indices go to i0 and i1.
inline __m128d ringPositionLanes(__m128i at, __m128i length, __m128d delay, __m128i& i0, __m128i& i1) {
    __m128d position = _mm_sub_pd(_mm_cvtepi32_pd(at), delay);
    position = selectLanes(_mm_cmplt_pd(position, _mm_setzero_pd()), _mm_add_pd(position, _mm_cvtepi32_pd(length)), position);
    i0 = _mm_cvttpd_epi32(position);
    const __m128d frac = _mm_sub_pd(position, _mm_cvtepi32_pd(i0));
    i0 = _mm_sub_epi32(i0, _mm_and_si128(_mm_cmpgt_epi32(i0, _mm_sub_epi32(length, _mm_set1_epi32(1))), length));
    i1 = _mm_add_epi32(i0, _mm_set1_epi32(1));
    i1 = _mm_andnot_si128(_mm_cmpeq_epi32(i1, length), i1);
    return frac;
}

// ringRead for two reads as lanes: lane k reads buffer k at the lanes' positions.
inline __m128d ringReadLanes(const double* buffer0, const double* buffer1, __m128i at, __m128i length, __m128d delay) {
    __m128i i0, i1;
    const __m128d frac = ringPositionLanes(at, length, delay, i0, i1);
    const __m128d x0 = loadLanes(buffer0[_mm_cvtsi128_si32(i0)], buffer1[_mm_cvtsi128_si32(_mm_srli_si128(i0, 4))]);
    const __m128d x1 = loadLanes(buffer0[_mm_cvtsi128_si32(i1)], buffer1[_mm_cvtsi128_si32(_mm_srli_si128(i1, 4))]);
    return _mm_add_pd(x0, _mm_mul_pd(_mm_sub_pd(x1, x0), frac));
}
#endif

}  // namespace ov
