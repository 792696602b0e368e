#include "dsp/upsampler_2x.h"

#include <algorithm>

namespace ov {

void Upsampler2x::setTaps(const std::array<float, kTaps>& design) {
    for (int k = 0; k < kPhaseTaps; ++k) {
        phase0_[k] = 2.0f * design[2 * k];
        // By symmetry design[31 - 2k] equals design[2k - 1]: the odd phase's taps, oldest first.
        phase1_[k] = k == 0 ? 0.0f : 2.0f * design[kTaps - 2 * k];
    }
}

void Upsampler2x::reset() {
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    position_ = 0;
}

}  // namespace ov
