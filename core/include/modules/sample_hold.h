#pragma once
// ov::SampleHold: the voice's sample and hold ("S&H"). Input 0 is the signal, input 1 the
// external clock. On the internal clock (rateHz, 0 = stopped) it takes a new value at every
// wrap of its phase; on the external clock it takes one when the clock rises to the threshold
// or above (a Schmitt trigger: it must fall below threshold - 0.1 before it can fire again).
// Between samples the held value droops toward 0 at `droop` units per second, never crossing
// it. A non-finite input is held as 0. 2 in, 1 out.
// Construction (the registry defaults of sh_rate and sh_droop): 48000 Hz, threshold 0.5
// (re-armed below 0.4), held value, phase, internal rate and droop 0, internal clock.
// prepare with a rate not above 0 uses 48000 Hz. Cost: a few compares per sample.
#include <cstdint>

#include "modules/module.h"

namespace ov {

class SampleHold final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;
    static constexpr float kHysteresis = 0.1f;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    void setRate(double hz);              // internal clock, Hz (not finite or below 0: 0)
    void setDroop(float unitsPerSecond);  // at least 0
    void setThreshold(float threshold) { threshold_ = threshold == threshold ? threshold : 0.5f; }
    void setExternalClock(bool on) { externalClock_ = on; }

    double sampleRate() const { return sampleRate_; }
    double held() const { return held_; }
    double rateHz() const { return rateHz_; }
    double clockInc() const { return clockInc_; }
    double clockPhase() const { return clockPhase_; }
    double droopStep() const { return droopStep_; }
    float threshold() const { return threshold_; }
    float droop() const { return droop_; }
    bool externalClock() const { return externalClock_; }
    bool gateHigh() const { return gateHigh_; }
    bool triggered() const { return triggered_; }

private:
    void updateSteps();

    double sampleRate_ = kDefaultRate;
    double clockPhase_ = 0.0;
    double clockInc_ = 0.0;
    double rateHz_ = 0.0;
    double held_ = 0.0;
    double droopStep_ = 0.0;
    float threshold_ = 0.5f;
    float droop_ = 0.0f;
    bool externalClock_ = false;
    bool gateHigh_ = false;
    bool triggered_ = false;
};

}  // namespace ov
