#pragma once
// ov::Shaper: the waveshaper (shaper 1, shaper 2 behind its two taps, and the effects'
// push and pull stages): the input driven into one of four anti-aliased curves (TUBE, TAPE,
// DIODE, FOLD; ov::ShaperKernels), mixed with the dry signal by `mix` (0 = dry, 1 = wet).
// At mix 0 or below the input passes unchanged and no curve runs, so a new shaper is
// transparent. Quality 0..4 picks the kernel family (0-2 at 4x first order, 3-4 with second
// order or 8x); a change across the families crossfades from the old kernel over 96 samples,
// a change within a family is instant.
// 1 in, 1 out. Construction: 96000 Hz, drive 1 (range 1..100), mix 0, curve TUBE, quality 4
// as both the current and the previous quality, no crossfade pending; the kernels' stage
// block is allocated here and freed with the shaper. A non-finite input sample is shaped as 0.
// Cost: nothing at mix 0; one kernel per sample (see shaper_kernels.h), two while crossfading.
#include "modules/module.h"
#include "modules/shaper_kernels.h"

namespace ov {

class Shaper final : public Module {
public:
    static constexpr double kDefaultRate = 96000.0;
    static constexpr int32_t kCrossfadeSamples = 96;

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 1;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    // process(&in, &out) here and, with -in, mirror.process(.., &mirrorOut): the bits of the two
    // calls, with the mirror's up stages sharing this shaper's dot products where both run the
    // same second-order kernel (ShaperKernels::processMirrored). The mirror must have been fed
    // the negation of this shaper's input since both were last reset (a push-pull pair driven
    // only through this call).
    void processMirrored(float in, Shaper& mirror, float& out, float& mirrorOut);
    // processMirrored on two such pairs (a stereo pair's channels): out[0], out[1] from pushA and
    // pullA fed inA, out[2], out[3] from pushB and pullB fed inB, all four kernels' steps in turn
    // where both pairs share their up stages. The bits of the separate calls.
    static void processMirroredTwo(Shaper& pushA, Shaper& pullA, float inA, Shaper& pushB, Shaper& pullB, float inB,
                                   float* out);
    GraphKernel graphKernel() const override;

    void setMix(float mix);  // clamped to 0..1 (NaN: 0)
    // drive = clamp(x, 1, 100); the fold gain follows.
    void setDrive(float drive) { kernels_.setDrive(drive); }
    // ShaperKernels::kTube .. kFold; any other value passes the input unchanged.
    void setCurve(int32_t curve) { kernels_.setCurve(curve); }
    // Quality 0..4 (values above 4 read as 4).
    void setQuality(int32_t quality);

    double sampleRate() const { return sampleRate_; }
    float drive() const { return kernels_.drive(); }
    int32_t curve() const { return kernels_.curve(); }
    float mix() const { return mix_; }
    int32_t quality() const { return quality_; }
    int32_t previousQuality() const { return previousQuality_; }
    int32_t transition() const { return transition_; }
    double lastOutput() const { return lastOutput_; }

private:
    // Whether processMirrored with this mirror needs no fade and no dry path apart.
    bool plainWith(const Shaper& mirror) const {
        return mix_ > 0.0f && mirror.mix_ > 0.0f && transition_ <= 0 && mirror.transition_ <= 0;
    }
    // The output of a kernel result y for the cleaned input x: dry mix and output hygiene.
    float finish(float x, double y);

    ShaperKernels kernels_;
    double lastOutput_ = 0.0;
    double sampleRate_ = kDefaultRate;
    float mix_ = 0.0f;
    int32_t quality_ = 4;
    int32_t previousQuality_ = 4;
    int32_t transition_ = 0;
};

}  // namespace ov
