#include "modules/filter_mix.h"

#include <algorithm>
#include <cmath>

#include "dsp/clip_curves.h"

namespace ov {

void FilterMix::reset() {
    lastOutput_ = 0.0f;
    twinOutput_ = 0.0f;
}

void FilterMix::setBalance(float balance) {
    // A NaN (a broken modulation sum) would pass the clamp and silence or poison the mix:
    // the previous balance stays, as with the filters' own setters.
    if (std::isnan(balance)) return;
    const float b = std::clamp(balance, 0.0f, 1.0f);
    weight1_ = std::min(2.0f * (1.0f - b), 1.0f);
    weight2_ = std::min(2.0f * b, 1.0f);
}

float FilterMix::combine(float a, float b) const {
    switch (mode_) {
        case kSlot1: return a;
        case kSlot2: return b;
        default: return softClip3(weight2_ * b + weight1_ * a);
    }
}

void FilterMix::process(const float* in, float* out) {
    out[0] = combine(in[0], in[1]);
    lastOutput_ = out[0];
    if (twinEnabled_) {
        const float c = twinSource1_ != nullptr ? *twinSource1_ : 0.0f;
        const float d = twinSource2_ != nullptr ? *twinSource2_ : 0.0f;
        twinOutput_ = combine(c, d);
    }
}

GraphKernel FilterMix::graphKernel() const { return &directKernel<FilterMix>; }

}  // namespace ov
