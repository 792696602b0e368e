#pragma once
// ov::Mixer: the voice's eight-channel mixer. Inputs 0..3 oscillators 1..4, 4 noise, 5 the
// feedback return, 6 the external input, 7 the aux channel; each has a gain 0..1.
//   leak (crosstalk, 0..1)  every gain is raised to at least 0.05 x leak, so a closed channel
//                           still bleeds through as on a worn desk
//   fan (setPans)           the four oscillators panned: the main output takes their mid gain,
//                           the twin output (read by the filter slots' twin banks through
//                           twinOutputPtr) their side gain times the width
//   drive (0..1)            an ov::OversamplingSaturator on the main sum (none at 0): ceiling
//                           from 3 down to 0.55, bias, tone low-pass and level compensation for
//                           a 1.25 sine follow p = 1 - (1 - drive)^1.7
// Both outputs end in softClip3: the weighted sum itself while its magnitude is at most 3, and
// never reaching magnitude 5. A non-finite sum counts as silence.
// 8 in, 1 out (the twin signal is a member, not a port). Construction: channel 0 gain 1,
// channels 1..7 gain 0, leak 0, drive 0, the four mid factors 1 and side factors 0 (fan off).
// Cost: a multiply-add per open channel (8 and 4 more while the fan is active); the graph
// kernel reads only the open channels' inputs; the saturator at 1x while driven.
#include "dsp/oversampling_saturator.h"
#include "modules/module.h"

namespace ov {

class Mixer final : public Module {
public:
    static constexpr int32_t kChannels = 8;
    static constexpr int32_t kFanChannels = 4;
    // A closed channel bleeds through at this gain times the leak.
    static constexpr float kLeakGain = 0.05f;

    Mixer();

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = kChannels;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;
    RunKernel runKernel() const override;

    // Channel gain, clamped to 0..1; channels outside 0..7 are ignored.
    void setGain(int32_t channel, float gain);
    void setLevel(int32_t channel, float gain) { setGain(channel, gain); }
    // Crosstalk amount, clamped to 0..1.
    void setLeak(float leak);
    void setCrosstalk(float leak) { setLeak(leak); }
    // Fan of the four oscillators: pans -1..1 (constant power), width 0..1 of the side signal
    // (non-finite: 1). Off puts every pan in the centre.
    void setPans(bool on, const float pans[kFanChannels], float width);
    // Drive 0..1; nothing when unchanged; 0 removes the drive stage at once. The stage's
    // settings are a function of the drive alone: `same`, a mixer already at this drive (the
    // voice before in a pass that gives every voice the same value), lends its settings and
    // spares their derivation and the loudness compensation's 96-point curve.
    void setDrive(float drive, const Mixer* same = nullptr);
    void setSaturation(float drive, const Mixer* same = nullptr) { setDrive(drive, same); }

    float gain(int32_t channel) const { return gain_[channel]; }
    float effectiveGain(int32_t channel) const { return effGain_[channel]; }
    float leak() const { return leak_; }
    float drive() const { return drive_; }
    float mid(int32_t osc) const { return mid_[osc]; }
    float side(int32_t osc) const { return side_[osc]; }
    bool twinActive() const { return twinActive_; }
    float twinOutput() const { return twinOutput_; }
    const float* twinOutputPtr() const { return &twinOutput_; }
    float lastOutput() const { return lastOutput_; }
    const OversamplingSaturator& saturator() const { return saturator_; }

private:
    void updateEffectiveGains();
    // The main sum without the fan: the open channels (effective gain not 0) in channel
    // order. A closed channel would add an exact zero (its input is finite: every module's
    // output is), which leaves the sum as it is.
    template <class Read>
    float sumOpen(Read read) const {
        float s = 0.0f;
        for (int32_t j = 0; j < openCount_; ++j) {
            const int32_t c = open_[j];
            s += effGain_[c] * read(c);
        }
        return s;
    }
    // Cleaning, the drive stage and the limiter after the sum; stores and returns the output.
    float finish(float s);
    // The graph kernel: reads only the open channels' slots while the fan is off.
    static void kernel(Module& module, const float* buffer, const int32_t* slots, int32_t count, float* out);
    // The run kernel: the open channels' columns while the fan is off.
    static void run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n);

    float gain_[kChannels] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float effGain_[kChannels] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    int32_t open_[kChannels] = {0, 0, 0, 0, 0, 0, 0, 0};  // channels with effGain_ != 0, in order
    int32_t openCount_ = 1;
    float leak_ = 0.0f;
    float lastOutput_ = 0.0f;
    float drive_ = 0.0f;
    float mid_[kFanChannels] = {1.0f, 1.0f, 1.0f, 1.0f};
    float side_[kFanChannels] = {0.0f, 0.0f, 0.0f, 0.0f};
    float twinOutput_ = 0.0f;
    bool twinActive_ = false;
    OversamplingSaturator saturator_{0};  // runs at 1x: no stage block
};

}  // namespace ov
