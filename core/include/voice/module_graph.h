#pragma once
// ov::ModuleGraph: the editable description of a voice's signal graph. Nodes are pointers
// to ov::Module objects that live in the voice (the graph never owns them); each node input
// holds the ov::PortRef that feeds it. The graph names a main output, an aux output, a
// scope tap node, a list of roots (marked outputs: nodes that must run although nothing on
// the audio path reads them) and 16 fixed hop roots (the voice keeps the sources of its
// feedback hops running through them). Per node it keeps a muted flag (the reachability
// search does not enter the node) and a bypass input (output 0 of the node is replaced by
// whatever feeds that input). `compile` turns all of it into an ov::CompiledGraph.
//
// Edits are error-tolerant: each checks its arguments and the first failing edit stores a
// static error text: "range" (an index or port out of range, or a source without outputs),
// "self" (a node fed from itself), "duplicate" (an input already connected). From then on
// connect, markOutput and the output, tap and hop-root setters do nothing, and compile
// reports the text; nothing clears it. Compile adds "ports" (a node with more than 16
// inputs) and "cycle" (a cycle among the nodes reached from the roots).
//
// Every change of an edge, output, mark, tap or root increments `revision`, so owners can
// tell when a recompile is due. Cost: edits are O(1); compile is O(nodes + inputs) apart
// from the ready-list scan (O(nodes^2) worst case, ~50 nodes here). After reserve(), a
// compile of the same node set allocates nothing, so it may run on the audio thread.
#include <cstdint>
#include <vector>

#include "modules/module.h"
#include "voice/compiled_graph.h"
#include "voice/port_ref.h"

namespace ov {

class ModuleGraph {
public:
    static constexpr int32_t kFixedRootCount = 16;

    // Error texts; compare by content (strcmp) or by these addresses.
    static constexpr const char* kErrRange = "range";
    static constexpr const char* kErrSelf = "self";
    static constexpr const char* kErrDuplicate = "duplicate";
    static constexpr const char* kErrPorts = "ports";
    static constexpr const char* kErrCycle = "cycle";

    ModuleGraph();

    // Appends a node with numInputs unconnected inputs; returns its index. Works even while
    // an error is held. Allocates (construction time only).
    int32_t addNode(Module* module);

    // Output srcPort of src feeds input dstPort of dst. Checks, first failure wins: src in
    // range, srcPort below src's output count, dst in range, dstPort below dst's input
    // count ("range"); src != dst ("self"); the input unconnected ("duplicate").
    void connect(int32_t src, int32_t srcPort, int32_t dst, int32_t dstPort);
    // Main output. -1 clears (revision unchanged); otherwise node in range with outputs and
    // port below its output count, else "range".
    void setOutput(int32_t node, int32_t port = 0);
    // Aux output {node, 0}; -1 clears. Increments the revision even when unchanged; a node
    // out of range or without outputs is "range".
    void setAuxOutput(int32_t node);
    // Scope tap node kept running; -1 clears. Revision +1 always; out of range is "range".
    void setTap(int32_t node);
    // Adds node to the roots (marked outputs); a node already there is left alone.
    void markOutput(int32_t node);
    // Fixed hop root i (0..15) = node, -1 clears. Nothing while an error is held; a node out
    // of range is "range"; revision +1 only on a change. An index outside 0..15 is ignored.
    void setHopRoot(int32_t i, int32_t node);

    // Overwrites input `input` of `node` with src, without the duplicate check and even
    // while an error is held; revision +1 (also when unchanged). False, unchanged, when node
    // or input is out of range. Checking src is the caller's business.
    bool replaceInput(int32_t node, int32_t input, PortRef src);
    // Unconnects one input; true (revision +1) when it was connected. Works while an error
    // is held.
    bool disconnect(int32_t node, int32_t input);
    // Bypass of node through `input` (-1 clears): output 0 of node then reads whatever feeds
    // that input. Ignored for a node out of range, an input out of range, or (for input >= 0)
    // the main output, aux output or tap node. Revision +1 on a change.
    void setBypass(int32_t node, int32_t input);
    // Muted flag; no revision change (the owner recompiles). True when the flag changed.
    bool setMuted(int32_t node, bool muted);

    // Sizes the compiled graph's arrays and this graph's working arrays for the current node
    // set, without changing contents. Allocates; call before the first compile.
    void reserve(CompiledGraph& out);
    // Rebuilds `out` from the graph; returns null or the error text (also stored in `out`).
    const char* compile(CompiledGraph& out);
    // True when the wiring itself has a cycle among the nodes it reaches from the roots, with
    // every node taken as unmuted and nothing bypassed. Muting and bypass only take paths
    // away, so a wiring without one compiles under any later mute or bypass flags; compile
    // alone does not see a cycle through a node that is muted now. Uses compile's working
    // arrays (no allocation after reserve()).
    bool wiringHasCycle();

    int32_t nodeCount() const { return static_cast<int32_t>(nodes_.size()); }
    Module* node(int32_t i) const { return nodes_[static_cast<size_t>(i)]; }
    int32_t inputCount(int32_t i) const { return static_cast<int32_t>(inputs_[static_cast<size_t>(i)].size()); }
    int32_t outputCount(int32_t i) const { return outputCounts_[static_cast<size_t>(i)]; }
    // The PortRef feeding an input, or null when node or input is out of range.
    const PortRef* inputAt(int32_t node, int32_t input) const;
    PortRef output() const { return output_; }
    PortRef auxOutput() const { return auxOutput_; }
    int32_t tapNode() const { return tapNode_; }
    const std::vector<int32_t>& roots() const { return roots_; }
    int32_t hopRoot(int32_t i) const { return fixedRoots_[i]; }
    bool muted(int32_t i) const { return muted_[static_cast<size_t>(i)] != 0; }
    int32_t bypassInput(int32_t i) const { return bypassInput_[static_cast<size_t>(i)]; }
    int32_t revision() const { return revision_; }
    const char* error() const { return error_; }

private:
    bool inRange(int32_t node) const { return node >= 0 && node < nodeCount(); }
    void fail(const char* text) {
        if (error_ == nullptr) error_ = text;
    }
    PortRef resolve(PortRef ref) const;
    int32_t totalInputs() const;

    // Compile's working storage.
    std::vector<uint8_t> reached_;
    std::vector<int32_t> inDegree_;
    std::vector<int32_t> ready_;
    std::vector<int32_t> stack_;
    std::vector<int32_t> inputBase_;
    std::vector<int32_t> resolvedSource_;  // per input entry: the node it reads after bypass, -1 none
    std::vector<int32_t> consumerStart_;   // consumers of each node (reached edges), CSR offsets
    std::vector<int32_t> consumers_;

    std::vector<Module*> nodes_;
    std::vector<std::vector<PortRef>> inputs_;
    std::vector<int32_t> outputCounts_;  // numOutputs of each node, read once when it is added
    PortRef output_ = kUnconnected;
    PortRef auxOutput_ = kUnconnected;
    int32_t tapNode_ = -1;
    std::vector<int32_t> roots_;
    int32_t fixedRoots_[kFixedRootCount];
    std::vector<uint8_t> muted_;
    std::vector<int32_t> bypassInput_;
    int32_t revision_ = 0;
    const char* error_ = nullptr;
};

}  // namespace ov
