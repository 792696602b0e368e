#include "dsp/fir243_decimator.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ov {

Fir243Decimator::Fir243Decimator() {
    const Fir243 design;
    std::copy(design.taps(), design.taps() + kTaps, taps_);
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
