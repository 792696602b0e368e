#include "modules/vca.h"

#include <algorithm>
#include <cmath>

#include "modules/clean_sample.h"

namespace ov {

namespace {
// NaN reads as 0.
float unitClamp(float x) { return x > 0.0f ? std::min(x, 1.0f) : 0.0f; }
}  // namespace

void Vca::process(const float* in, float* out) {
    if (plain_) {
        out[0] = cleanSample(in[0] * std::max(in[1], 0.0f));
        return;
    }
    float c = std::max(in[1] + offset_, 0.0f);
    if (response_ == kExp) {
        // Full control is unity gain: an exponential amplifier driven past it (an overshooting
        // envelope plus the offset) stays at unity instead of adding up to +expRangeDb of gain.
        if (c > 0.0f) {
            const float exponent = (std::min(c, 1.0f) - 1.0f) * expRangeDb_ * 0.05f;
            if (!(exponent == expExponent_)) {  // pow(10, -0) is pow(10, +0): equal arguments, equal powers
                expExponent_ = exponent;
                expGain_ = std::pow(10.0f, exponent);
            }
            c = expGain_;
        } else {
            c = 0.0f;
        }
    }
    out[0] = cleanSample(feedthrough_ * 0.001f * in[1] + c * in[0]);
}

GraphKernel Vca::graphKernel() const { return &directKernel<Vca>; }

namespace {

// A run: the plain amplifier (linear, no offset, no feedthrough) in one loop the compiler can
// vectorise, otherwise process sample by sample.
void runVca(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n) {
    const Vca& v = static_cast<const Vca&>(module);
    if (!v.plain()) return directRunKernel<Vca>(module, base, offsets, out, n);
    const float* audio = base + offsets[0];
    const float* cv = base + offsets[1];
    for (int32_t i = 0; i < n; ++i) out[i] = cleanSample(audio[i] * std::max(cv[i], 0.0f));
}

}  // namespace

RunKernel Vca::runKernel() const { return &runVca; }

void Vca::setResponse(int32_t response) {
    response_ = response == kExp ? kExp : kLinear;
    updatePlain();
}

void Vca::setOffset(float offset) {
    offset_ = unitClamp(offset);
    updatePlain();
}

void Vca::setExpRangeDb(float db) { expRangeDb_ = std::isfinite(db) ? db : kDefaultExpRangeDb; }

void Vca::setCvFeedthrough(float feedthrough) {
    feedthrough_ = unitClamp(feedthrough);
    updatePlain();
}

}  // namespace ov
