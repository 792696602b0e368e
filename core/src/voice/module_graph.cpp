#include "voice/module_graph.h"

#include <algorithm>

namespace ov {

ModuleGraph::ModuleGraph() { std::fill(std::begin(fixedRoots_), std::end(fixedRoots_), -1); }

int32_t ModuleGraph::addNode(Module* module) {
    nodes_.push_back(module);
    inputs_.emplace_back(static_cast<size_t>(module->numInputs()), kUnconnected);
    outputCounts_.push_back(module->numOutputs());
    muted_.push_back(0);
    bypassInput_.push_back(-1);
    return nodeCount() - 1;
}

void ModuleGraph::connect(int32_t src, int32_t srcPort, int32_t dst, int32_t dstPort) {
    if (error_ != nullptr) return;
    if (!inRange(src) || srcPort < 0 || srcPort >= outputCount(src) || !inRange(dst) || dstPort < 0 ||
        dstPort >= inputCount(dst)) {
        fail(kErrRange);
        return;
    }
    if (src == dst) {
        fail(kErrSelf);
        return;
    }
    PortRef& in = inputs_[static_cast<size_t>(dst)][static_cast<size_t>(dstPort)];
    if (in.connected()) {
        fail(kErrDuplicate);
        return;
    }
    in = PortRef{src, srcPort};
    ++revision_;
}

void ModuleGraph::setOutput(int32_t node, int32_t port) {
    if (error_ != nullptr) return;
    if (node == -1) {
        output_ = kUnconnected;
        return;
    }
    // The port is checked too: an unchecked port would make the compiled main slot point
    // past the node's slots (or past the buffer).
    if (!inRange(node) || outputCount(node) < 1 || port < 0 || port >= outputCount(node)) {
        fail(kErrRange);
        return;
    }
    output_ = PortRef{node, port};
    ++revision_;
}

void ModuleGraph::setAuxOutput(int32_t node) {
    if (error_ != nullptr) return;
    ++revision_;
    if (node != -1 && (!inRange(node) || outputCount(node) < 1)) {
        fail(kErrRange);
        return;
    }
    auxOutput_ = PortRef{node, 0};
}

void ModuleGraph::setTap(int32_t node) {
    if (error_ != nullptr) return;
    if (node != -1 && !inRange(node)) {
        fail(kErrRange);
        return;
    }
    tapNode_ = node;
    ++revision_;
}

void ModuleGraph::markOutput(int32_t node) {
    if (error_ != nullptr) return;
    if (!inRange(node)) {
        fail(kErrRange);
        return;
    }
    if (std::find(roots_.begin(), roots_.end(), node) != roots_.end()) return;
    roots_.push_back(node);
    ++revision_;
}

void ModuleGraph::setHopRoot(int32_t i, int32_t node) {
    if (i < 0 || i >= kFixedRootCount || error_ != nullptr) return;
    if (node != -1 && !inRange(node)) {
        fail(kErrRange);
        return;
    }
    if (fixedRoots_[i] == node) return;
    fixedRoots_[i] = node;
    ++revision_;
}

bool ModuleGraph::replaceInput(int32_t node, int32_t input, PortRef src) {
    if (!inRange(node) || input < 0 || input >= inputCount(node)) return false;
    inputs_[static_cast<size_t>(node)][static_cast<size_t>(input)] = src;
    ++revision_;
    return true;
}

bool ModuleGraph::disconnect(int32_t node, int32_t input) {
    if (!inRange(node) || input < 0 || input >= inputCount(node)) return false;
    PortRef& in = inputs_[static_cast<size_t>(node)][static_cast<size_t>(input)];
    if (!in.connected()) return false;
    in = kUnconnected;
    ++revision_;
    return true;
}

void ModuleGraph::setBypass(int32_t node, int32_t input) {
    if (!inRange(node)) return;
    if (input >= 0 && (input >= inputCount(node) || node == output_.node || node == auxOutput_.node ||
                       node == tapNode_)) {
        return;
    }
    if (input < -1) return;
    int32_t& b = bypassInput_[static_cast<size_t>(node)];
    if (b == input) return;
    b = input;
    ++revision_;
}

bool ModuleGraph::setMuted(int32_t node, bool muted) {
    if (!inRange(node)) return false;
    uint8_t& m = muted_[static_cast<size_t>(node)];
    const uint8_t v = muted ? 1 : 0;
    if (m == v) return false;
    m = v;
    return true;
}

const PortRef* ModuleGraph::inputAt(int32_t node, int32_t input) const {
    if (!inRange(node) || input < 0 || input >= inputCount(node)) return nullptr;
    return &inputs_[static_cast<size_t>(node)][static_cast<size_t>(input)];
}

// Follows port-0 reads through bypassed nodes. A bound of node count + 1 hops keeps two
// nodes that bypass into each other from hanging the compile; the walk then stops at
// whichever node it reached last.
PortRef ModuleGraph::resolve(PortRef ref) const {
    if (ref.node < 0) return kUnconnected;
    const int32_t limit = nodeCount() + 1;
    for (int32_t hop = 0; hop < limit; ++hop) {
        const int32_t b = bypassInput_[static_cast<size_t>(ref.node)];
        if (b < 0 || ref.port != 0) break;
        ref = inputs_[static_cast<size_t>(ref.node)][static_cast<size_t>(b)];
        if (ref.node < 0) return kUnconnected;
    }
    return ref;
}

int32_t ModuleGraph::totalInputs() const {
    int32_t total = 0;
    for (const auto& in : inputs_) total += static_cast<int32_t>(in.size());
    return total;
}

void ModuleGraph::reserve(CompiledGraph& out) {
    const size_t n = nodes_.size();
    const size_t inputs = static_cast<size_t>(totalInputs());
    size_t slots = 1;
    for (int32_t k : outputCounts_) slots += static_cast<size_t>(std::max(k, 1));

    out.nodes_.reserve(n);
    out.steps_.reserve(n);
    out.inputSlots_.reserve(inputs);
    out.outputBase_.reserve(n + 1);
    out.signal_.reserve(slots);
    out.order_.reserve(n);
    out.runOffsets_.reserve(inputs);
    out.runSignal_.reserve(slots * static_cast<size_t>(kRunLength));
    out.sourceSteps_.reserve(n);
    out.columnSteps_.reserve(n);
    out.valueSteps_.reserve(n);
    out.otherSteps_.reserve(n);

    reached_.reserve(n);
    inDegree_.reserve(n);
    ready_.reserve(n);
    stack_.reserve(n);
    inputBase_.reserve(n);
    resolvedSource_.reserve(inputs);
    consumerStart_.reserve(n + 1);
    consumers_.reserve(inputs);
}

bool ModuleGraph::wiringHasCycle() {
    const int32_t n = nodeCount();
    // Depth-first over the raw inputs: reached_ is 0 unseen, 1 on the current path, 2 done;
    // inDegree_ holds each path node's next input to follow.
    reached_.assign(static_cast<size_t>(n), 0);
    inDegree_.assign(static_cast<size_t>(n), 0);
    auto closesCycle = [&](int32_t root) {
        if (root < 0 || root >= n || reached_[static_cast<size_t>(root)] != 0) return false;
        stack_.clear();
        stack_.push_back(root);
        reached_[static_cast<size_t>(root)] = 1;
        while (!stack_.empty()) {
            const int32_t m = stack_.back();
            int32_t& next = inDegree_[static_cast<size_t>(m)];
            if (next == inputCount(m)) {
                reached_[static_cast<size_t>(m)] = 2;
                stack_.pop_back();
                continue;
            }
            const int32_t s = inputs_[static_cast<size_t>(m)][static_cast<size_t>(next++)].node;
            if (s < 0 || s >= n) continue;
            if (reached_[static_cast<size_t>(s)] == 1) return true;
            if (reached_[static_cast<size_t>(s)] == 0) {
                reached_[static_cast<size_t>(s)] = 1;
                stack_.push_back(s);
            }
        }
        return false;
    };
    if (closesCycle(output_.node) || closesCycle(auxOutput_.node) || closesCycle(tapNode_)) return true;
    for (int32_t r : roots_)
        if (closesCycle(r)) return true;
    for (int32_t r : fixedRoots_)
        if (closesCycle(r)) return true;
    return false;
}

const char* ModuleGraph::compile(CompiledGraph& out) {
    out.error_ = nullptr;
    out.order_.clear();
    out.steps_.clear();
    out.sourceSteps_.clear();
    out.columnSteps_.clear();
    out.valueSteps_.clear();
    out.otherSteps_.clear();
    out.mainOutput_ = kUnconnected;
    out.auxOutput_ = kUnconnected;
    out.mainSlot_ = -1;
    out.auxSlot_ = -1;
    if (error_ != nullptr) {
        out.error_ = error_;
        return error_;
    }

    const int32_t n = nodeCount();
    out.nodes_.assign(nodes_.begin(), nodes_.end());
    for (int32_t i = 0; i < n; ++i) {
        if (inputCount(i) > CompiledGraph::kMaxInputs) {
            out.error_ = kErrPorts;
            return kErrPorts;
        }
    }

    // Slot layout: slot 0 is the constant zero; every node owns max(outputs, 1) slots. The
    // buffer is resized only when the total changes, so values survive a recompile.
    out.outputBase_.resize(static_cast<size_t>(n) + 1);
    int32_t slot = 1;
    for (int32_t i = 0; i < n; ++i) {
        out.outputBase_[static_cast<size_t>(i)] = slot;
        slot += std::max(outputCount(i), 1);
    }
    out.outputBase_[static_cast<size_t>(n)] = slot;
    if (out.signal_.size() != static_cast<size_t>(slot)) out.signal_.resize(static_cast<size_t>(slot), 0.0f);
    out.signal_[0] = 0.0f;
    const size_t runSize = static_cast<size_t>(slot) * static_cast<size_t>(kRunLength);
    if (out.runSignal_.size() != runSize) out.runSignal_.resize(runSize, 0.0f);

    // Input table, resolved through bypassed nodes.
    out.inputSlots_.clear();
    resolvedSource_.clear();
    inputBase_.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        inputBase_[static_cast<size_t>(i)] = static_cast<int32_t>(out.inputSlots_.size());
        for (const PortRef& in : inputs_[static_cast<size_t>(i)]) {
            const PortRef r = resolve(in);
            resolvedSource_.push_back(r.node);
            out.inputSlots_.push_back(r.node < 0 ? 0 : out.outputBase_[static_cast<size_t>(r.node)] + r.port);
        }
    }

