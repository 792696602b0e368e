#pragma once
// ov::FilterBank: the model selector that a filter slot runs (fourteen filter models behind
// one interface, model 0 active). Input 0 audio, input 1 cutoff offset in octaves; one
// output. 2 in, 1 out. This is the bank's least form: the slot plumbing (prepare, reset,
// process, the active model index) without the models.
#include "modules/module.h"

namespace ov {

class FilterBank final : public Module {
public:
    static constexpr double kDefaultRate = 48000.0;

    void prepare(const double& sampleRate) override;
    void reset() override;
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    int32_t model() const { return model_; }
    double sampleRate() const { return sampleRate_; }
    // Counts resets, so the slot's switching rules (reset on enable) can be observed.
    uint32_t resetCount() const { return resetCount_; }

private:
    double sampleRate_ = kDefaultRate;
    int32_t model_ = 0;
    uint32_t resetCount_ = 0;
};

}  // namespace ov
