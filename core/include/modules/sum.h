#pragma once
// ov::Sum: the six-input junction that adds the cutoff terms of a filter slot (LFO,
// envelope, drift, velocity, matrix and LFO 2 offsets, in octaves). 6 in, 1 out, no
// settings; a non-finite sum leaves as 0. Cost: five adds.
#include "modules/clean_sample.h"
#include "modules/module.h"

namespace ov {

class Sum final : public Module {
public:
    static constexpr int32_t kInputs = 6;

    void prepare(const double&) override {}
    void reset() override {}
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override {
        out[0] = cleanSample(((in[0] + in[1]) + (in[2] + in[3])) + (in[4] + in[5]));
    }
    GraphKernel graphKernel() const override { return &directKernel<Sum>; }
    RunKernel runKernel() const override { return &directRunKernel<Sum>; }
};

}  // namespace ov
