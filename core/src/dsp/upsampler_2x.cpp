#include "dsp/upsampler_2x.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace ov {

// Cold: runs where the owner prepares (kept small).
__attribute__((cold)) void Upsampler2x::setTaps(const std::array<float, kTaps>& design) {
    for (int k = 0; k < kPhaseTaps; ++k) {
        phase0_[k] = 2.0f * design[2 * k];
        // By symmetry design[31 - 2k] equals design[2k - 1]: the odd phase's taps, oldest first.
        phase1_[k] = k == 0 ? 0.0f : 2.0f * design[kTaps - 2 * k];
        laneTaps_[4 * k] = laneTaps_[4 * k + 2] = phase0_[k];
        laneTaps_[4 * k + 1] = laneTaps_[4 * k + 3] = phase1_[k];
    }
}

void Upsampler2x::reset() {
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    position_ = 0;
}

// window[2k] = window[2k + 1] is the window's sample k, window[2k + 2] = window[2k + 3] the one
// after it: lane j of step k is laneTaps_[4k + j] times window[2k + j].
void Upsampler2x::dots(const float* window, float* out) const {
#if defined(__SSE2__) || defined(_M_X64)
    __m128 acc = _mm_setzero_ps();
    for (int k = 0; k < kPhaseTaps; ++k)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(laneTaps_ + 4 * k), _mm_loadu_ps(window + 2 * k)));
    _mm_storeu_ps(out, acc);
#else
    float acc[4] = {};
    for (int k = 0; k < kPhaseTaps; ++k)
        for (int j = 0; j < 4; ++j) acc[j] += laneTaps_[4 * k + j] * window[2 * k + j];
    for (int j = 0; j < 4; ++j) out[j] = acc[j];
#endif
}

}  // namespace ov
