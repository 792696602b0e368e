#pragma once
// expInline (dsp/exp_inline.h) on the two lanes of an SSE2 register, each lane in exactly the
// scalar function's operations and order, so each result equals expInline to the bit. Only for
// arguments inside the scalar's inline range, -708 <= x <= 709 (no library fallback here): the
// caller guarantees it. The table read is one scalar load per lane.
#include "dsp/double_lanes.h"
#include "dsp/double_lanes_wide.h"
#include "dsp/exp_inline.h"

#if defined(OV_DOUBLE_LANES)
namespace ov {

inline __m128d expInlineLanes(__m128d x) {
    const __m128d shift = _mm_set1_pd(0x1.8p52);
    const __m128d shifted = _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(0x1.71547652b82fep+7)), shift);
    const __m128i n = _mm_castpd_si128(shifted);  // each lane's low 32 bits: round(x 128 / ln 2)
    const __m128d nd = _mm_sub_pd(shifted, shift);
    const __m128d r = _mm_sub_pd(_mm_sub_pd(x, _mm_mul_pd(nd, _mm_set1_pd(0x1.62e42fefa0000p-8))),
                                 _mm_mul_pd(nd, _mm_set1_pd(0x1.cf79abc9e3b3ap-47)));
    const __m128d inner = _mm_add_pd(
        _mm_set1_pd(0.5),
        _mm_mul_pd(r, _mm_add_pd(_mm_set1_pd(1.0 / 6.0),
                                 _mm_mul_pd(r, _mm_add_pd(_mm_set1_pd(1.0 / 24.0), _mm_mul_pd(r, _mm_set1_pd(1.0 / 120.0)))))));
    const __m128d p = _mm_add_pd(r, _mm_mul_pd(_mm_mul_pd(r, r), inner));
    const __m128d t = _mm_set_pd(kExp2Steps128[_mm_cvtsi128_si32(_mm_srli_si128(n, 8)) & 127],
                                 kExp2Steps128[_mm_cvtsi128_si32(n) & 127]);
    // 2^(n >> 7) from its exponent bits: (n >> 7) + 1023 lies in 1..2046 for the range above,
    // so the low 32 bits of each lane shifted up by 52 are the whole pattern.
    const __m128i k = _mm_add_epi32(_mm_srai_epi32(n, 7), _mm_set1_epi32(1023));
    const __m128d scale = _mm_castsi128_pd(_mm_slli_epi64(k, 52));
    return _mm_mul_pd(_mm_add_pd(t, _mm_mul_pd(t, p)), scale);
}

#if defined(OV_WIDE_AVX)
// expInlineLanes on the four lanes of an AVX register (the same operations per lane, the same
// range).
// 2^(n >> 7) for the low 32 bits n of each 64-bit lane (AVX has no wide integer shifts: two halves).
inline __m128i expWideScaleBits(__m128i n) {
    return _mm_slli_epi64(_mm_add_epi32(_mm_srai_epi32(n, 7), _mm_set1_epi32(1023)), 52);
}

OV_AVX_FUNCTION inline __m256d expInlineWide(__m256d x) {
    const __m256d shift = _mm256_set1_pd(0x1.8p52);
    const __m256d shifted = _mm256_add_pd(_mm256_mul_pd(x, _mm256_set1_pd(0x1.71547652b82fep+7)), shift);
    const __m128i low = _mm_castpd_si128(_mm256_castpd256_pd128(shifted));
    const __m128i high = _mm_castpd_si128(_mm256_extractf128_pd(shifted, 1));
    const __m256d nd = _mm256_sub_pd(shifted, shift);
    const __m256d r = _mm256_sub_pd(_mm256_sub_pd(x, _mm256_mul_pd(nd, _mm256_set1_pd(0x1.62e42fefa0000p-8))),
                                    _mm256_mul_pd(nd, _mm256_set1_pd(0x1.cf79abc9e3b3ap-47)));
    const __m256d inner = _mm256_add_pd(
        _mm256_set1_pd(0.5),
        _mm256_mul_pd(r, _mm256_add_pd(_mm256_set1_pd(1.0 / 6.0),
                                       _mm256_mul_pd(r, _mm256_add_pd(_mm256_set1_pd(1.0 / 24.0),
                                                                      _mm256_mul_pd(r, _mm256_set1_pd(1.0 / 120.0)))))));
    const __m256d p = _mm256_add_pd(r, _mm256_mul_pd(_mm256_mul_pd(r, r), inner));
    const __m256d t = _mm256_set_pd(kExp2Steps128[_mm_cvtsi128_si32(_mm_srli_si128(high, 8)) & 127],
                                    kExp2Steps128[_mm_cvtsi128_si32(high) & 127],
                                    kExp2Steps128[_mm_cvtsi128_si32(_mm_srli_si128(low, 8)) & 127],
                                    kExp2Steps128[_mm_cvtsi128_si32(low) & 127]);
    const __m256d scale = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_castsi128_pd(expWideScaleBits(low))),
                                               _mm_castsi128_pd(expWideScaleBits(high)), 1);
    return _mm256_mul_pd(_mm256_add_pd(t, _mm256_mul_pd(t, p)), scale);
}
#endif

}  // namespace ov
#endif
