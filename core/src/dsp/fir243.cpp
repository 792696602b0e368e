#include "dsp/fir243.h"

#include <algorithm>

#include "dsp/fir_design.h"

namespace ov {

Fir243::Fir243() { designKaiserLowpass(taps_, kCutoff, kBeta); }

float Fir243::output() const {
    // The wrap is split into two straight runs so the inner loops carry no modulo; the sum is
    // still taken in increasing k.
    float acc = 0.0f;
    const float* newest = history_ + position_;
    int k = 0;
    for (; k <= position_; ++k) acc += taps_[k] * newest[-k];
    const float* wrapped = newest + kTaps;
    for (; k < kTaps; ++k) acc += taps_[k] * wrapped[-k];
    return acc;
}

void Fir243::reset() {
    std::fill(std::begin(history_), std::end(history_), 0.0f);
    position_ = 0;
}

}  // namespace ov
