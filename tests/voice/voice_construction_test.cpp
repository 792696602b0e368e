// A new voice: its 50 nodes in order, the 48 fixed connections and nothing else, its
// outputs and marked outputs, the modules' initial switches, the compiled program, and the
// one-line abort when a construction compile fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <typeinfo>
#include <vector>

#include "voice/voice.h"

namespace voice_construction_test {

namespace {

using ov::PortRef;

// One expected node. `type` is a reference to a type_info object, which lives as long as the
// program, so a row can keep it; `in` and `out` are port counts.
struct NodeRow {
    int32_t index;
    const std::type_info& type;
    int32_t in, out;
};

// The graph's node list, in the order the voice adds it.
const NodeRow kNodeTable[] = {
    {0, typeid(ov::OscSlot), 2, 2},           {1, typeid(ov::OscSlot), 2, 2},
    {2, typeid(ov::OscSlot), 2, 2},           {3, typeid(ov::OscSlot), 2, 2},
    {4, typeid(ov::Noise), 0, 1},             {5, typeid(ov::Mixer), 8, 1},
    {6, typeid(ov::Shaper), 1, 1},            {7, typeid(ov::Lfo), 0, 1},
    {8, typeid(ov::Scale), 1, 1},             {9, typeid(ov::DriftSource), 0, 1},
    {10, typeid(ov::EnvCutoffDepth), 2, 1},   {11, typeid(ov::EnvCutoffDepth), 2, 1},
    {12, typeid(ov::DriftSource), 0, 1},      {13, typeid(ov::DriftSource), 0, 1},
    {14, typeid(ov::Sum), 6, 1},              {15, typeid(ov::Sum), 6, 1},
    {16, typeid(ov::FilterSlot), 2, 1},       {17, typeid(ov::Adsr), 0, 1},
    {18, typeid(ov::Adsr), 0, 1},             {19, typeid(ov::Vca), 2, 1},
    {20, typeid(ov::StackSource), 0, 1},      {21, typeid(ov::DriftSource), 0, 1},
    {22, typeid(ov::DriftSource), 0, 1},      {23, typeid(ov::FeedbackSource), 0, 1},
    {24, typeid(ov::DriftSource), 0, 1},      {25, typeid(ov::DriftSource), 0, 1},
    {26, typeid(ov::ExtInputSource), 0, 1},   {27, typeid(ov::FilterSlot2), 3, 1},
    {28, typeid(ov::FilterMix), 2, 1},        {29, typeid(ov::Tap), 1, 1},
    {30, typeid(ov::DriftSource), 0, 1},      {31, typeid(ov::RingModT<2, 1>), 2, 1},
    {32, typeid(ov::ShaperTap), 1, 1},        {33, typeid(ov::ShaperTap), 1, 1},
    {34, typeid(ov::DriftSource), 0, 1},      {35, typeid(ov::Vca), 2, 1},
    {36, typeid(ov::DriftSource), 0, 1},      {37, typeid(ov::DriftSource), 0, 1},
    {38, typeid(ov::FeedbackHop), 0, 1},      {39, typeid(ov::FeedbackHop), 0, 1},
    {40, typeid(ov::FeedbackHop), 0, 1},      {41, typeid(ov::FeedbackHop), 0, 1},
    {42, typeid(ov::FeedbackHop), 0, 1},      {43, typeid(ov::FeedbackHop), 0, 1},
    {44, typeid(ov::FeedbackHop), 0, 1},      {45, typeid(ov::FeedbackHop), 0, 1},
    {46, typeid(ov::FeedbackHop), 0, 1},      {47, typeid(ov::FeedbackHop), 0, 1},
    {48, typeid(ov::DriftSource), 0, 1},      {49, typeid(ov::DriftSource), 0, 1},
};

// A connection is written source first, destination last: {4, 0, 29, 0} followed by {29, 0, 5, 4}
// takes the noise through the tap into mixer input 4.
struct Edge {
    int32_t src, srcPort, dst, dstPort;
};

// The 48 fixed connections (source node.port -> destination node.input).
const Edge kFixedEdges[] = {
    {1, 0, 0, 0},   {1, 1, 0, 1},   {2, 0, 1, 0},   {2, 1, 1, 1},   {3, 0, 2, 0},   {3, 1, 2, 1},
    {0, 0, 5, 0},   {1, 0, 5, 1},   {2, 0, 5, 2},   {3, 0, 5, 3},   {4, 0, 29, 0},  {29, 0, 5, 4},
    {23, 0, 5, 5},  {26, 0, 5, 6},  {34, 0, 5, 7},  {5, 0, 31, 0},  {30, 0, 31, 1}, {31, 0, 6, 0},
    {6, 0, 32, 0},  {32, 0, 16, 0}, {7, 0, 8, 0},   {8, 0, 14, 0},  {18, 0, 10, 0}, {12, 0, 10, 1},
    {10, 0, 14, 1}, {21, 0, 14, 2}, {22, 0, 14, 3}, {24, 0, 14, 4}, {9, 0, 14, 5},  {14, 0, 16, 1},
    {8, 0, 15, 0},  {18, 0, 11, 0}, {13, 0, 11, 1}, {11, 0, 15, 1}, {21, 0, 15, 2}, {22, 0, 15, 3},
    {25, 0, 15, 4}, {9, 0, 15, 5},  {32, 0, 27, 0}, {16, 0, 27, 1}, {15, 0, 27, 2}, {16, 0, 28, 0},
    {27, 0, 28, 1}, {28, 0, 33, 0}, {33, 0, 19, 0}, {17, 0, 19, 1}, {27, 0, 35, 0}, {17, 0, 35, 1},
};

// Walks the table against the graph, then checks that the indices in Nodes agree with it.
// Inserting or moving a node shifts the indices after it, so both tables here and the literal
// numbers in the other tests have to follow.
TEST(VoiceConstruction, FiftyNodesInOrder) {
    const auto voice = std::make_unique<ov::Voice>();
    const ov::ModuleGraph& g = voice->graph();
    // An assertion, not an expectation: a graph with fewer nodes must stop the test before the
    // loop asks for nodes that don't exist.
    ASSERT_EQ(g.nodeCount(), ov::Voice::kNodeCount);
    for (const NodeRow& row : kNodeTable) {
        const ov::Module* m = g.node(row.index);
        // typeid of the dereferenced pointer gives the object's dynamic type, and the match is
        // exact: a class derived from the listed one would fail.
        EXPECT_EQ(typeid(*m), row.type) << "node " << row.index;
        EXPECT_EQ(g.inputCount(row.index), row.in) << "node " << row.index;
        EXPECT_EQ(g.outputCount(row.index), row.out) << "node " << row.index;
        EXPECT_FALSE(g.muted(row.index));
        EXPECT_EQ(g.bypassInput(row.index), -1);
    }
    // The members name the same nodes.
    const ov::Voice::Nodes& n = voice->nodes();
    EXPECT_EQ(n.osc[3], 3);
    EXPECT_EQ(n.mixer, 5);
    EXPECT_EQ(n.filter1, 16);
    EXPECT_EQ(n.env1, 17);
    EXPECT_EQ(n.vca1, 19);
    EXPECT_EQ(n.filter2, 27);
    EXPECT_EQ(n.filterMix, 28);
    EXPECT_EQ(n.ring, 31);
    EXPECT_EQ(n.preTap, 32);
    EXPECT_EQ(n.postTap, 33);
    EXPECT_EQ(n.aux, 34);
    EXPECT_EQ(n.vca2, 35);
    EXPECT_EQ(n.vcaCv[1], 37);
    // The ten hops are contiguous from 38 to 47, which is why LFO 2 comes at 48.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(n.hop[i], 38 + i);
    EXPECT_EQ(n.lfo2, 48);
    EXPECT_EQ(n.lfo3, 49);
    // Compares addresses: node 42 in the graph must be the very hop object the voice hands out, or
    // writing to the hop would not reach the graph.
    EXPECT_EQ(g.node(n.hop[4]), &voice->hop(4));
}

// Checks both ways: the first loop proves each listed connection is there, the second that no
// unlisted input is connected. An input holds a single PortRef, so its destination node and port
// identify a connection.
TEST(VoiceConstruction, ExactlyTheFixedConnections) {
    const auto voice = std::make_unique<ov::Voice>();
    const ov::ModuleGraph& g = voice->graph();
    EXPECT_EQ(g.error(), nullptr);
    std::set<std::pair<int32_t, int32_t>> expectedInputs;
    for (const Edge& e : kFixedEdges) {
        EXPECT_EQ(*g.inputAt(e.dst, e.dstPort), (PortRef{e.src, e.srcPort})) << e.dst << "." << e.dstPort;
        expectedInputs.insert({e.dst, e.dstPort});
    }
    // The set drops duplicates, so a destination entered twice in the table comes up short here.
    ASSERT_EQ(expectedInputs.size(), static_cast<size_t>(ov::Voice::kFixedConnectionCount));
    int32_t connected = 0;
    std::set<int32_t> sources;
    for (int32_t d = 0; d < g.nodeCount(); ++d) {
        for (int32_t p = 0; p < g.inputCount(d); ++p) {
            const PortRef r = *g.inputAt(d, p);
            if (!r.connected()) continue;
            ++connected;
            // Remembers each node that feeds something, for the idle list at the end.
            sources.insert(r.node);
            EXPECT_TRUE(expectedInputs.count({d, p})) << "unexpected input " << d << "." << p;
        }
    }
    // The input counts in the node table add up to 50, so 48 connections leave two inputs open:
    // the pair on node 3 checked next.
    EXPECT_EQ(connected, ov::Voice::kFixedConnectionCount);
    // Oscillator 4 has no FM or sync source; the stack index, the VCA gain values, the hops
    // and the LFO 2 / LFO 3 nodes feed nothing yet.
    EXPECT_FALSE(g.inputAt(3, 0)->connected());
    EXPECT_FALSE(g.inputAt(3, 1)->connected());
    // Nodes 19 and 35, the two VCAs, feed no input either but are not listed as idle: 19 is the
    // main output and 35 is wired to the second filter and Env 1.
    for (int32_t idle : {20, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49}) {
        EXPECT_EQ(sources.count(idle), 0u) << idle;
    }
}

TEST(VoiceConstruction, OutputsMarksAndSwitches) {
    const auto voice = std::make_unique<ov::Voice>();
    const ov::ModuleGraph& g = voice->graph();
    // The main output is VCA 1, port 0. A node of -1 means unset, so output B and the tap start
    // without a source.
    EXPECT_EQ(g.output(), (PortRef{19, 0}));
    EXPECT_EQ(g.auxOutput(), (PortRef{-1, 0}));
    EXPECT_EQ(g.tapNode(), -1);
    // Env 1, Env 2 and LFO 1 (which runs whether or not its cutoff path does).
    EXPECT_EQ(g.roots(), (std::vector<int32_t>{17, 18, 7}));
    for (int i = 0; i < ov::ModuleGraph::kFixedRootCount; ++i) EXPECT_EQ(g.hopRoot(i), -1);
    // Both VCAs take their gain from Env 1, in line with the connections from node 17 to input 1
    // of nodes 19 and 35.
    EXPECT_EQ(voice->vca1GainNode(), 17);
    EXPECT_EQ(voice->vca2GainNode(), 17);

    // Both taps must point at the same shaper object, not at equal copies; which of them is
    // enabled decides where it acts, and at first neither is.
    EXPECT_EQ(voice->preTap().shaper(), &voice->shaper2());
    EXPECT_EQ(voice->postTap().shaper(), &voice->shaper2());
    EXPECT_FALSE(voice->preTap().enabled());
    EXPECT_FALSE(voice->postTap().enabled());
    // Input 0 is the first oscillator and input 4 the noise behind its tap. The other six mixer
    // inputs are connected too but start at gain zero, so connected does not mean audible.
    EXPECT_EQ(voice->mixer().gain(0), 1.0f);
    EXPECT_EQ(voice->mixer().gain(4), 1.0f);
    for (int32_t c : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(voice->mixer().gain(c), 0.0f) << c;
    EXPECT_TRUE(voice->filterSlot1().enabled());
    EXPECT_FALSE(voice->filterSlot2().enabled());
    EXPECT_FALSE(voice->filterSlot2().serial());
    EXPECT_EQ(voice->filterMix().mode(), 0);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(voice->jackSelect(i), -1);
        EXPECT_EQ(voice->hop(i).sourceNode(), -1);
        EXPECT_EQ(voice->hop(i).value(), 0.0f);
    }
    EXPECT_FALSE(voice->routingDirty());
    EXPECT_FALSE(voice->cableFeedback());
    EXPECT_EQ(voice->jackRefused(), 0);
    EXPECT_EQ(voice->filterRouting(), 0);
    EXPECT_FALSE(voice->outBActive());
}

TEST(VoiceConstruction, CompiledProgramRunsEverythingTheOutputsNeed) {
    const auto voice = std::make_unique<ov::Voice>();
    const ov::CompiledGraph& c = voice->compiled();
    ASSERT_STREQ(c.errorText(), "");
    // Not reached: the stack index, VCA 2 (output B unset), the VCA gain values, the ten
    // hops and the LFO 2 / LFO 3 nodes.
    std::vector<int32_t> unreached{20, 35, 36, 37};
    for (int32_t i = 38; i < 50; ++i) unreached.push_back(i);
    std::vector<int32_t> order = c.order();
    ASSERT_EQ(order.size(), 50u - unreached.size());
    for (int32_t u : unreached) EXPECT_EQ(std::count(order.begin(), order.end(), u), 0) << u;
    // Every reached input is evaluated before its reader.
    std::vector<int32_t> position(50, -1);
    for (size_t k = 0; k < order.size(); ++k) position[static_cast<size_t>(order[k])] = static_cast<int32_t>(k);
    for (const Edge& e : kFixedEdges) {
        // Skips connections whose reader never runs, here the two into VCA 2.
        if (position[static_cast<size_t>(e.dst)] < 0) continue;
        EXPECT_LT(position[static_cast<size_t>(e.src)], position[static_cast<size_t>(e.dst)]) << e.src << "->" << e.dst;
    }
    // Node 0 reads node 1, node 1 reads node 2 and node 2 reads node 3, so the oscillators have to
    // run backwards. Node 3 has no connected input and is ready at once.
    EXPECT_EQ(order.front(), 3) << "oscillator 4 is the lowest ready node";
    EXPECT_EQ(c.mainSlot(), c.outputBase(19));
    EXPECT_EQ(c.auxSlot(), -1);
    // 50 nodes, oscillators own two slots each, plus slot 0.
    EXPECT_EQ(c.signal().size(), 1u + 50u + 4u);
}

TEST(VoiceConstructionDeathTest, AFailedCompileWritesOneLineAndAborts) {
    ov::ModuleGraph g;
    ov::Sum sum;
    const int32_t s = g.addNode(&sum);
    // A node wired to its own input is the simplest graph that cannot compile; its error text is
    // the "self" in the expected message.
    g.connect(s, 0, s, 0);
    ov::CompiledGraph failed;
    g.compile(failed);
    // The statement runs in a child process, so the abort does not end the test. The pattern is
    // anchored at both ends to hold the output to one line.
    EXPECT_DEATH(ov::Voice::assertGraphCompiled(failed),
                 "^ov::Voice: graph failed to compile \\(self\\) -- the voice would render silence\n$");
    // The temporary voice lives until the end of the full expression, so the compiled graph is
    // still valid during the call.
    ov::Voice::assertGraphCompiled(std::make_unique<ov::Voice>()->compiled());  // returns
}

}  // namespace

}  // namespace voice_construction_test
