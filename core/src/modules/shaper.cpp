/*
 * Runs a sample through the shaping kernels at the current quality, mixes it with the dry input,
 * and crossfades when a quality change moves between the two kernel families. The mirrored methods
 * drive one or two pairs on opposite-sign inputs and share kernel work when both sides qualify.
 * Every path that runs the kernels ends in finish(), which stores the wet output that the next
 * family change is primed on.
 */
#include "modules/shaper.h"

#include <algorithm>

#include "modules/clean_sample.h"

namespace ov {

namespace {
// Going from quality 1 to 2 stays in one family and needs no fade, while 2 to 3 crosses over.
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
    // Setting the same quality again must not restart a fade that is under way.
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

// NaN fails the comparison and becomes 0, so mix_ stays in [0, 1].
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
        // The old family keeps its own state and still runs during the fade. The first faded
        // sample is purely z, the old output; halfway through, both weigh 0.5.
        y = (1.0 - static_cast<double>(transition_) / kCrossfadeSamples) * (y - z) + z;
        --transition_;
    }
    out[0] = finish(x, y);
}

float Shaper::finish(float x, double y) {
    // Stored before the dry mix, because enterFamily() primes the delays with wet kernel output.
    lastOutput_ = y;
    if (mix_ < 1.0f) y = x + (y - x) * static_cast<double>(mix_);
    return cleanSample(static_cast<float>(y));
}

// Out of line: processMirroredTwo falls back to it, and one copy serves both.
__attribute__((noinline)) void Shaper::processMirrored(float in, Shaper& mirror, float& out, float& mirrorOut) {
    const float minusIn = -in;
    // The shared path below has no crossfade, so whatever plainWith() refuses goes through
    // process() on each side.
    if (!plainWith(mirror)) {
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

void Shaper::processMirroredTwo(Shaper& pushA, Shaper& pullA, float inA, Shaper& pushB, Shaper& pullB, float inB,
                                float* out) {
    const float x[2] = {cleanSample(inA), cleanSample(inB)};
    const float mx[2] = {cleanSample(-inA), cleanSample(-inB)};
    // One pair failing the test sends both to processMirrored(), where each pair is tested again
    // by itself.
    const bool shared = pushA.plainWith(pullA) && pushB.plainWith(pullB) &&
                        pushA.kernels_.sharesWith(pullA.kernels_, pushA.quality_, pullA.quality_, x[0], mx[0]) &&
                        pushB.kernels_.sharesWith(pullB.kernels_, pushB.quality_, pullB.quality_, x[1], mx[1]);
    if (!shared) {
        pushA.processMirrored(inA, pullA, out[0], out[1]);
        pushB.processMirrored(inB, pullB, out[2], out[3]);
        return;
    }
    // Push and pull alternate here, and y comes back in the same order.
    ShaperKernels* const kernels[4] = {&pushA.kernels_, &pullA.kernels_, &pushB.kernels_, &pullB.kernels_};
    const double xs[2] = {x[0], x[1]};
    const double mxs[2] = {mx[0], mx[1]};
    double y[4];
    ShaperKernels::mirroredDiode(kernels, xs, mxs, y, 2);
    out[0] = pushA.finish(x[0], y[0]);
    out[1] = pullA.finish(mx[0], y[1]);
    out[2] = pushB.finish(x[1], y[2]);
    out[3] = pullB.finish(mx[1], y[3]);
}

}  // namespace ov
