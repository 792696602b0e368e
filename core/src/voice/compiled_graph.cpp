#include "voice/compiled_graph.h"

#include <algorithm>
#include <utility>

namespace ov {

CompiledGraph::CompiledGraph(CompiledGraph&& other) noexcept { *this = std::move(other); }

CompiledGraph& CompiledGraph::operator=(CompiledGraph&& other) noexcept {
    if (this == &other) return *this;
    nodes_ = std::move(other.nodes_);
    steps_ = std::move(other.steps_);
    inputSlots_ = std::move(other.inputSlots_);
    outputBase_ = std::move(other.outputBase_);
    signal_ = std::move(other.signal_);
    order_ = std::move(other.order_);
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
    return *this;
}

void CompiledGraph::prepareNodes(double sampleRate) {
    for (Module* m : nodes_) m->prepare(sampleRate);
}

void CompiledGraph::reset() {
    for (Module* m : nodes_) m->reset();
    std::fill(signal_.begin(), signal_.end(), 0.0f);
}

}  // namespace ov
