#include "dsp/downsampler_2x.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace ov {

// Cold: runs where the owner prepares (kept small).
__attribute__((cold)) void Downsampler2x::setTaps(const std::array<float, kTaps>& design) {
    std::copy(design.begin(), design.end(), taps_);
    for (int k = 0; k < kTaps; ++k)
        for (int j = 0; j < 4; ++j) laneTaps_[4 * k + j] = design[static_cast<std::size_t>(k)];
}

void Downsampler2x::reset() {
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    position_ = 0;
}

// Lane j of step k is tap k times history[start + k + j]: lane 0 is the window of the first
// pair, lane 2 the window two samples later (lanes 1 and 3 are not used).
void Downsampler2x::processTwo(const float* in, float* out) {
    write(in[0]);
    write(in[1]);
    const float* window = history_ + windowStart();
    write(in[2]);
    write(in[3]);
#if defined(__SSE2__) || defined(_M_X64)
    __m128 acc = _mm_setzero_ps();
    for (int k = 0; k < kTaps; ++k)
        acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(laneTaps_ + 4 * k), _mm_loadu_ps(window + k)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, acc);
    out[0] = lanes[0];
    out[1] = lanes[2];
#else
    out[0] = firDot31(taps_, window);
    out[1] = firDot31(taps_, window + 2);
#endif
}

}  // namespace ov
