#pragma once
// ov::wt::OscWt: the wavetable oscillator core held inside each oscillator slot (not a
// graph node of its own). Input 0 FM, input 1 sync; output 0 audio, output 1 sync pulse.
// 2 in, 2 out. Construction: 48000 Hz, 440 Hz, no tables bound.
#include "modules/module.h"

namespace ov::wt {

class OscWt final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 2; }
    void process(const float* in, float* out) override;

    double sampleRate() const { return sampleRate_; }
    double frequency() const { return frequency_; }
    bool hasTables() const { return tables_ != nullptr; }

private:
    double sampleRate_ = kDefaultRate;
    double frequency_ = 440.0;
    const void* tables_ = nullptr;
};

}  // namespace ov::wt
