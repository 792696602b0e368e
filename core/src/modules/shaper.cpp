#include "modules/shaper.h"

#include <algorithm>

#include "modules/clean_sample.h"

namespace ov {

namespace {
bool sameFamily(int32_t a, int32_t b) { return (a >= 3) == (b >= 3); }
}  // namespace

void Shaper::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    kernels_.prepare();
    reset();
}

void Shaper::reset() {
    kernels_.reset();
    transition_ = 0;
    lastOutput_ = 0.0;
}

void Shaper::setQuality(int32_t quality) {
    const int32_t m = std::clamp(quality, 0, 4);
    if (m == quality_) return;
    previousQuality_ = quality_;
    quality_ = m;
    if (sameFamily(m, previousQuality_)) {
        transition_ = 0;
        return;
    }
    // The entering family starts from clean filters, primed on the last output, and fades
    // in over the old one.
    kernels_.enterFamily(m, lastOutput_);
    transition_ = kCrossfadeSamples;
}

void Shaper::setMix(float mix) { mix_ = mix > 0.0f ? std::min(mix, 1.0f) : 0.0f; }

void Shaper::process(const float* in, float* out) {
    // A non-finite sample enters as silence: the oversampling stages would otherwise carry it
    // through their histories for a whole filter length.
    const float x = cleanSample(in[0]);
    if (mix_ <= 0.0f) {
        out[0] = x;
        return;
    }
    double y = kernels_.processMode(quality_, x);
    if (transition_ > 0) {
        const double z = kernels_.processMode(previousQuality_, x);
        y = (1.0 - static_cast<double>(transition_) / kCrossfadeSamples) * (y - z) + z;
        --transition_;
    }
    out[0] = finish(x, y);
}

float Shaper::finish(float x, double y) {
    lastOutput_ = y;
    if (mix_ < 1.0f) y = x + (y - x) * static_cast<double>(mix_);
    return cleanSample(static_cast<float>(y));
}

void Shaper::processMirrored(float in, Shaper& mirror, float& out, float& mirrorOut) {
    const float minusIn = -in;
    if (mix_ <= 0.0f || mirror.mix_ <= 0.0f || transition_ > 0 || mirror.transition_ > 0) {
        process(&in, &out);
        mirror.process(&minusIn, &mirrorOut);
        return;
    }
    const float x = cleanSample(in);
    const float mx = cleanSample(minusIn);
    double y;
    double my;
    kernels_.processMirrored(quality_, x, mirror.kernels_, mirror.quality_, mx, y, my);
    out = finish(x, y);
    mirrorOut = mirror.finish(mx, my);
}

GraphKernel Shaper::graphKernel() const { return &directKernel<Shaper>; }

}  // namespace ov
