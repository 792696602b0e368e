#pragma once
// Value nodes: graph sources whose single output is a float that code outside the graph
// (the voice's per-sample tick) writes before the graph runs. They carry control values
// into the graph: LFO 2 and LFO 3 outputs, cutoff offsets, envelope alternatives, VCA gain
// alternatives, the ring and aux inputs (ov::DriftSource), the voice's stack position
// (ov::StackSource) and the mixer's feedback return (ov::FeedbackSource).
// 0 in, 1 out; value 0 at construction; prepare and reset leave the value alone (the
// writer owns it). A non-finite value is stored as 0, so none can enter the graph.
// Cost: a load and a store.
#include <cmath>

#include "modules/module.h"

namespace ov {

class ValueSource : public Module {
public:
    void prepare(const double&) override {}
    void reset() override {}
    static constexpr int32_t kInputs = 0;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float*, float* out) override { out[0] = value_; }

    void setValue(float v) { value_ = std::isfinite(v) ? v : 0.0f; }
    float value() const { return value_; }
    // Where the value is kept, for the compiled graph's copy of it (see CompiledGraph::run).
    const float* valueAddress() const { return &value_; }

private:
    float value_ = 0.0f;
};

class StackSource final : public ValueSource {
public:
    GraphKernel graphKernel() const override { return &directKernel<StackSource>; }
};
class DriftSource final : public ValueSource {
public:
    GraphKernel graphKernel() const override { return &directKernel<DriftSource>; }
};
class FeedbackSource final : public ValueSource {
public:
    GraphKernel graphKernel() const override { return &directKernel<FeedbackSource>; }
};

}  // namespace ov
