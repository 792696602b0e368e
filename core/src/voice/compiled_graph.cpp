/*
 * Holds the execution plan that ModuleGraph::compile fills in, and evaluates it over runs of
 * several samples. planRun divides the ordered steps into sources and columns; source columns are
 * filled first, then the column steps run in order, reading and writing runSignal_. There each
 * output slot owns kRunLength consecutive samples, while signal_ holds one value per slot. After a
 * run, endRun copies the last sample of each column step back to signal_, so single-sample
 * evaluation can carry on from there.
 */
#include "voice/compiled_graph.h"

#include <algorithm>
#include <utility>

#include "modules/feedback_hop.h"
#include "modules/value_source.h"

namespace ov {

CompiledGraph::CompiledGraph(CompiledGraph&& other) noexcept { *this = std::move(other); }

// Steps hold raw pointers into inputSlots_, signal_, runOffsets_ and runSignal_. Moving a vector
// hands over its storage, so those pointers stay valid; copying the vectors would leave them aimed
// at the other object's buffers.
CompiledGraph& CompiledGraph::operator=(CompiledGraph&& other) noexcept {
    if (this == &other) return *this;
    nodes_ = std::move(other.nodes_);
    steps_ = std::move(other.steps_);
    inputSlots_ = std::move(other.inputSlots_);
    outputBase_ = std::move(other.outputBase_);
    signal_ = std::move(other.signal_);
    order_ = std::move(other.order_);
    runOffsets_ = std::move(other.runOffsets_);
    runSignal_ = std::move(other.runSignal_);
    sourceSteps_ = std::move(other.sourceSteps_);
    columnSteps_ = std::move(other.columnSteps_);
    valueSteps_ = std::move(other.valueSteps_);
    otherSteps_ = std::move(other.otherSteps_);
    mainOutput_ = std::exchange(other.mainOutput_, kUnconnected);
    auxOutput_ = std::exchange(other.auxOutput_, kUnconnected);
    mainSlot_ = std::exchange(other.mainSlot_, -1);
    auxSlot_ = std::exchange(other.auxSlot_, -1);
    error_ = std::exchange(other.error_, nullptr);
    // A moved-from vector is empty in practice but not by the standard's letter.
    other.nodes_.clear();
    other.steps_.clear();
    other.inputSlots_.clear();
    other.outputBase_.clear();
    other.signal_.clear();
    other.order_.clear();
    other.runOffsets_.clear();
    other.runSignal_.clear();
    other.sourceSteps_.clear();
    other.columnSteps_.clear();
    other.valueSteps_.clear();
    other.otherSteps_.clear();
    return *this;
}

// A step without inputs counts as a source unless its module is in the deferred list, which puts
// it among the columns to be evaluated by its kernel. Both lists keep the order of steps_, so a
// column step still follows the column steps it reads.
void CompiledGraph::planRun(Module* const* deferred, int32_t count) {
    sourceSteps_.clear();
    columnSteps_.clear();
    for (const GraphStep& step : steps_) {
        bool inColumns = step.inputCount != 0;
        for (int32_t k = 0; k < count && !inColumns; ++k) inColumns = step.module == deferred[k];
        (inColumns ? columnSteps_ : sourceSteps_).push_back(step);
    }
}

// Separates steps whose output can be copied straight from an address from those that need a
// kernel call. A module that returns a null address stays with the kernel steps.
void CompiledGraph::splitValueSteps() {
    valueSteps_.clear();
    otherSteps_.clear();
    for (const GraphStep& step : steps_) {
        const float* value = nullptr;
        if (step.inputCount == 0 && step.outputCount == 1) {
            if (const auto* source = dynamic_cast<const ValueSource*>(step.module))
                value = source->valueAddress();
            else if (const auto* hop = dynamic_cast<const FeedbackHop*>(step.module))
                value = hop->valueAddress();
        }
        if (value != nullptr)
            valueSteps_.push_back({value, step.out});
        else
            otherSteps_.push_back(step);
    }
}

// Runs the column steps in [first, last) for n samples, one step at a time over the whole run,
// which works because the sources of each step come earlier. n must not exceed kRunLength, or a
// step would write into the next slot's column.
void CompiledGraph::runSteps(int32_t first, int32_t last, int32_t n) {
    const float* base = runSignal_.data();
    for (int32_t k = first; k < last; ++k) {
        const GraphStep& step = columnSteps_[static_cast<size_t>(k)];
        // A run kernel handles all n samples in one call; without one, the graph kernel is called
        // once per sample.
        if (step.runKernel != nullptr) {
            step.runKernel(*step.module, base, step.runOffsets, step.runOut, n);
        } else if (step.outputCount == 1) {
            // The graph kernel reads buffer[slot]: from base + i, the offsets read sample i.
            for (int32_t i = 0; i < n; ++i) step.kernel(*step.module, base + i, step.runOffsets, step.inputCount, step.runOut + i);
        } else {
            // The graph kernel writes its outputs side by side, but in the run buffer they lie
            // kRunLength apart, so they pass through this scratch array.
            float out[kMaxInputs];
            for (int32_t i = 0; i < n; ++i) {
                step.kernel(*step.module, base + i, step.runOffsets, step.inputCount, out);
                for (int32_t p = 0; p < step.outputCount; ++p) step.runOut[p * kRunLength + i] = out[p];
            }
        }
    }
}

// This is the condition under which holdValueSources may cast its sources without checking. An
// empty source list passes.
bool CompiledGraph::sourcesAreValues() const {
    for (const GraphStep& step : sourceSteps_)
        if (step.outputCount != 1 || dynamic_cast<const ValueSource*>(step.module) == nullptr) return false;
    return true;
}

// Fills samples from .. from + count - 1 of every source column with the source's current value,
// so a run can be built in pieces when values change midway. The column of except must already be
// written by the caller; with from 8 and count 4, its sample 11 becomes the single-sample value.
void CompiledGraph::holdValueSources(int32_t from, int32_t count, const Module* except) {
    if (count <= 0) return;
    for (const GraphStep& step : sourceSteps_) {
        if (step.module == except) {
            step.out[0] = step.runOut[from + count - 1];
            continue;
        }
        // The cast is unchecked: every source other than except has to be a ValueSource.
        const float value = static_cast<const ValueSource*>(step.module)->value();
        std::fill_n(step.runOut + from, count, value);
        step.out[0] = value;
    }
}

float* CompiledGraph::sourceColumn(const Module* module) const {
    for (const GraphStep& step : sourceSteps_)
        if (step.module == module) return step.runOut;
    return nullptr;
}

// Finds only steps that have a run kernel, since the paired call replaces exactly that kernel; -1
// sends runColumnsPaired to its separate path.
int32_t CompiledGraph::runStepOf(const Module* module) const {
    for (size_t k = 0; k < columnSteps_.size(); ++k)
        if (columnSteps_[k].module == module && columnSteps_[k].runKernel != nullptr) return static_cast<int32_t>(k);
    return -1;
}

// Advances two graphs together so that one kernel call can process a module from each. Each graph
// runs the steps before its pair module, then the joint kernel, then the steps after it, so its
// own order is unchanged: with ka = 2, steps 0 and 1 run first and the rest resume at 3.
void CompiledGraph::runColumnsPaired(CompiledGraph& a, int32_t nA, const Module* pairA, CompiledGraph& b, int32_t nB,
                                     const Module* pairB, RunPairKernel kernel) {
    const int32_t ka = a.runStepOf(pairA);
    const int32_t kb = b.runStepOf(pairB);
    if (ka < 0 || kb < 0) {
        a.runColumns(nA);
        b.runColumns(nB);
        return;
    }
    // The graphs share nothing: the order of their steps between them changes no value.
    a.runSteps(0, ka, nA);
    b.runSteps(0, kb, nB);
    const GraphStep& sa = a.columnSteps_[static_cast<size_t>(ka)];
    const GraphStep& sb = b.columnSteps_[static_cast<size_t>(kb)];
    kernel(*sa.module, a.runSignal_.data(), sa.runOffsets, sa.runOut, nA, *sb.module, b.runSignal_.data(),
           sb.runOffsets, sb.runOut, nB);
    a.runSteps(ka + 1, static_cast<int32_t>(a.columnSteps_.size()), nA);
    b.runSteps(kb + 1, static_cast<int32_t>(b.columnSteps_.size()), nB);
}

void CompiledGraph::endRun(int32_t n) {
    // A run of zero samples has no last sample; going on would read in front of the column.
    if (n <= 0) return;
    for (const GraphStep& step : columnSteps_) {
        for (int32_t p = 0; p < step.outputCount; ++p) step.out[p] = step.runOut[p * kRunLength + n - 1];
    }
}

// Takes a node index, whereas the steps know only module pointers, so the two are matched through
// nodes_. A node left out of the compiled order gives false as well.
bool CompiledGraph::runsAsSource(int32_t node) const {
    if (node < 0 || node >= static_cast<int32_t>(nodes_.size())) return false;
    for (const GraphStep& step : sourceSteps_)
        if (step.module == nodes_[static_cast<size_t>(node)]) return true;
    return false;
}

void CompiledGraph::prepareNodes(double sampleRate) {
    for (Module* m : nodes_) m->prepare(sampleRate);
}

// Zeroes the single-sample values only; the run columns keep their contents.
void CompiledGraph::reset() {
    for (Module* m : nodes_) m->reset();
    std::fill(signal_.begin(), signal_.end(), 0.0f);
}

}  // namespace ov
