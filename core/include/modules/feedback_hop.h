#pragma once
// ov::FeedbackHop: a one-sample delay that closes a backward audio patch. The voice writes
// the source node's output into it after the graph has run (bounded, see Voice), and the
// hop outputs that value during the next sample's graph, so a patch that would form a loop
// becomes a loop with one sample of delay. 0 in, 1 out. It remembers the node it carries
// (-1 = none); prepare and reset clear the carried value. Cost: a load and a store.
#include <cmath>

#include "modules/module.h"

namespace ov {

class FeedbackHop final : public Module {
public:
    void prepare(const double&) override { value_ = 0.0f; }
    void reset() override { value_ = 0.0f; }
    static constexpr int32_t kInputs = 0;
    int32_t numInputs() const override { return kInputs; }
    int32_t numOutputs() const override { return 1; }
    void process(const float*, float* out) override { out[0] = value_; }
    GraphKernel graphKernel() const override { return &directKernel<FeedbackHop>; }

    void setValue(float v) { value_ = std::isfinite(v) ? v : 0.0f; }
    float value() const { return value_; }
    // Where the value is kept, for the compiled graph's copy of it (see CompiledGraph::run).
    const float* valueAddress() const { return &value_; }
    void setSourceNode(int32_t node) { sourceNode_ = node; }
    int32_t sourceNode() const { return sourceNode_; }

private:
    float value_ = 0.0f;
    int32_t sourceNode_ = -1;
};

}  // namespace ov
