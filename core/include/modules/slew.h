#pragma once
// ov::Slew: the voice's lags ("Lag 1", "Lag 2"). Separate rise and fall times in seconds:
//   linear       the output moves toward the input by at most 1/(time x rate) per sample
//                (a full unit step takes `time` seconds)
//   exponential  a one-pole toward the input with time constant `time` (coefficient
//                1 - e^(-1/(time x rate))), reaching exactly 0 once below 1e-30
// A time of 0 (or less) passes that direction's edges through unchanged. A non-finite result is
// stored as 0, so a NaN burst at the input leaves the lag at 0 and it follows again afterwards.
// 1 in, 1 out. Construction: 48000 Hz, linear, both times 0 (limits +infinity, coefficients 1),
// so a new lag passes its input unchanged. prepare with a rate not above 0 uses 48000 Hz.
// Cost: a compare and a multiply-add per sample.
#include <cstdint>
#include <limits>

#include "modules/module.h"

namespace ov {

class Slew final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;
    static constexpr double kMaxTime = 3600.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 1; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    // Times in seconds: above 0 limited to 3600, otherwise 0 (transparent). Steps follow.
    void setRiseTime(double seconds);
    void setFallTime(double seconds);
    void setExponential(bool on) { exponential_ = on; }
    // riseStep and riseCoef (fallStep and fallCoef) from the stored time and the rate.
    void updateRise();
    void updateFall();

    double sampleRate() const { return sampleRate_; }
    double state() const { return state_; }
    double riseTime() const { return riseTime_; }
    double fallTime() const { return fallTime_; }
    double riseStep() const { return riseStep_; }
    double fallStep() const { return fallStep_; }
    double riseCoef() const { return riseCoef_; }
    double fallCoef() const { return fallCoef_; }
    bool exponential() const { return exponential_; }

private:
    double sampleRate_ = kDefaultRate;
    double state_ = 0.0;
    double riseTime_ = 0.0;
    double fallTime_ = 0.0;
    double riseStep_ = std::numeric_limits<double>::infinity();
    double fallStep_ = std::numeric_limits<double>::infinity();
    double riseCoef_ = 1.0;
    double fallCoef_ = 1.0;
    bool exponential_ = false;
};

}  // namespace ov
