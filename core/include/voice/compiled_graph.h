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
//
// Runs of samples: a voice that nothing outside the graph touches between samples may run
// the program node by node over up to kRunLength samples instead. The run buffer holds one
// column of kRunLength samples per slot. The steps without inputs (envelopes, LFO 1, value
// nodes: what the voice's per-sample code reads or writes) still run sample by sample,
// through runSources(i), which also leaves their values in the signal buffer; the others run
// over the whole run in order through runColumns(n), each by its run kernel or its graph
// kernel in a loop (as do the input-free steps that planRun defers, which nothing outside the
// graph reads or writes between samples). An input whose source is a muted node that nothing reaches reads the
// zero column of slot 0. endRun(n) leaves the last sample of every slot in the signal buffer,
// as if the run had gone sample by sample. Sample by sample, every node computes what run()
// would have.
// Movable (a move takes the arrays, outputs and error text and leaves the source empty),
// not copyable. Audio thread; one voice owns it.
#include <cstdint>
#include <span>
#include <vector>

#include "modules/module.h"
#include "modules/value_source.h"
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
    // For runs: the run kernel (or null), the column offset of each input, the column of
    // output port 0 and the number of output ports.
    RunKernel runKernel = nullptr;
    const int32_t* runOffsets = nullptr;
    float* runOut = nullptr;
    int32_t outputCount = 1;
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

    // Runs every step once: one sample of the graph. The value nodes' and feedback hops'
    // outputs are copied first, without a kernel call each: such a node has no inputs, so in
    // the step order it comes before every node that reads it, and nothing writes its value
    // while the graph runs (a hop takes its next value after the run);
    // the other steps then run in their order (see splitValueSteps).
    void run() {
        for (const ValueStep& v : valueSteps_) *v.out = *v.value;
        const float* buffer = signal_.data();
        for (const GraphStep& step : otherSteps_) step.kernel(*step.module, buffer, step.slots, step.inputCount, step.out);
    }

    // --- Runs of samples (see above) --------------------------------------------------------
    // Which steps without inputs run over the whole run with the others (nothing reads them
    // between samples): the steps of these modules. A compile resets it to none.
    void planRun(Module* const* deferred, int32_t count);
    // Sample i (0 .. kRunLength - 1) of the steps without inputs.
    void runSources(int32_t i) {
        float* signal = signal_.data();
        for (const GraphStep& step : sourceSteps_) {
            step.kernel(*step.module, signal, step.slots, 0, step.out);
            for (int32_t p = 0; p < step.outputCount; ++p) step.runOut[p * kRunLength + i] = step.out[p];
        }
    }
    // Whether a run has steps without inputs left to run sample by sample.
    bool hasSourceSteps() const { return !sourceSteps_.empty(); }
    // Whether every step left to run sample by sample is a value node (its output is the value
    // it holds, and nothing else moves in it).
    bool sourcesAreValues() const;
    // Samples [from, from + count) of those value nodes while their values hold: each value in
    // its column and in the signal buffer, as runSources leaves them; the column of `except`
    // (the caller's, filled beforehand) only gives its last sample to the signal buffer.
    void holdValueSources(int32_t from, int32_t count, const Module* except);
    // The run column of a sample-by-sample step's output, or null when `module` is not one.
    float* sourceColumn(const Module* module) const;
    // Samples 0 .. n - 1 of the other steps, step by step.
    void runColumns(int32_t n) { runSteps(0, static_cast<int32_t>(columnSteps_.size()), n); }
    // runColumns of two graphs (two voices) at once, a's nA samples and b's nB: where each runs
    // the step of its module `pairA` / `pairB` in its columns, both graphs run up to it, the two
    // steps run together through `kernel`, then the rest of each; otherwise a's then b's.
    // Each graph computes what its own runColumns would.
    static void runColumnsPaired(CompiledGraph& a, int32_t nA, const Module* pairA, CompiledGraph& b, int32_t nB,
                                 const Module* pairB, RunPairKernel kernel);
    // The last sample of the run (n samples) into the signal buffer.
    void endRun(int32_t n);
    // The run's samples of the main and aux outputs (null when none).
    const float* mainRunColumn() const { return mainSlot_ >= 0 ? runSignal_.data() + mainSlot_ * kRunLength : nullptr; }
    const float* auxRunColumn() const { return auxSlot_ >= 0 ? runSignal_.data() + auxSlot_ * kRunLength : nullptr; }
    // True when `node` runs in the sample-by-sample part of a run.
    bool runsAsSource(int32_t node) const;

    // prepare(rate) on every node of the program, in node order (not only the running ones).
    void prepareNodes(double sampleRate);
    // reset() on every node in node order, then zeroes the whole signal buffer.
    void reset();

    // Value of output `port` of `node` in the buffer; 0 for node -1 or a node not compiled.
    float read(int32_t node, int32_t port = 0) const {
        if (node < 0 || node + 1 >= static_cast<int32_t>(outputBase_.size())) return 0.0f;
        return signal_[static_cast<size_t>(outputBase_[node] + port)];
    }
    // read(nodes[k]) into to[k] for each k below count whose bit k of mask is set: the bounds
    // taken once for the per-sample readers of several nodes.
    void readEach(const int32_t* nodes, int32_t count, uint64_t mask, float* to) const {
        const int32_t limit = static_cast<int32_t>(outputBase_.size()) - 1;
        const float* signal = signal_.data();
        const int32_t* base = outputBase_.data();
        for (int32_t k = 0; k < count; ++k) {
            if (((mask >> k) & 1u) == 0) continue;
            const int32_t node = nodes[k];
            to[k] = node >= 0 && node < limit ? signal[base[node]] : 0.0f;
        }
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

    // Column steps first .. last - 1 over n samples.
    void runSteps(int32_t first, int32_t last, int32_t n);
    // run()'s two lists from steps_: the value nodes and, in order, every other step.
    void splitValueSteps();
    // The column step of `module` run by its run kernel, or -1.
    int32_t runStepOf(const Module* module) const;

    std::vector<Module*> nodes_;
    std::vector<GraphStep> steps_;
    std::vector<int32_t> inputSlots_;
    std::vector<int32_t> outputBase_;
    std::vector<float> signal_;
    std::vector<int32_t> order_;
    // Runs: the column offset of every input (slot x kRunLength, 0 for a muted unreached
    // source), the columns, and the steps split into those without inputs and the others.
    std::vector<int32_t> runOffsets_;
    std::vector<float> runSignal_;
    std::vector<GraphStep> sourceSteps_;
    std::vector<GraphStep> columnSteps_;
    // run(): where a value node (or a feedback hop, which likewise only hands on a value set
    // outside the graph run) keeps its value, and its output slot; the other steps.
    struct ValueStep {
        const float* value;
        float* out;
    };
    std::vector<ValueStep> valueSteps_;
    std::vector<GraphStep> otherSteps_;
    PortRef mainOutput_ = kUnconnected;
    PortRef auxOutput_ = kUnconnected;
    int32_t mainSlot_ = -1;
    int32_t auxSlot_ = -1;
    const char* error_ = nullptr;
};

}  // namespace ov
