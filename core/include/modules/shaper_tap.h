#pragma once
// ov::ShaperTap: a switchable insertion point for a shaper. Switched on, it runs its bound
// shaper on the sample; switched off (or unbound) it passes its input through. The voice
// binds both of its taps (before and after the filters) to the same shaper 2 and switches
// on the one the Shape 2 placement selects (a non-finite sample passes as 0).
// 1 in, 1 out; unbound and off at construction.
// Cost: a branch, plus the shaper when on.
#include "modules/clean_sample.h"
#include "modules/module.h"
#include "modules/shaper.h"

namespace ov {

class ShaperTap final : public Module {
public:
    void prepare(const double&) override {}
    void reset() override {}
    static constexpr int32_t kInputs = 1;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override {
        if (enabled_ && shaper_ != nullptr) {
            shaper_->process(in, out);
        } else {
            out[0] = cleanSample(in[0]);
        }
    }
    GraphKernel graphKernel() const override { return &directKernel<ShaperTap>; }

    void bind(Shaper* shaper) { shaper_ = shaper; }
    void setEnabled(bool on) { enabled_ = on; }
    Shaper* shaper() const { return shaper_; }
    bool enabled() const { return enabled_; }

private:
    Shaper* shaper_ = nullptr;
    bool enabled_ = false;
};

}  // namespace ov
