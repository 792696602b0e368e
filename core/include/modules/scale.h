#pragma once
// ov::Scale: one input times a factor (LFO 1 times its cutoff depth in the voice).
// 1 in, 1 out; factor starts at 0. A non-finite product leaves as 0. Cost: one multiply.
#include "modules/clean_sample.h"
#include "modules/module.h"

namespace ov {

class Scale final : public Module {
public:
    void prepare(const double&) override {}
    void reset() override {}
    static constexpr int32_t kInputs = 1;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override { out[0] = cleanSample(in[0] * factor_); }
    GraphKernel graphKernel() const override { return &directKernel<Scale>; }
    RunKernel runKernel() const override { return &directRunKernel<Scale>; }

    void setFactor(float factor) { factor_ = factor; }
    float factor() const { return factor_; }

private:
    float factor_ = 0.0f;
};

}  // namespace ov
