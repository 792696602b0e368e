#pragma once
// ov::Ramp: the four-stage function generator (rise, hold, fall, rest; seconds), output
// 0..1; a rest of 20 s or more does not repeat. 0 in, 1 out. Construction (the registry
// defaults of ramp1_up .. ramp1_rest): 48000 Hz, rise 0.1 s, hold 0, fall 0.3 s, rest 20 s,
// with the per-sample increments for 48000 Hz (1/4800 and 1/14400).
#include "modules/module.h"

namespace ov {

class Ramp final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 0; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    double sampleRate() const { return sampleRate_; }
    float rise() const { return rise_; }
    float hold() const { return hold_; }
    float fall() const { return fall_; }
    float rest() const { return rest_; }
    double riseInc() const { return riseInc_; }
    double fallInc() const { return fallInc_; }

private:
    void updateIncrements();

    double sampleRate_ = kDefaultRate;
    double value_ = 0.0;
    double riseInc_ = 1.0 / 4800.0;
    double fallInc_ = 1.0 / 14400.0;
    float rise_ = 0.1f;
    float hold_ = 0.0f;
    float fall_ = 0.3f;
    float rest_ = 20.0f;
};

}  // namespace ov
