#pragma once
// ov::FilterMix: combines the two filter slots. Input 0 slot 1, input 1 slot 2. Mode 0
// passes slot 1, mode 1 slot 2, mode 2 the weighted sum weight1 x in0 + weight2 x in1
// through the soft clip softClip3 (identity to magnitude 3, limit 5). The twin outputs of
// the slots are combined the same way while the twin runs. Its last output is the voice's
// feedback return. 2 in, 1 out. Construction: mode 0, weights 1 and 1, twin off.
// Cost: a switch, plus a tanh in mode 2 beyond magnitude 3.
#include "modules/module.h"

namespace ov {

class FilterMix final : public Module {
public:
    enum Mode : int32_t { kSlot1 = 0, kSlot2 = 1, kBalance = 2 };

    void prepare(const double&) override {}
    void reset() override;
    static constexpr int32_t kInputs = 2;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;
    GraphKernel graphKernel() const override;

    void setMode(int32_t mode) { mode_ = mode; }
    // Balance 0..1 (clamped): 0 slot 1 only, 0.5 both at full weight, 1 slot 2 only. NaN
    // keeps the current balance.
    void setBalance(float balance);
    // A switch of the flag clears the twin output, so a stopped twin mix reads 0.
    void setTwinEnabled(bool on) {
        if (on != twinEnabled_) twinOutput_ = 0.0f;
        twinEnabled_ = on;
    }
    void setTwinSources(const float* slot1, const float* slot2) {
        twinSource1_ = slot1;
        twinSource2_ = slot2;
    }

    int32_t mode() const { return mode_; }
    float weight1() const { return weight1_; }
    float weight2() const { return weight2_; }
    float lastOutput() const { return lastOutput_; }
    void setLastOutput(float v) { lastOutput_ = v; }
    float twinOutput() const { return twinOutput_; }

private:
    float combine(float a, float b) const;

    int32_t mode_ = kSlot1;
    float weight1_ = 1.0f;
    float weight2_ = 1.0f;
    float lastOutput_ = 0.0f;
    const float* twinSource1_ = nullptr;
    const float* twinSource2_ = nullptr;
    float twinOutput_ = 0.0f;
    bool twinEnabled_ = false;
};

}  // namespace ov
