#pragma once
// ov::Ramp: the four-stage function generator of the voice ("Ramp 1", "Ramp 2"): rise from
// the current value to 1, hold, fall to 0, rest; times in seconds, output 0..1. A rest below
// 20 s repeats the cycle by itself (free-running); a rest of 20 s or more makes it a one-shot
// that waits for the next trigger (the voice's note start). A trigger during a cycle restarts
// the rise from wherever the value is.
// Stage landings: the rise ends on the sample whose accumulated value comes within half an
// increment of 1, so it takes round(rise x rate) samples whatever the rounding of the time and
// of the sum; the fall likewise at 0; hold and rest count round(seconds x rate) samples (rest
// at least 1).
// 0 in, 1 out. Construction (the registry defaults of ramp1_up .. ramp1_rest): 48000 Hz,
// rise 0.1 s, hold 0, fall 0.3 s, rest 20 s, with the increments for 48000 Hz (1/4800 and
// 1/14400). Cost: an add and a compare per sample.
#include <cstdint>

#include "modules/module.h"

namespace ov {

class Ramp final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;
    enum State : int32_t { kIdle = 0, kRising, kHolding, kFalling, kResting };
    // A rest this long (seconds) or longer does not repeat.
    static constexpr float kOneShotRest = 20.0f;

    void prepare(const double& sampleRate) override;
    void reset() override;
    static constexpr int32_t kInputs = 0;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    RunKernel runKernel() const override;

    // Starts (or restarts) the rise from the current value.
    void trigger() { state_ = kRising; }

    void setRise(float seconds);  // clamped to 0.002..20; both increments recomputed
    void setUpTime(float seconds) { setRise(seconds); }
    void setHold(float seconds);  // clamped to 0..20
    void setFall(float seconds);  // clamped to 0.003..20; both increments recomputed
    void setRest(float seconds);  // clamped to 0.0005..20

    double sampleRate() const { return sampleRate_; }
    float rise() const { return rise_; }
    float hold() const { return hold_; }
    float fall() const { return fall_; }
    float rest() const { return rest_; }
    double riseInc() const { return riseInc_; }
    double fallInc() const { return fallInc_; }
    double value() const { return value_; }
    int32_t state() const { return state_; }
    int32_t cycles() const { return cycles_; }
    float lastOutput() const { return lastOutput_; }

private:
    void updateIncrements();
    // The run kernel: an idle one-shot ramp in one fill, anything else sample by sample.
    static void run(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n);

    double sampleRate_ = kDefaultRate;
    double value_ = 0.0;
    double riseInc_ = 1.0 / 4800.0;
    double fallInc_ = 1.0 / 14400.0;
    float rise_ = 0.1f;
    float hold_ = 0.0f;
    float fall_ = 0.3f;
    float rest_ = 20.0f;
    int32_t state_ = kIdle;
    int32_t holdLeft_ = 0;
    int32_t restLeft_ = 0;
    int32_t cycles_ = 0;
    float lastOutput_ = 0.0f;
};

}  // namespace ov