    // Outputs are read where they are, not through bypass.
    out.mainOutput_ = output_;
    out.auxOutput_ = auxOutput_;
    out.mainSlot_ = output_.node >= 0 ? out.outputBase_[static_cast<size_t>(output_.node)] + output_.port : -1;
    out.auxSlot_ = auxOutput_.node >= 0 ? out.outputBase_[static_cast<size_t>(auxOutput_.node)] + auxOutput_.port : -1;

    // Reachability from the roots, in order: main, aux, tap, marked outputs, hop roots. A
    // root is taken even when muted; the search never enters a muted node.
    reached_.assign(static_cast<size_t>(n), 0);
    stack_.clear();
    int32_t reachedCount = 0;
    auto search = [&](int32_t root) {
        if (root < 0 || root >= n || reached_[static_cast<size_t>(root)]) return;
        reached_[static_cast<size_t>(root)] = 1;
        ++reachedCount;
        stack_.push_back(root);
        while (!stack_.empty()) {
            const int32_t m = stack_.back();
            stack_.pop_back();
            const int32_t base = inputBase_[static_cast<size_t>(m)];
            const int32_t count = inputCount(m);
            for (int32_t j = 0; j < count; ++j) {
                const int32_t s = resolvedSource_[static_cast<size_t>(base + j)];
                if (s < 0 || reached_[static_cast<size_t>(s)] || muted_[static_cast<size_t>(s)]) continue;
                reached_[static_cast<size_t>(s)] = 1;
                ++reachedCount;
                stack_.push_back(s);
            }
        }
    };
    search(output_.node);
    search(auxOutput_.node);
    search(tapNode_);
    for (int32_t r : roots_) search(r);
    for (int32_t r : fixedRoots_) search(r);

