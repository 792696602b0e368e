#pragma once
// ov::ExtInputSource: the external (side-chain) input as a graph source. It outputs the
// sample its pointer names; the engine points it at the block's current external-input
// sample. Until bound (or after binding null) it reads a static zero; a non-finite host
// sample reads as 0. 0 in, 1 out.
// Cost: one indirect load.
#include "modules/clean_sample.h"
#include "modules/module.h"

namespace ov {

class ExtInputSource final : public Module {
public:
    void prepare(const double&) override {}
    void reset() override {}
    static constexpr int32_t kInputs = 0;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float*, float* out) override { out[0] = cleanSample(*source_); }
    GraphKernel graphKernel() const override { return &directKernel<ExtInputSource>; }

    void setSource(const float* sample) { source_ = sample != nullptr ? sample : &kSilence; }
    const float* source() const { return source_; }

private:
    static constexpr float kSilence = 0.0f;
    const float* source_ = &kSilence;
};

}  // namespace ov
