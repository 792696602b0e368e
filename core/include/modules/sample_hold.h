#pragma once
// ov::SampleHold: sample and hold with an internal clock or an external clock input, and
// droop of the held value toward 0 (units per second). Input 0 the signal, input 1 the
// clock (rising through 0.5 triggers, re-armed below 0.4). 2 in, 1 out. Construction
// (the registry defaults of sh_rate and sh_droop): 48000 Hz, threshold 0.5, held value,
// phase, internal rate and droop 0, internal clock. prepare with a rate not above 0 uses
// 48000 Hz.
#include "modules/module.h"

namespace ov {

class SampleHold final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    double sampleRate() const { return sampleRate_; }
    double held() const { return held_; }
    double rateHz() const { return rateHz_; }
    float threshold() const { return threshold_; }
    float droop() const { return droop_; }
    bool externalClock() const { return externalClock_; }

private:
    double sampleRate_ = kDefaultRate;
    double clockPhase_ = 0.0;
    double rateHz_ = 0.0;
    double held_ = 0.0;
    float threshold_ = 0.5f;
    float droop_ = 0.0f;
    bool externalClock_ = false;
};

}  // namespace ov