    // A muted node nobody reaches does not run: its consumers must read exact zeros. A node
    // that is neither reached nor muted keeps its values; no reached node reads it.
    for (int32_t i = 0; i < n; ++i) {
        if (muted_[static_cast<size_t>(i)] && !reached_[static_cast<size_t>(i)]) {
            const int32_t b = out.outputBase_[static_cast<size_t>(i)];
            const int32_t e = out.outputBase_[static_cast<size_t>(i) + 1];
            std::fill(out.signal_.begin() + b, out.signal_.begin() + e, 0.0f);
        }
    }

    // In-degrees over reached edges (two inputs from one source count twice) and, for every
    // source, the list of its consumers, stored back to back in consumers_. Counting sort:
    // count per source, prefix sums, then fill with the start offsets as cursors; after the
    // fill consumerStart_[s] is the end of s's list and the start is consumerStart_[s - 1].
    inDegree_.assign(static_cast<size_t>(n), 0);
    consumerStart_.assign(static_cast<size_t>(n) + 1, 0);
    for (int32_t i = 0; i < n; ++i) {
        if (!reached_[static_cast<size_t>(i)]) continue;
        const int32_t base = inputBase_[static_cast<size_t>(i)];
        for (int32_t j = 0; j < inputCount(i); ++j) {
            const int32_t s = resolvedSource_[static_cast<size_t>(base + j)];
            if (s < 0 || !reached_[static_cast<size_t>(s)]) continue;
            ++inDegree_[static_cast<size_t>(i)];
            ++consumerStart_[static_cast<size_t>(s) + 1];
        }
    }
    for (int32_t i = 0; i < n; ++i) consumerStart_[static_cast<size_t>(i) + 1] += consumerStart_[static_cast<size_t>(i)];
    consumers_.resize(static_cast<size_t>(consumerStart_[static_cast<size_t>(n)]));
    for (int32_t i = 0; i < n; ++i) {
        if (!reached_[static_cast<size_t>(i)]) continue;
        const int32_t base = inputBase_[static_cast<size_t>(i)];
        for (int32_t j = 0; j < inputCount(i); ++j) {
            const int32_t s = resolvedSource_[static_cast<size_t>(base + j)];
            if (s < 0 || !reached_[static_cast<size_t>(s)]) continue;
            consumers_[static_cast<size_t>(consumerStart_[static_cast<size_t>(s)]++)] = i;
        }
    }

