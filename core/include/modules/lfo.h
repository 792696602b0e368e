#pragma once
// ov::Lfo: the low-frequency oscillator (nine shapes from sine to the chaotic attractors,
// with analog duty drift and smoothing). Output -1..1. 0 in, 1 out. Construction: 48000 Hz,
// 1 Hz, rate multiplier 1, SINE, phase and phase offset 0, duty 0.5 / 0.5, an update
// countdown of 8 samples.
#include "modules/module.h"

namespace ov {

class Lfo final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 0; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    double sampleRate() const { return sampleRate_; }
    double rate() const { return rate_; }
    double rateScale() const { return rateScale_; }
    int32_t shape() const { return shape_; }
    double phase() const { return phase_; }
    double phaseOffset() const { return phaseOffset_; }
    double duty() const { return duty_; }
    double dutyRest() const { return dutyRest_; }
    int32_t updateCountdown() const { return updateCountdown_; }

private:
    double sampleRate_ = kDefaultRate;
    double rate_ = 1.0;
    double phase_ = 0.0;
    double rateScale_ = 1.0;
    int32_t shape_ = 0;
    int32_t updateCountdown_ = 8;
    double duty_ = 0.5;
    double dutyRest_ = 0.5;
    double phaseOffset_ = 0.0;
};

}  // namespace ov
