#pragma once
// ov::Tap: passes its input through and remembers the last sample, so code outside the
// graph can read it (the noise tap behind the voice's noise generator). 1 in, 1 out;
// reset clears the remembered value; a non-finite sample passes as 0. Cost: a copy.
#include "modules/clean_sample.h"
#include "modules/module.h"

namespace ov {

class Tap final : public Module {
public:
    void prepare(const double&) override {}
    void reset() override { value_ = 0.0f; }
    static constexpr int32_t kInputs = 1;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override {
        value_ = cleanSample(in[0]);
        out[0] = value_;
    }
    GraphKernel graphKernel() const override { return &directKernel<Tap>; }
    RunKernel runKernel() const override { return &directRunKernel<Tap>; }

    float value() const { return value_; }

private:
    float value_ = 0.0f;
};

}  // namespace ov
