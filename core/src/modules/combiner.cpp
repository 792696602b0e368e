/*
 * Scales two inputs by their own gains and joins them with the selected operation, falling back to
 * a sum.
 */
#include "modules/combiner.h"

#include <algorithm>

#include "modules/clean_sample.h"

namespace ov {

void Combiner::process(const float* in, float* out) {
    const float a = gainA_ * in[0];
    const float c = gainB_ * in[1];
    float y;
    switch (operation_) {
        case kSub: y = a - c; break;
        case kMul: y = a * c; break;
        // A negative control closes the gate fully; one above 1 adds no boost.
        case kGate: y = a * std::clamp(c, 0.0f, 1.0f); break;
        case kMorph: y = a + (c - a) * morph_; break;
        case kMin: y = std::min(a, c); break;
        case kMax: y = std::max(a, c); break;
        default: y = a + c; break;
    }
    out[0] = cleanSample(y);
}

}  // namespace ov
