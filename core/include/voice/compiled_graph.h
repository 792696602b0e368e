#pragma once
// ov::CompiledGraph: the flat per-sample program that ov::ModuleGraph::compile builds from a
// voice's module graph. It is one float signal buffer plus a list of steps: each step
// gathers its node's inputs from buffer slots into a 16-float array and lets the module
// write its outputs into the buffer at the node's output base.
//
// Buffer layout: slot 0 always holds 0 and is what every unconnected input reads; node i
// owns max(numOutputs, 1) consecutive slots from outputBase(i), assigned in node order from
// slot 1; output port p of node i lives in slot outputBase(i) + p. The buffer is kept across
// recompiles (only the slots of muted, unreached nodes are zeroed), so modules that keep
// running keep their previous outputs and a recompile causes no discontinuity; code outside
// the graph reads audio-rate sources and feedback returns from it, one sample late.
//
// Cost of run(): per step one indirect call of the module's graph kernel (which gathers the
// inputs and processes; see modules/module.h) plus one load per input; no allocation.
// Movable (a move takes the arrays, outputs and error text and leaves the source empty),
// not copyable. Audio thread; one voice owns it.
#include <cstdint>
#include <span>
#include <vector>

#include "modules/module.h"
#include "voice/port_ref.h"

namespace ov {

// One step of the program: run `module` (through its graph kernel) on inputs
// inputSlots[inputBase .. +inputCount), writing its outputs from buffer slot outputBase on.
// `slots` and `out` are those two places as pointers, set by the compile that made the step
// (the arrays they point into keep their storage until the next compile).
struct GraphStep {
    Module* module = nullptr;
    GraphKernel kernel = nullptr;
    const int32_t* slots = nullptr;
    float* out = nullptr;
    int32_t inputBase = 0;
    int32_t inputCount = 0;
    int32_t outputBase = 0;
};

class CompiledGraph {
public:
    // A step gathers its inputs into a stack array of this size; compile refuses wider nodes.
    static constexpr int32_t kMaxInputs = 16;

    CompiledGraph() = default;
    CompiledGraph(CompiledGraph&& other) noexcept;
    CompiledGraph& operator=(CompiledGraph&& other) noexcept;
    CompiledGraph(const CompiledGraph&) = delete;
    CompiledGraph& operator=(const CompiledGraph&) = delete;

    // Runs every step once: one sample of the graph.
    void run() {
        const float* buffer = signal_.data();
        for (const GraphStep& step : steps_) step.kernel(*step.module, buffer, step.slots, step.inputCount, step.out);
    }

    // prepare(rate) on every node of the program, in node order (not only the running ones).
    void prepareNodes(double sampleRate);
    // reset() on every node in node order, then zeroes the whole signal buffer.
    void reset();

    // Value of output `port` of `node` in the buffer; 0 for node -1 or a node not compiled.
    float read(int32_t node, int32_t port = 0) const {
        if (node < 0 || node + 1 >= static_cast<int32_t>(outputBase_.size())) return 0.0f;
        return signal_[static_cast<size_t>(outputBase_[node] + port)];
    }
    float mainOutput() const { return mainSlot_ >= 0 ? signal_[static_cast<size_t>(mainSlot_)] : 0.0f; }
    float auxOutput() const { return auxSlot_ >= 0 ? signal_[static_cast<size_t>(auxSlot_)] : 0.0f; }

    // The error of the last compile, or "" when it compiled.
    const char* errorText() const { return error_ != nullptr ? error_ : ""; }
    const char* error() const { return error_; }

    const std::vector<Module*>& nodes() const { return nodes_; }
    const std::vector<GraphStep>& steps() const { return steps_; }
    const std::vector<int32_t>& order() const { return order_; }
    const std::vector<int32_t>& inputSlots() const { return inputSlots_; }
    // First buffer slot of node i's outputs; outputBase(node count) is the slot total.
    int32_t outputBase(int32_t node) const { return outputBase_[static_cast<size_t>(node)]; }
    std::span<float> signal() { return signal_; }
    std::span<const float> signal() const { return signal_; }
    PortRef mainOutputRef() const { return mainOutput_; }
    PortRef auxOutputRef() const { return auxOutput_; }
    int32_t mainSlot() const { return mainSlot_; }
    int32_t auxSlot() const { return auxSlot_; }

private:
    friend class ModuleGraph;

    std::vector<Module*> nodes_;
    std::vector<GraphStep> steps_;
    std::vector<int32_t> inputSlots_;
    std::vector<int32_t> outputBase_;
    std::vector<float> signal_;
    std::vector<int32_t> order_;
    PortRef mainOutput_ = kUnconnected;
    PortRef auxOutput_ = kUnconnected;
    int32_t mainSlot_ = -1;
    int32_t auxSlot_ = -1;
    const char* error_ = nullptr;
};

}  // namespace ov
