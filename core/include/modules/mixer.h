#pragma once
// ov::Mixer: the voice's eight-channel mixer. Inputs 0..3 oscillators 1..4, 4 noise, 5 the
// feedback return, 6 the external input, 7 the aux channel; each has a gain 0..1, and the
// sum runs through an optional drive stage (ov::OversamplingSaturator) and a soft clip.
// 8 in, 1 out. Construction: channel 0 gain 1, channels 1..7 gain 0, leak 0, drive 0
// (no drive stage), the four oscillator pan factors 1; the saturator is held by value.
#include "dsp/oversampling_saturator.h"
#include "modules/module.h"

namespace ov {

class Mixer final : public Module {
public:
    static constexpr int32_t kChannels = 8;

    Mixer();

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return kChannels; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    // Channel gain, clamped to 0..1; channels outside 0..7 are ignored.
    void setGain(int32_t channel, float gain);

    float gain(int32_t channel) const { return gain_[channel]; }
    float leak() const { return leak_; }
    float drive() const { return drive_; }
    float mid(int32_t osc) const { return mid_[osc]; }

private:
    float gain_[kChannels] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    float leak_ = 0.0f;
    float lastOutput_ = 0.0f;
    float drive_ = 0.0f;
    float mid_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    OversamplingSaturator saturator_;
};

}  // namespace ov
