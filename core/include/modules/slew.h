#pragma once
// ov::Slew: the lag (slew limiter), linear (units per second) or exponential (one-pole).
// 1 in, 1 out. Construction: 48000 Hz, linear, rise and fall limits per sample +infinity,
// exponential coefficients 1, so a new lag follows its input at once. prepare with a rate
// not above 0 uses 48000 Hz.
#include <limits>

#include "modules/module.h"

namespace ov {

class Slew final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 1; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    double sampleRate() const { return sampleRate_; }
    double riseStep() const { return riseStep_; }
    double fallStep() const { return fallStep_; }
    double riseCoef() const { return riseCoef_; }
    double fallCoef() const { return fallCoef_; }
    bool exponential() const { return exponential_; }

private:
    double sampleRate_ = kDefaultRate;
    double state_ = 0.0;
    double riseStep_ = std::numeric_limits<double>::infinity();
    double fallStep_ = std::numeric_limits<double>::infinity();
    double riseCoef_ = 1.0;
    double fallCoef_ = 1.0;
    bool exponential_ = false;
};

}  // namespace ov
