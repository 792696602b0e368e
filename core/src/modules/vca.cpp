#include "modules/vca.h"

#include <algorithm>
#include <cmath>

namespace ov {

void Vca::process(const float* in, float* out) {
    if (plain_) {
        out[0] = in[0] * std::max(in[1], 0.0f);
        return;
    }
    float c = std::max(in[1] + offset_, 0.0f);
    if (response_ == kExp) c = c > 0.0f ? std::pow(10.0f, (c - 1.0f) * expRangeDb_ * 0.05f) : 0.0f;
    out[0] = feedthrough_ * 0.001f * in[1] + c * in[0];
}

void Vca::setResponse(int32_t response) {
    response_ = response == kExp ? kExp : kLinear;
    updatePlain();
}

void Vca::setOffset(float offset) {
    offset_ = std::clamp(offset, 0.0f, 1.0f);
    updatePlain();
}

void Vca::setCvFeedthrough(float feedthrough) {
    feedthrough_ = std::clamp(feedthrough, 0.0f, 1.0f);
    updatePlain();
}

}  // namespace ov
