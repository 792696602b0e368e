#pragma once
// ov::EnvCutoffDepth: envelope-to-cutoff depth of one filter slot. Input 0 is Env 2, input
// 1 the slot's alternative envelope source; out = depth x (useSecond ? in 1 : in 0), in
// octaves of cutoff offset per unit of envelope. 2 in, 1 out; depth 0, input 0 selected at
// construction; a non-finite product leaves as 0. Cost: a select and a multiply.
#include "modules/clean_sample.h"
#include "modules/module.h"

namespace ov {

class EnvCutoffDepth final : public Module {
public:
    void prepare(const double&) override {}
    void reset() override {}
    static constexpr int32_t kInputs = 2;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override { out[0] = cleanSample((useSecond_ ? in[1] : in[0]) * depth_); }
    GraphKernel graphKernel() const override { return &directKernel<EnvCutoffDepth>; }
    RunKernel runKernel() const override { return &directRunKernel<EnvCutoffDepth>; }

    void setDepth(float depth) { depth_ = depth; }
    void setUseSecond(bool useSecond) { useSecond_ = useSecond; }
    float depth() const { return depth_; }
    bool useSecond() const { return useSecond_; }

private:
    float depth_ = 0.0f;
    bool useSecond_ = false;
};

}  // namespace ov
