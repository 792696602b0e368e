#include "dsp/fir243_decimator.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "dsp/double_lanes_wide.h"

namespace ov {

#if defined(OV_WIDE_LANES)
namespace {

// Outputs [i0, i0 + 32 x groups) eight to a register, four registers at a time, every
// output's chain the scalar one: acc = acc + tap x sample, a rounded multiply then a rounded
// add, taps in increasing k (the target has no fused multiply-add to contract them into). The
// pairs of taps 2m and 2m + 1 read odd_ and even_ at the same offset. Returns the next i0.
__attribute__((target("avx"))) inline void termAvx(float tap, const float* src, __m256& a0, __m256& a1, __m256& a2,
                                                   __m256& a3) {
    const __m256 t = _mm256_set1_ps(tap);
    a0 = _mm256_add_ps(a0, _mm256_mul_ps(t, _mm256_loadu_ps(src)));
    a1 = _mm256_add_ps(a1, _mm256_mul_ps(t, _mm256_loadu_ps(src + 8)));
    a2 = _mm256_add_ps(a2, _mm256_mul_ps(t, _mm256_loadu_ps(src + 16)));
    a3 = _mm256_add_ps(a3, _mm256_mul_ps(t, _mm256_loadu_ps(src + 24)));
}

__attribute__((target("avx"))) int32_t convolveGroupsAvx(const float* taps, const float* even, const float* odd,
                                                          int32_t half, float* out, int32_t n) {
    int32_t i0 = 0;
    for (; i0 + 32 <= n; i0 += 32) {
        __m256 a0 = _mm256_setzero_ps(), a1 = _mm256_setzero_ps(), a2 = _mm256_setzero_ps(),
               a3 = _mm256_setzero_ps();
        for (int32_t m = 0; m < half; ++m) {
            termAvx(taps[2 * m], odd + half - m + i0, a0, a1, a2, a3);
            termAvx(taps[2 * m + 1], even + half - m + i0, a0, a1, a2, a3);
        }
        termAvx(taps[2 * half], odd + i0, a0, a1, a2, a3);
        _mm256_storeu_ps(out + i0, a0);
        _mm256_storeu_ps(out + i0 + 8, a1);
        _mm256_storeu_ps(out + i0 + 16, a2);
        _mm256_storeu_ps(out + i0 + 24, a3);
    }
    for (; i0 + 8 <= n; i0 += 8) {
        __m256 a = _mm256_setzero_ps();
        for (int32_t m = 0; m < half; ++m) {
            a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_set1_ps(taps[2 * m]), _mm256_loadu_ps(odd + half - m + i0)));
            a = _mm256_add_ps(a,
                              _mm256_mul_ps(_mm256_set1_ps(taps[2 * m + 1]), _mm256_loadu_ps(even + half - m + i0)));
        }
        a = _mm256_add_ps(a, _mm256_mul_ps(_mm256_set1_ps(taps[2 * half]), _mm256_loadu_ps(odd + i0)));
        _mm256_storeu_ps(out + i0, a);
    }
    return i0;
}

}  // namespace
#endif

Fir243Decimator::Fir243Decimator(bool wideVectors) {
    const Fir243 design;
    std::copy(design.taps(), design.taps() + kTaps, taps_);
#if defined(OV_WIDE_LANES)
    avx_ = wideVectors && hasWideLanes();
#endif
}

void Fir243Decimator::reset() {
    std::fill(std::begin(even_), std::end(even_), 0.0f);
    std::fill(std::begin(odd_), std::end(odd_), 0.0f);
}

void Fir243Decimator::process(const float* in, float* out, int32_t n) {
    n = std::clamp(n, 0, kMaxOutputs);
    for (int32_t i = 0; i < n; ++i) {
        even_[kHalfHistory + i] = in[2 * i];
        odd_[kHalfHistory + i] = in[2 * i + 1];
    }
    if (out != nullptr && n > 0) {
        // Output i's newest sample is line sample 243 + 2i; tap k reads line
        // sample 243 + 2i - k: an odd one for even k, an even one for odd k.
        auto source = [this](int k) {
            return (k % 2 == 0) ? odd_ + kHalfHistory - k / 2 : even_ + kHalfHistory - (k - 1) / 2;
        };
        // Sixteen outputs at a time stay in registers through all 243 taps;
        // their sixteen chains run side by side.
        constexpr int32_t kGroup = 16;
        int32_t i0 = 0;
#if defined(OV_WIDE_LANES)
        if (avx_) i0 = convolveGroupsAvx(taps_, even_, odd_, kHalfHistory, out, n);
#endif
        for (; i0 + kGroup <= n; i0 += kGroup) {
            float acc[kGroup] = {};
            for (int k = 0; k < kTaps; ++k) {
                const float tap = taps_[k];
                const float* src = source(k) + i0;
                for (int32_t j = 0; j < kGroup; ++j) acc[j] += tap * src[j];
            }
            std::copy(acc, acc + kGroup, out + i0);
        }
        for (; i0 < n; ++i0) {
            float acc = 0.0f;
            for (int k = 0; k < kTaps; ++k) acc += taps_[k] * source(k)[i0];
            out[i0] = acc;
        }
    }
    // Keep the 242 newest samples.
    std::memmove(even_, even_ + n, sizeof(float) * kHalfHistory);
    std::memmove(odd_, odd_ + n, sizeof(float) * kHalfHistory);
}

}  // namespace ov
