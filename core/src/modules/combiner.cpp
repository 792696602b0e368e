#include "modules/combiner.h"

#include <algorithm>

namespace ov {

void Combiner::process(const float* in, float* out) {
    const float a = gainA_ * in[0];
    const float c = gainB_ * in[1];
    switch (operation_) {
        case kSub: out[0] = a - c; break;
        case kMul: out[0] = a * c; break;
        case kGate: out[0] = a * std::clamp(c, 0.0f, 1.0f); break;
        case kMorph: out[0] = a + (c - a) * morph_; break;
        case kMin: out[0] = std::min(a, c); break;
        case kMax: out[0] = std::max(a, c); break;
        default: out[0] = a + c; break;
    }
}

}  // namespace ov
