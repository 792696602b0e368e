// The module graph: edit checks and their first-error rule, compile (slot layout, bypass
// resolution, reachability, muting, Kahn order, "ports" and "cycle"), execution of the
// compiled program, and recompiles that keep the buffer and allocate nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/allocation_counter.h"
#include "modules/env_cutoff_depth.h"
#include "modules/mixer.h"
#include "modules/sum.h"
#include "modules/value_source.h"
#include "modules/vca.h"
#include "voice/module_graph.h"

namespace module_graph_test {

namespace {

// A module with any port counts. Output k = bias + k + the sum of its inputs, so a reader
// can tell which node and port fed it.
class Probe final : public ov::Module {
public:
    Probe(int32_t inputs, int32_t outputs, float bias = 0.0f) : inputs_(inputs), outputs_(outputs), bias_(bias) {}
    void prepare(const double&) override {}
    void reset() override {}
    int32_t numInputs() const override { return inputs_; }
    int32_t numOutputs() const override { return outputs_; }
    void process(const float* in, float* out) override {
        float s = bias_;
        for (int32_t j = 0; j < inputs_; ++j) s += in[j];
        for (int32_t k = 0; k < outputs_; ++k) out[k] = s + static_cast<float>(k);
    }

private:
    int32_t inputs_;
    int32_t outputs_;
    float bias_;
};

// Owns the modules of a test graph.
struct Bench {
    std::vector<std::unique_ptr<ov::Module>> modules;
    ov::ModuleGraph graph;
    ov::CompiledGraph program;