    // Kahn's algorithm, always taking the ready node with the lowest index, so independent
    // nodes run in index order and the order is the same on every compile.
    ready_.clear();
    for (int32_t i = 0; i < n; ++i) {
        if (reached_[static_cast<size_t>(i)] && inDegree_[static_cast<size_t>(i)] == 0) ready_.push_back(i);
    }
    while (!ready_.empty()) {
        size_t best = 0;
        for (size_t k = 1; k < ready_.size(); ++k) {
            if (ready_[k] < ready_[best]) best = k;
        }
        const int32_t t = ready_[best];
        ready_[best] = ready_.back();
        ready_.pop_back();
        out.order_.push_back(t);
        const int32_t first = t > 0 ? consumerStart_[static_cast<size_t>(t) - 1] : 0;
        const int32_t last = consumerStart_[static_cast<size_t>(t)];
        for (int32_t k = first; k < last; ++k) {
            const int32_t c = consumers_[static_cast<size_t>(k)];
            if (--inDegree_[static_cast<size_t>(c)] == 0) ready_.push_back(c);
        }
    }
    if (static_cast<int32_t>(out.order_.size()) != reachedCount) {
        out.order_.clear();
        out.error_ = kErrCycle;
        return kErrCycle;
    }

    // Runs: an input whose source does not run (unconnected, or muted and unreached) reads the
    // zero column of slot 0, which nothing writes.
    out.runOffsets_.clear();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t base = inputBase_[static_cast<size_t>(i)];
        for (int32_t j = 0; j < inputCount(i); ++j) {
            const int32_t s = resolvedSource_[static_cast<size_t>(base + j)];
            const bool silent = s < 0 || (muted_[static_cast<size_t>(s)] && !reached_[static_cast<size_t>(s)]);
            out.runOffsets_.push_back(silent ? 0 : out.inputSlots_[static_cast<size_t>(base + j)] * kRunLength);
        }
    }

    for (int32_t i : out.order_) {
        Module* module = nodes_[static_cast<size_t>(i)];
        const int32_t base = inputBase_[static_cast<size_t>(i)];
        const int32_t output = out.outputBase_[static_cast<size_t>(i)];
        const GraphStep step{module,
                             module->graphKernel(),
                             out.inputSlots_.data() + base,
                             out.signal_.data() + output,
                             base,
                             inputCount(i),
                             output,
                             module->runKernel(),
                             out.runOffsets_.data() + base,
                             out.runSignal_.data() + static_cast<size_t>(output) * kRunLength,
                             std::max(outputCount(i), 1)};
        out.steps_.push_back(step);
    }
    out.splitValueSteps();
    out.planRun(nullptr, 0);
    return nullptr;
}

}  // namespace ov
