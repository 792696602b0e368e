// The complex-double kernels behind SpectrumLanes::Pairs (SSE2) and ::Wide (AVX, compiled for
// that target only and called once the processor is known to run it). A product x y is
// (xr y) plus or minus (xi y swapped): per part the scalar code's two products and its add or
// subtract (subtracting is adding the negated product, to the bit); nothing is fused.
#pragma once

#include <cstdint>

#include "dsp/double_lanes_wide.h"

#if defined(OV_WIDE_LANES)

namespace ov::spectrum_x86 {

// x y for one complex value per register; xr and xi hold x's parts twice each.
inline __m128d productPair(__m128d xr, __m128d xi, __m128d y) {
    const __m128d q = _mm_mul_pd(xi, _mm_shuffle_pd(y, y, 1));
    return _mm_add_pd(_mm_mul_pd(xr, y), _mm_xor_pd(q, _mm_set_pd(0.0, -0.0)));  // re: p - q, im: p + q
}

inline void accumulatePair(double* sum, const double* u, const double* h) {
    const __m128d x = _mm_loadu_pd(u);
    const __m128d t = productPair(_mm_unpacklo_pd(x, x), _mm_unpackhi_pd(x, x), _mm_loadu_pd(h));
    _mm_storeu_pd(sum, _mm_add_pd(_mm_loadu_pd(sum), t));
}

// Two complex values per register: xr = (x0r, x0r, x1r, x1r), xi likewise.
__attribute__((target("avx"))) inline __m256d productWide(__m256d xr, __m256d xi, __m256d y) {
    return _mm256_addsub_pd(_mm256_mul_pd(xr, y), _mm256_mul_pd(xi, _mm256_permute_pd(y, 0x5)));
}

// accumulateSpectrumProduct over whole pairs of bins; returns the first bin left.
__attribute__((target("avx"))) inline int32_t accumulateWide(double* sum, const double* u, const double* h,
                                                             int32_t bins) {
    int32_t b = 0;
    for (; b + 2 <= bins; b += 2) {
        const __m256d x = _mm256_loadu_pd(u + 2 * b);
        const __m256d t = productWide(_mm256_movedup_pd(x), _mm256_permute_pd(x, 0xF), _mm256_loadu_pd(h + 2 * b));
        _mm256_storeu_pd(sum + 2 * b, _mm256_add_pd(_mm256_loadu_pd(sum + 2 * b), t));
    }
    return b;
}

// The sums over k = 0 .. count - 1, in that order from 0, of the products u_k h_k for the first
// `pairs` pairs of bins (a multiple of kSumBlock): per bin what accumulateWide gives when called
// for each k in turn on a zeroed sum, written into sum. Each block of pairs is summed in
// registers over every k before it is stored, and each u_k is split in registers as
// accumulateWide splits it, so the ring of input spectra needs no second copy. The 2 x count
// spectra are read a block at a time, too many streams for the hardware to see coming, so each
// pass asks for the lines of its next block (the pass there comes back to them count spectra on).
inline constexpr int32_t kSumBlock = 8;
__attribute__((target("avx"))) inline void sumProductsWide(double* sum, const double* const* u,
                                                           const double* const* h, int32_t count, int32_t pairs) {
    for (int32_t j0 = 0; j0 < pairs; j0 += kSumBlock) {
        __m256d acc[kSumBlock];
        for (__m256d& a : acc) a = _mm256_setzero_pd();
        const int32_t next = j0 + kSumBlock < pairs ? 4 * kSumBlock : 0;
        for (int32_t k = 0; k < count; ++k) {
            const double* x = u[k] + 4 * j0;
            const double* y = h[k] + 4 * j0;
            // The next block's 4 kSumBlock doubles of each: 4 cache lines of 64 bytes.
            for (int32_t line = 0; line < 4 * kSumBlock; line += 8) {
                _mm_prefetch(reinterpret_cast<const char*>(x + next + line), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(y + next + line), _MM_HINT_T0);
            }
            for (int32_t j = 0; j < kSumBlock; ++j) {
                const __m256d v = _mm256_loadu_pd(x + 4 * j);
                const __m256d t = productWide(_mm256_movedup_pd(v), _mm256_permute_pd(v, 0xF), _mm256_loadu_pd(y + 4 * j));
                acc[j] = _mm256_add_pd(acc[j], t);
            }
        }
        for (int32_t j = 0; j < kSumBlock; ++j) _mm256_storeu_pd(sum + 4 * (j0 + j), acc[j]);
    }
}

}  // namespace ov::spectrum_x86
#endif
