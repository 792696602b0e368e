#include "dsp/downsampler_2x.h"

#include <algorithm>

namespace ov {

void Downsampler2x::setTaps(const std::array<float, kTaps>& design) {
    std::copy(design.begin(), design.end(), taps_);
}

void Downsampler2x::reset() {
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    position_ = 0;
}

}  // namespace ov
