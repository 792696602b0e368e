#pragma once
// ov::Combiner: combines two modulation signals. a = gainA x in0, c = gainB x in1, then by
// operation: 0 ADD a + c, 1 SUB a - c, 2 MUL a x c, 3 GATE a x clamp(c, 0, 1),
// 4 MORPH a + (c - a) x morph, 5 MIN, 6 MAX; any other operation adds.
// 2 in, 1 out. Construction: ADD, both gains 1, morph 0.5 (the registry defaults of
// comb_mode, comb_atten_a, comb_atten_b, comb_blend), so a new combiner outputs in0 + in1.
// A non-finite result (an overflowing product, a NaN input) leaves as 0.
// Cost: a few flops and a switch.
#include "modules/module.h"

namespace ov {

class Combiner final : public Module {
public:
    enum Operation : int32_t { kAdd = 0, kSub, kMul, kGate, kMorph, kMin, kMax };

    void prepare(const double&) override {}
    void reset() override {}
    int32_t numInputs() const override { return 2; }
    int32_t numOutputs() const override { return 1; }
    void process(const float* in, float* out) override;

    void setOperation(int32_t op) { operation_ = op; }
    void setGainA(float g) { gainA_ = g; }
    void setGainB(float g) { gainB_ = g; }
    void setMorph(float m) { morph_ = m; }

    int32_t operation() const { return operation_; }
    float gainA() const { return gainA_; }
    float gainB() const { return gainB_; }
    float morph() const { return morph_; }

private:
    int32_t operation_ = kAdd;
    float gainA_ = 1.0f;
    float gainB_ = 1.0f;
    float morph_ = 0.5f;
};

}  // namespace ov