    int32_t add(int32_t inputs, int32_t outputs, float bias = 0.0f) {
        modules.push_back(std::make_unique<Probe>(inputs, outputs, bias));
        return graph.addNode(modules.back().get());
    }
    const char* compile() {
        graph.reserve(program);
        return graph.compile(program);
    }
};

std::string text(const char* s) { return s != nullptr ? s : "(null)"; }

TEST(ModuleGraphEdits, ConnectChecksInOrderAndTheFirstFailureIsKept) {
    // Nodes: 0 source (0 in, 1 out), 1 two-port node (2 in, 2 out), 2 sink without outputs.
    struct Case {
        int32_t src, srcPort, dst, dstPort;
        const char* error;
    };
    const Case cases[] = {
        {-1, 0, 1, 0, "range"}, {3, 0, 1, 0, "range"},  {0, -1, 1, 0, "range"},
        {0, 1, 1, 0, "range"},  // port equal to the source's output count
        {2, 0, 1, 0, "range"},  // a node without outputs is no source
        {0, 0, -1, 0, "range"}, {0, 0, 3, 0, "range"},  {0, 0, 1, -1, "range"},
        {0, 0, 1, 2, "range"},  // input equal to the destination's input count
        {1, 0, 1, 0, "self"},   {1, 2, 1, 0, "range"},  // self only after both ports passed
        {1, 0, 1, 5, "range"},  {0, 0, 1, 1, nullptr},   {1, 1, 2, 0, nullptr},
    };
    for (const Case& c : cases) {
        Bench b;
        b.add(0, 1);
        b.add(2, 2);
        b.add(1, 0);
        b.graph.connect(c.src, c.srcPort, c.dst, c.dstPort);
        SCOPED_TRACE(testing::Message() << c.src << "." << c.srcPort << " -> " << c.dst << "." << c.dstPort);
        EXPECT_EQ(text(b.graph.error()), text(c.error));
        EXPECT_EQ(b.graph.revision(), c.error == nullptr ? 1 : 0);
        if (c.error == nullptr) {
            EXPECT_EQ(*b.graph.inputAt(c.dst, c.dstPort), (ov::PortRef{c.src, c.srcPort}));
        }
    }
}

TEST(ModuleGraphEdits, DuplicateKeepsTheFirstConnectionAndLaterEditsAreIgnored) {
    Bench b;
    const int32_t a = b.add(0, 1), c = b.add(0, 1), d = b.add(2, 1);
    b.graph.connect(a, 0, d, 0);
    const int32_t rev = b.graph.revision();
    b.graph.connect(c, 0, d, 0);
    EXPECT_STREQ(b.graph.error(), "duplicate");
    EXPECT_EQ(*b.graph.inputAt(d, 0), (ov::PortRef{a, 0}));

    // A second, different error does not replace the first; valid edits change nothing.
    b.graph.connect(d, 0, d, 1);
    b.graph.connect(a, 0, 99, 0);
    b.graph.connect(c, 0, d, 1);
    b.graph.markOutput(a);
    b.graph.setOutput(d);
    b.graph.setAuxOutput(d);
    b.graph.setTap(a);
    b.graph.setHopRoot(0, a);
    EXPECT_STREQ(b.graph.error(), "duplicate");
    EXPECT_EQ(b.graph.revision(), rev);
    EXPECT_FALSE(b.graph.inputAt(d, 1)->connected());
    EXPECT_TRUE(b.graph.roots().empty());
    EXPECT_EQ(b.graph.output().node, -1);
    EXPECT_EQ(b.graph.auxOutput().node, -1);
    EXPECT_EQ(b.graph.tapNode(), -1);
    EXPECT_EQ(b.graph.hopRoot(0), -1);

    // Nodes can still be added; compile reports the stored error and runs nothing.
    EXPECT_EQ(b.add(1, 1), 3);
    EXPECT_STREQ(b.compile(), "duplicate");
    EXPECT_STREQ(b.program.errorText(), "duplicate");
    EXPECT_TRUE(b.program.steps().empty());

    // The patch bay's direct edits still act on a failed graph.
    EXPECT_TRUE(b.graph.replaceInput(d, 1, ov::PortRef{c, 0}));
    EXPECT_EQ(b.graph.revision(), rev + 1);
    EXPECT_TRUE(b.graph.disconnect(d, 1));
    EXPECT_EQ(b.graph.revision(), rev + 2);
}

TEST(ModuleGraphEdits, OutputsMarksRootsAndTheirRevisions) {
    Bench b;
    const int32_t a = b.add(0, 2), c = b.add(1, 1);
    int32_t rev = b.graph.revision();

    b.graph.markOutput(a);
    b.graph.markOutput(a);
    EXPECT_EQ(b.graph.roots(), std::vector<int32_t>{a});
    EXPECT_EQ(b.graph.revision(), ++rev);

    b.graph.setOutput(-1);
    EXPECT_EQ(b.graph.revision(), rev);
    b.graph.setOutput(a, 1);
    EXPECT_EQ(b.graph.output(), (ov::PortRef{a, 1}));
    EXPECT_EQ(b.graph.revision(), ++rev);

    // The aux output and the tap count a revision even when unchanged.
    b.graph.setAuxOutput(c);
    b.graph.setAuxOutput(c);
    EXPECT_EQ(b.graph.revision(), rev += 2);
    b.graph.setTap(-1);
    EXPECT_EQ(b.graph.revision(), ++rev);

    // Hop roots count only real changes; an index outside 0..15 is ignored.
    b.graph.setHopRoot(3, c);
    b.graph.setHopRoot(3, c);
    b.graph.setHopRoot(16, c);
    EXPECT_EQ(b.graph.hopRoot(3), c);
    EXPECT_EQ(b.graph.revision(), ++rev);
    EXPECT_EQ(b.graph.error(), nullptr);

    // Nodes of each case: 0 has two outputs, 1 none, 2 one.
    struct Case {
        const char* what;
        void (*edit)(ov::ModuleGraph&);
    };
    const Case failures[] = {
        {"output without outputs", [](ov::ModuleGraph& g) { g.setOutput(1); }},
        {"output port past the outputs", [](ov::ModuleGraph& g) { g.setOutput(0, 2); }},
        {"aux without outputs", [](ov::ModuleGraph& g) { g.setAuxOutput(1); }},
        {"aux out of range", [](ov::ModuleGraph& g) { g.setAuxOutput(3); }},
        {"tap out of range", [](ov::ModuleGraph& g) { g.setTap(3); }},
        {"mark out of range", [](ov::ModuleGraph& g) { g.markOutput(-1); }},
        {"hop root out of range", [](ov::ModuleGraph& g) { g.setHopRoot(0, 3); }},
    };
    for (const Case& f : failures) {
        Bench fb;
        fb.add(0, 2);
        fb.add(1, 0);
        fb.add(1, 1);
        f.edit(fb.graph);
        EXPECT_STREQ(fb.graph.error(), "range") << f.what;
    }
}

TEST(ModuleGraphEdits, BypassAndDisconnectRules) {
    Bench b;
    const int32_t a = b.add(0, 1), m = b.add(2, 1), out = b.add(1, 1);
    b.graph.connect(a, 0, m, 0);
    b.graph.connect(m, 0, out, 0);
    b.graph.setOutput(out);
    int32_t rev = b.graph.revision();

    b.graph.setBypass(out, 0);  // the main output is never bypassed
    b.graph.setBypass(m, 2);    // no input 2
    b.graph.setBypass(9, 0);    // no node 9
    EXPECT_EQ(b.graph.bypassInput(out), -1);
    EXPECT_EQ(b.graph.bypassInput(m), -1);
    EXPECT_EQ(b.graph.revision(), rev);
    b.graph.setBypass(m, 1);
    b.graph.setBypass(m, 1);
    EXPECT_EQ(b.graph.bypassInput(m), 1);
    EXPECT_EQ(b.graph.revision(), ++rev);
    b.graph.setBypass(m, -1);
    EXPECT_EQ(b.graph.revision(), ++rev);

    EXPECT_FALSE(b.graph.disconnect(m, 1));  // not connected
    EXPECT_FALSE(b.graph.disconnect(m, 7));
    EXPECT_EQ(b.graph.revision(), rev);
    EXPECT_TRUE(b.graph.disconnect(m, 0));
    EXPECT_EQ(b.graph.revision(), ++rev);
    EXPECT_EQ(b.graph.inputAt(m, 5), nullptr);
}

TEST(ModuleGraphCompile, PortsErrorForAWideNodeAndCycleOnlyAmongReachedNodes) {
    {
        Bench b;
        const int32_t wide = b.add(17, 1);
        b.graph.setOutput(wide);
        EXPECT_STREQ(b.compile(), "ports");
        EXPECT_EQ(b.program.mainSlot(), -1);
        EXPECT_EQ(b.program.auxSlot(), -1);
        EXPECT_TRUE(b.program.steps().empty());
    }
    {
        Bench b;
        const int32_t widest = b.add(16, 1);
        b.graph.setOutput(widest);
        EXPECT_EQ(b.compile(), nullptr);
        EXPECT_STREQ(b.program.errorText(), "");
    }
    Bench b;
    const int32_t out = b.add(1, 1), src = b.add(0, 1), p = b.add(1, 1), q = b.add(1, 1);
    b.graph.connect(src, 0, out, 0);
    b.graph.connect(p, 0, q, 0);
    b.graph.connect(q, 0, p, 0);
    b.graph.setOutput(out);
    EXPECT_EQ(b.compile(), nullptr) << "a cycle nobody reaches compiles";
    EXPECT_EQ(b.program.order(), (std::vector<int32_t>{src, out}));

    b.graph.markOutput(p);
    EXPECT_STREQ(b.graph.compile(b.program), "cycle");
    EXPECT_STREQ(b.program.errorText(), "cycle");
    EXPECT_TRUE(b.program.order().empty());
    EXPECT_TRUE(b.program.steps().empty());
    // The outputs still point into the buffer.
    EXPECT_EQ(b.program.mainSlot(), b.program.outputBase(out));
}

// The wiring check sees a loop through a muted node, which compile does not enter, and
// still ignores a loop nothing reaches.
TEST(ModuleGraphCompile, WiringCycleCheckIgnoresMutesButNotReach) {
    Bench b;
    const int32_t out = b.add(1, 1), m = b.add(1, 1), q = b.add(1, 1), p = b.add(1, 1), r = b.add(1, 1);
    b.graph.connect(m, 0, out, 0);
    b.graph.connect(p, 0, r, 0);
    b.graph.connect(r, 0, p, 0);
    b.graph.setOutput(out);
    ASSERT_EQ(b.compile(), nullptr);
    EXPECT_FALSE(b.graph.wiringHasCycle()) << "the loop p, r is reached by nothing";

    b.graph.connect(q, 0, m, 0);
    b.graph.connect(m, 0, q, 0);
    b.graph.setMuted(q, true);
    EXPECT_EQ(b.graph.compile(b.program), nullptr) << "compile does not enter the muted q";
    EXPECT_TRUE(b.graph.wiringHasCycle());
    b.graph.setMuted(q, false);
    EXPECT_STREQ(b.graph.compile(b.program), "cycle");
}

TEST(ModuleGraphCompile, KahnOrderTakesTheLowestReadyIndex) {
    struct Edge {
        int32_t src, dst, input;
    };
    struct Case {
        const char* what;
        int32_t nodes;
        std::vector<Edge> edges;
        std::vector<int32_t> marks;
        std::vector<int32_t> order;
    };
    // Node 0 is the main output; every node has three inputs and one output.
    const Case cases[] = {
        {"independent sources run in index order", 4, {{3, 0, 0}, {1, 0, 1}, {2, 0, 2}}, {}, {1, 2, 3, 0}},
        {"a later node feeding an earlier one runs first", 4, {{1, 0, 0}, {2, 0, 1}, {3, 1, 0}}, {}, {2, 3, 1, 0}},
        {"a chain added backwards", 4, {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}}, {}, {3, 2, 1, 0}},
        {"a marked output joins the order", 5, {{2, 0, 0}}, {4}, {2, 0, 4}},
        {"a diamond", 5, {{1, 0, 0}, {2, 0, 1}, {3, 1, 0}, {3, 2, 0}, {4, 3, 0}}, {}, {4, 3, 1, 2, 0}},
    };
    for (const Case& c : cases) {
        Bench b;
        for (int32_t i = 0; i < c.nodes; ++i) b.add(3, 1);
        for (const Edge& e : c.edges) b.graph.connect(e.src, 0, e.dst, e.input);
        for (int32_t m : c.marks) b.graph.markOutput(m);
        b.graph.setOutput(0);
        ASSERT_EQ(b.compile(), nullptr) << c.what;
        EXPECT_EQ(b.program.order(), c.order) << c.what;
        ASSERT_EQ(b.program.steps().size(), c.order.size());
        for (size_t k = 0; k < c.order.size(); ++k) {
            EXPECT_EQ(b.program.steps()[k].module, b.graph.node(c.order[k])) << c.what;
        }
    }
}

TEST(ModuleGraphCompile, SlotLayoutAndUnconnectedInputsReadZero) {
    Bench b;
    ov::DriftSource value;
    ov::Sum sum;
    const int32_t sink = b.add(1, 0);    // owns one slot although it has no output
    const int32_t pair = b.add(1, 2, 10.0f);
    const int32_t v = b.graph.addNode(&value);
    const int32_t s = b.graph.addNode(&sum);
    b.graph.connect(v, 0, s, 2);
    b.graph.connect(s, 0, pair, 0);
    b.graph.connect(pair, 1, sink, 0);
    b.graph.setOutput(pair, 1);
    b.graph.markOutput(sink);
    ASSERT_EQ(b.compile(), nullptr);

    EXPECT_EQ(b.program.outputBase(sink), 1);
    EXPECT_EQ(b.program.outputBase(pair), 2);
    EXPECT_EQ(b.program.outputBase(v), 4);
    EXPECT_EQ(b.program.outputBase(s), 5);
    EXPECT_EQ(b.program.outputBase(4), 6);  // the slot total
    EXPECT_EQ(b.program.signal().size(), 6u);
    EXPECT_EQ(b.program.mainSlot(), 3);
    // Sum's inputs: five unconnected (slot 0) and one from the value node.
    const auto& slots = b.program.inputSlots();
    const std::vector<int32_t> sumSlots(slots.begin() + 2, slots.begin() + 8);
    EXPECT_EQ(sumSlots, (std::vector<int32_t>{0, 0, 4, 0, 0, 0}));

    for (float x : {0.25f, -3.0f, 7.5f}) {
        value.setValue(x);
        b.program.run();
        EXPECT_EQ(b.program.read(s), x);
        EXPECT_EQ(b.program.read(pair, 0), x + 10.0f);
        EXPECT_EQ(b.program.mainOutput(), x + 11.0f);
        EXPECT_EQ(b.program.signal()[0], 0.0f);
    }
    EXPECT_EQ(b.program.read(-1), 0.0f);
    EXPECT_EQ(b.program.auxOutput(), 0.0f);

    // A program reset resets every node and clears the whole buffer.
    b.program.reset();
    for (float x : b.program.signal()) EXPECT_EQ(x, 0.0f);
}

TEST(ModuleGraphCompile, MutedNodesAndBypassResolution) {
    Bench b;
    const int32_t out = b.add(2, 1), a = b.add(0, 1, 1.0f), m = b.add(1, 2, 100.0f), r = b.add(0, 1, 5.0f);
    b.graph.connect(a, 0, m, 0);
    b.graph.connect(m, 0, out, 0);
    b.graph.connect(r, 0, out, 1);
    b.graph.setOutput(out);
    ASSERT_EQ(b.compile(), nullptr);
    b.program.run();
    EXPECT_EQ(b.program.mainOutput(), 101.0f + 5.0f);

    // Muted and reached by nothing else: not run, its slots read 0, and nothing behind it
    // runs either.
    b.graph.setMuted(m, true);
    ASSERT_EQ(b.graph.compile(b.program), nullptr);
    EXPECT_EQ(b.program.order(), (std::vector<int32_t>{r, out}));
    EXPECT_EQ(b.program.read(m, 0), 0.0f);
    EXPECT_EQ(b.program.read(m, 1), 0.0f);
    b.program.run();
    EXPECT_EQ(b.program.mainOutput(), 5.0f);

    // A muted node that is itself a root still runs.
    b.graph.markOutput(m);
    ASSERT_EQ(b.graph.compile(b.program), nullptr);
    EXPECT_EQ(b.program.order(), (std::vector<int32_t>{a, m, r, out}));
}

TEST(ModuleGraphCompile, BypassPassesPortZeroOnlyAndNeverHangs) {
    Bench b;
    const int32_t out = b.add(3, 1), a = b.add(0, 1, 1.0f), m = b.add(1, 2, 100.0f), u = b.add(1, 1, 50.0f);
    const int32_t p = b.add(1, 1, 7.0f), q = b.add(1, 1, 9.0f);
    b.graph.connect(a, 0, m, 0);
    b.graph.connect(m, 0, out, 0);
    b.graph.connect(m, 1, out, 1);
    b.graph.connect(u, 0, out, 2);  // u's input stays unconnected
    b.graph.connect(q, 0, p, 0);
    b.graph.connect(p, 0, q, 0);
    b.graph.setOutput(out);
    b.graph.setBypass(m, 0);
    b.graph.setBypass(u, 0);
    ASSERT_EQ(b.compile(), nullptr);
    b.program.run();
    // out = a (through bypassed m) + m's own port 1 (m still runs for it) + 0 (u bypassed
    // to an unconnected input).
    EXPECT_EQ(b.program.mainOutput(), 1.0f + 102.0f + 0.0f);
    const auto& order = b.program.order();
    EXPECT_EQ(std::count(order.begin(), order.end(), u), 0);

    // Two nodes bypassing into each other: the walk stops after node count + 1 steps (on q,
    // whose own input then resolves to itself), so compile returns instead of hanging.
    b.graph.setBypass(p, 0);
    b.graph.setBypass(q, 0);
    b.graph.replaceInput(out, 2, ov::PortRef{p, 0});
    EXPECT_STREQ(b.graph.compile(b.program), "cycle");
}

TEST(ModuleGraphCompile, RecompileKeepsTheBufferAndAllocatesNothing) {
    Bench b;
    ov::DriftSource v1, v2;
    ov::Sum sum;
    const int32_t s = b.graph.addNode(&sum);
    const int32_t a = b.graph.addNode(&v1);
    const int32_t c = b.graph.addNode(&v2);
    const int32_t tail = b.add(1, 2, 0.5f);
    b.graph.connect(a, 0, s, 0);
    b.graph.connect(c, 0, s, 1);
    b.graph.connect(s, 0, tail, 0);
    b.graph.setOutput(tail, 1);
    ASSERT_EQ(b.compile(), nullptr);
    v1.setValue(2.0f);
    v2.setValue(3.0f);
    b.program.run();
    const std::vector<float> before(b.program.signal().begin(), b.program.signal().end());

    // Recompiles of the same node set with changed muting, edges and bypass.
    ovtest::AllocationScope scope;
    const char* errors[6];
    errors[0] = b.graph.compile(b.program);
    b.graph.setMuted(c, true);  // the search no longer enters v2: its slot is zeroed
    errors[1] = b.graph.compile(b.program);
    b.graph.disconnect(s, 1);
    errors[2] = b.graph.compile(b.program);
    b.graph.setBypass(s, 0);
    errors[3] = b.graph.compile(b.program);
    b.graph.setBypass(s, -1);
    b.graph.replaceInput(s, 1, ov::PortRef{c, 0});
    errors[4] = b.graph.compile(b.program);
    b.graph.setMuted(c, false);
    errors[5] = b.graph.compile(b.program);
    const size_t allocations = scope.count();
    EXPECT_EQ(allocations, 0u);
    for (const char* e : errors) EXPECT_EQ(e, nullptr);

    // Every slot except the muted, unreached value node's kept its value.
    std::vector<float> expected = before;
    expected[static_cast<size_t>(b.program.outputBase(c))] = 0.0f;
    EXPECT_EQ(std::vector<float>(b.program.signal().begin(), b.program.signal().end()), expected);
    EXPECT_EQ(b.program.read(a), 2.0f);
    EXPECT_EQ(b.program.mainOutput(), 6.5f);
}

TEST(ModuleGraphRun, DirectKernelsReadEveryPortInOrderAndSurviveAMove) {
    // Eight value nodes with distinct values feed the multi-input modules, which the program
    // runs through their direct kernels: each result must be the module's own process on the
    // same inputs in port order, also after the program was moved.
    ov::DriftSource values[8];
    ov::Mixer mixer, mixerRef;
    ov::Sum sum, sumRef;
    ov::EnvCutoffDepth depth, depthRef;
    ov::Vca vca, vcaRef;
    for (int k = 0; k < 8; ++k) {
        mixer.setGain(k, 0.1f * static_cast<float>(k + 1));
        mixerRef.setGain(k, 0.1f * static_cast<float>(k + 1));
    }
    for (ov::EnvCutoffDepth* d : {&depth, &depthRef}) {
        d->setDepth(1.5f);
        d->setUseSecond(true);
    }
    vca.setOffset(0.25f);  // not the plain path
    vcaRef.setOffset(0.25f);

    Bench b;
    int32_t v[8];
    for (int k = 0; k < 8; ++k) v[k] = b.graph.addNode(&values[k]);
    const int32_t m = b.graph.addNode(&mixer), s = b.graph.addNode(&sum), d = b.graph.addNode(&depth),
                  a = b.graph.addNode(&vca);
    for (int k = 0; k < 8; ++k) b.graph.connect(v[k], 0, m, k);
    for (int k = 0; k < 6; ++k) b.graph.connect(v[7 - k], 0, s, k);
    b.graph.connect(v[2], 0, d, 0);
    b.graph.connect(v[5], 0, d, 1);
    b.graph.connect(v[6], 0, a, 0);
    b.graph.connect(v[4], 0, a, 1);
    for (int32_t node : {m, s, d, a}) b.graph.markOutput(node);
    ASSERT_EQ(b.compile(), nullptr);

    auto check = [&](ov::CompiledGraph& program, float scale) {
        float in[8];
        for (int k = 0; k < 8; ++k) {
            in[k] = scale * (0.5f + static_cast<float>(k)) * (k % 2 == 0 ? 1.0f : -1.0f);
            values[k].setValue(in[k]);
        }
        program.run();
        const float sumIn[6] = {in[7], in[6], in[5], in[4], in[3], in[2]};
        const float depthIn[2] = {in[2], in[5]};
        const float vcaIn[2] = {in[6], in[4]};
        float y[4];
        mixerRef.process(in, &y[0]);
        sumRef.process(sumIn, &y[1]);
        depthRef.process(depthIn, &y[2]);
        vcaRef.process(vcaIn, &y[3]);
        EXPECT_EQ(program.read(m), y[0]);
        EXPECT_EQ(program.read(s), y[1]);
        EXPECT_EQ(program.read(d), y[2]);
        EXPECT_EQ(program.read(a), y[3]);
    };
    check(b.program, 1.0f);
    ov::CompiledGraph moved(std::move(b.program));
    check(moved, 0.3f);
}

TEST(ModuleGraphCompile, MoveTakesTheProgramAndEmptiesTheSource) {
    Bench b;
    const int32_t a = b.add(0, 1, 4.0f), out = b.add(1, 1);
    b.graph.connect(a, 0, out, 0);
    b.graph.setOutput(out);
    ASSERT_EQ(b.compile(), nullptr);
    b.program.run();

    ov::CompiledGraph moved(std::move(b.program));
    EXPECT_EQ(moved.mainOutput(), 4.0f);
    EXPECT_EQ(moved.steps().size(), 2u);
    EXPECT_TRUE(b.program.steps().empty());
    EXPECT_TRUE(b.program.signal().empty());
    EXPECT_EQ(b.program.mainSlot(), -1);
    EXPECT_EQ(b.program.mainOutput(), 0.0f);

    ov::CompiledGraph failed;
    b.graph.connect(out, 0, out, 0);
    b.graph.compile(failed);
    moved = std::move(failed);
    EXPECT_STREQ(moved.errorText(), "self");
    EXPECT_STREQ(failed.errorText(), "");
}

}  // namespace

}  // namespace module_graph_test
