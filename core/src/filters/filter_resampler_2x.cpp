#include "filters/filter_resampler_2x.h"

#include <algorithm>

#include "dsp/fir_design.h"

namespace ov {

std::array<float, kFilterResamplerTaps> designFilterResampler() { return designKaiserSinc23(0.2375, 9.0); }

void FilterUpsampler2x::setTaps(const std::array<float, kFilterResamplerTaps>& design) {
    for (int k = 0; k < kPhaseTaps; ++k) {
        phaseA_[k] = 2.0f * design[2 * k];
        // By symmetry design[23 - 2k] equals design[2k - 1]: the odd phase, oldest first.
        phaseB_[k] = k == 0 ? 0.0f : 2.0f * design[kFilterResamplerTaps - 2 * k];
    }
}

void FilterUpsampler2x::reset() {
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    index_ = 0;
}

void FilterDownsampler2x::setTaps(const std::array<float, kFilterResamplerTaps>& design) {
    std::copy(design.begin(), design.end(), taps_);
}

void FilterDownsampler2x::reset() {
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    index_ = 0;
}

}  // namespace ov
