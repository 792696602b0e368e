// The voice's patch bay: every jack re-patched directly, through a feedback hop, refused
// or reverted; sync links, VCA gain sources, output B and the scope tap; the filter
// routing modes; the bounded one-sample hop; and re-patching without allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/allocation_counter.h"
#include "voice/voice.h"

namespace audio_patching_test {

namespace {

using ov::PortRef;

// Node indices of a voice (fixed by construction).
constexpr int32_t kOsc1 = 0, kOsc2 = 1, kOsc3 = 2, kOsc4 = 3, kMixer = 5, kShaper1 = 6, kLfo1 = 7, kFilter1 = 16,
                  kEnv1 = 17, kEnv2 = 18, kVca1 = 19, kStackIndex = 20, kExtIn = 26, kFilter2 = 27, kFilterMix = 28,
                  kNoiseTap = 29, kRing = 31, kPreTap = 32, kPostTap = 33, kVca2 = 35, kVca1Cv = 36, kVca2Cv = 37,
                  kHop0 = 38, kLfo2 = 48, kLfo3 = 49;

// Destination and normal source of each jack.
constexpr int32_t kJackDest[10] = {kShaper1, kFilter1, kFilter2, kPostTap, kVca1, kVca2, kOsc1, kOsc2, kOsc3, kOsc4};
// Indexed by jack like kJackDest: jack 1 feeds node 16 and normally hears node 32. The -1 for jack
// 9 means that oscillator 4's input is open when nothing is patched.
constexpr int32_t kJackNormal[10] = {kRing, kPreTap, kPreTap, kFilterMix, kPostTap, kFilter2, kOsc2, kOsc3, kOsc4, -1};

// A voice straight from its constructor is both the starting point of the tests and the reference
// wiring that a reverted bay is compared with.
std::unique_ptr<ov::Voice> makeVoice() { return std::make_unique<ov::Voice>(); }

// Port 0 is the input a jack patches. Port 1 of the same nodes carries other wiring: sync on the
// oscillators and gain on the VCAs.
PortRef input0(const ov::Voice& v, int jack) { return *v.graph().inputAt(kJackDest[jack], 0); }

// Flattens the wiring node by node and port by port. Two voices have the same node layout, so
// equal lists mean equal wiring at every input.
std::vector<PortRef> allInputs(const ov::Voice& v) {
    std::vector<PortRef> refs;
    const ov::ModuleGraph& g = v.graph();
    for (int32_t d = 0; d < g.nodeCount(); ++d) {
        for (int32_t p = 0; p < g.inputCount(d); ++p) refs.push_back(*g.inputAt(d, p));
    }
    return refs;
}

TEST(AudioPatching, EachJackRepatches) {
    // Direct wires the source straight in, and Hop goes through the jack's delay node. Refused
    // puts this jack alone back to normal while the application succeeds. Reverted means the patch
    // closed a loop, so the application fails and the whole bay returns to its construction
    // wiring.
    enum class Outcome { Direct, Hop, Refused, Reverted };
    struct Case {
        const char* what;
        int jack;
        int32_t selector;
        bool feedback;
        Outcome outcome;
        int32_t source;  // Direct: the node now feeding the jack's destination
    };
    // With feedback on, the place in the signal order decides. SHAPE 2 (12) into filter 1 (9) runs
    // backwards and takes a hop, as does a node into itself, while NOISE (0) into filter 1 is
    // wired directly. LFOs and EXT feed the jacks directly even with feedback on. With feedback
    // off, a backward choice either closes a loop and reverts, or is refused when it names the
    // destination itself. The source column is not read for refused and reverted cases.
    const Case cases[] = {
        {"shape1_in = MIX", 0, ov::kAudioSrcMix, false, Outcome::Direct, kMixer},
        {"shape1_in = PRE without feedback closes a loop", 0, ov::kAudioSrcPre, false, Outcome::Reverted, 0},
        {"shape1_in = PRE with feedback", 0, ov::kAudioSrcPre, true, Outcome::Hop, kPreTap},
        {"shape1_in = selector 17 does not exist", 0, 17, false, Outcome::Refused, 0},
        {"filter1_in = SHAPE 2 without feedback", 1, ov::kAudioSrcShape2, false, Outcome::Reverted, 0},
        {"filter1_in = SHAPE 2 with feedback", 1, ov::kAudioSrcShape2, true, Outcome::Hop, kPostTap},
        {"filter1_in = NOISE", 1, ov::kAudioSrcNoise, true, Outcome::Direct, kNoiseTap},
        {"filter1_in = FILT 1 is the slot itself", 1, ov::kAudioSrcFilt1, false, Outcome::Refused, 0},
        {"filter2_in = EXT", 2, ov::kAudioSrcExt, false, Outcome::Direct, kExtIn},
        {"filter2_in = F.MIX with feedback", 2, ov::kAudioSrcFMix, true, Outcome::Hop, kFilterMix},
        {"shape2_in = FILT 2 is forward", 3, ov::kAudioSrcFilt2, false, Outcome::Direct, kFilter2},
        {"shape2_in = SHAPE 2 is the tap itself, feedback on", 3, ov::kAudioSrcShape2, true, Outcome::Hop, kPostTap},
        {"vca_in = LFO 2", 4, ov::kAudioSrcLfo2, true, Outcome::Direct, kLfo2},
        {"vca_in = RING", 4, ov::kAudioSrcRing, false, Outcome::Direct, kRing},
        {"outb_in = LFO 3", 5, ov::kAudioSrcLfo3, false, Outcome::Direct, kLfo3},
        {"outb_in = F.MIX", 5, ov::kAudioSrcFMix, false, Outcome::Direct, kFilterMix},
        {"osc1_fm_in = OSC 1 with feedback", 6, ov::kAudioSrcOsc1, true, Outcome::Hop, kOsc1},
        {"osc1_fm_in = OSC 1 without feedback", 6, ov::kAudioSrcOsc1, false, Outcome::Refused, 0},
        {"osc1_fm_in = OSC 4 is forward", 6, ov::kAudioSrcOsc4, true, Outcome::Direct, kOsc4},
        {"osc1_fm_in = LFO 1 is off the chain", 6, ov::kAudioSrcLfo1, true, Outcome::Direct, kLfo1},
        {"osc2_fm_in = MIX with feedback", 7, ov::kAudioSrcMix, true, Outcome::Hop, kMixer},
        {"osc3_fm_in = OSC 1 with feedback", 8, ov::kAudioSrcOsc1, true, Outcome::Hop, kOsc1},
        {"osc4_fm_in = OSC 1 without feedback", 9, ov::kAudioSrcOsc1, false, Outcome::Reverted, 0},
        {"osc4_fm_in = LFO 3", 9, ov::kAudioSrcLfo3, false, Outcome::Direct, kLfo3},
        {"osc4_fm_in = EXT with feedback", 9, ov::kAudioSrcExt, true, Outcome::Direct, kExtIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = makeVoice();
        v->setCableFeedback(c.feedback);
        v->setJackSelect(c.jack, c.selector);
        // Any selection marks the routing dirty, even one that does not exist; it is judged when
        // the patches are applied.
        ASSERT_TRUE(v->routingDirty());
        const bool ok = v->applyAudioPatches();
        // The flag is cleared on failure too, so a failed application is not repeated until
        // something changes.
        EXPECT_FALSE(v->routingDirty());
        // After a revert the fallback wiring has been compiled in turn, so no error text from the
        // failed attempt may remain.
        EXPECT_STREQ(v->compiled().errorText(), "");
        // The ten hop nodes lie in a row, one per jack: jack 0 uses node 38 and jack 9 uses node
        // 47, just before LFO 2 at 48.
        const int32_t hopNode = kHop0 + c.jack;
        switch (c.outcome) {
            case Outcome::Direct:
                EXPECT_TRUE(ok);
                EXPECT_EQ(v->jackRefused(), 0);
                EXPECT_EQ(input0(*v, c.jack), (PortRef{c.source, 0}));
                EXPECT_EQ(v->hop(c.jack).sourceNode(), -1);
                EXPECT_EQ(v->jackSelect(c.jack), c.selector);
                break;
            case Outcome::Hop: {
                EXPECT_TRUE(ok);
                EXPECT_EQ(v->jackRefused(), 0);
                EXPECT_EQ(input0(*v, c.jack), (PortRef{hopNode, 0}));
                EXPECT_EQ(v->hop(c.jack).sourceNode(), c.source);
                // The graph keeps the source as a root of its own, so that it is compiled even if
                // no path to the output needs it.
                EXPECT_EQ(v->graph().hopRoot(c.jack), c.source);
                // The hop runs before the destination; its source is kept running.
                const auto& order = v->compiled().order();
                // The order lists node indices in the sequence they run, so an earlier position
                // means an earlier run within the sample.
                const auto hopAt = std::find(order.begin(), order.end(), hopNode);
                const auto destAt = std::find(order.begin(), order.end(), kJackDest[c.jack]);
                ASSERT_NE(hopAt, order.end());
                EXPECT_LT(hopAt, destAt);
                EXPECT_NE(std::find(order.begin(), order.end(), c.source), order.end());
                break;
            }
            case Outcome::Refused:
                EXPECT_TRUE(ok) << "only this jack falls back; the rest compiles";
                // The mask has one bit per jack, so a refusal on jack 3 gives 8 and one on jack 6
                // gives 64.
                EXPECT_EQ(v->jackRefused(), 1u << c.jack);
                EXPECT_EQ(v->jackSelect(c.jack), -1);
                EXPECT_EQ(input0(*v, c.jack), (PortRef{kJackNormal[c.jack], 0}));
                break;
            case Outcome::Reverted:
                EXPECT_FALSE(ok);
                EXPECT_EQ(v->jackRefused(), 1u << c.jack);
                EXPECT_EQ(v->jackSelect(c.jack), -1);
                // The whole wiring is compared rather than this jack's input, because a revert
                // must also undo whatever else the attempt changed.
                EXPECT_EQ(allInputs(*v), allInputs(*makeVoice())) << "back to the construction wiring";
                break;
        }
        if (c.outcome != Outcome::Hop) {
            EXPECT_EQ(v->graph().hopRoot(c.jack), -1);
        }
        // The flags follow the patch that took effect, not the request, so a refused or reverted
        // LFO selection must leave them off.
        EXPECT_EQ(v->lfo2Audio(), c.selector == ov::kAudioSrcLfo2 && c.outcome == Outcome::Direct);
        EXPECT_EQ(v->lfo3Audio(), c.selector == ov::kAudioSrcLfo3 && c.outcome == Outcome::Direct);
    }
}

TEST(AudioPatching, RevertReportsEveryPatchedJackAndClearsHops) {
    auto v = makeVoice();
    v->setCableFeedback(true);
    v->setJackSelect(ov::kJackShape1In, ov::kAudioSrcMix);      // direct
    v->setJackSelect(ov::kJackOsc1FmIn, ov::kAudioSrcOsc1);     // hop
    v->setJackSelect(ov::kJackOutbIn, ov::kAudioSrcLfo3);       // direct, LFO 3 at audio rate
    // First a bay that works, so the revert below has direct wires, a hop and an audio-rate LFO to
    // undo.
    ASSERT_TRUE(v->applyAudioPatches());
    EXPECT_TRUE(v->lfo3Audio());
    EXPECT_EQ(v->graph().hopRoot(ov::kJackOsc1FmIn), kOsc1);

    // Feedback off: the hop becomes a direct self-selection (refused at once) and SHAPE 2
    // into filter 1 closes a loop, so the whole bay reverts.
    v->setCableFeedback(false);
    v->setJackSelect(ov::kJackFilter1In, ov::kAudioSrcShape2);
    EXPECT_FALSE(v->applyAudioPatches());
    // With the jack numbers of the table above, 0, 1, 5 and 6, the mask is 1 + 2 + 32 + 64 = 99.
    // The two harmless patches are reported as well, because the revert removed them too.
    const uint16_t expected = (1u << ov::kJackShape1In) | (1u << ov::kJackFilter1In) | (1u << ov::kJackOutbIn) |
                              (1u << ov::kJackOsc1FmIn);
    EXPECT_EQ(v->jackRefused(), expected);
    // Runs over all ten jacks, not just the patched ones, so a leftover selector, hop source or
    // root would show up.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(v->jackSelect(i), -1) << i;
        EXPECT_EQ(v->hop(i).sourceNode(), -1) << i;
        EXPECT_EQ(v->graph().hopRoot(i), -1) << i;
    }
    EXPECT_FALSE(v->lfo3Audio());
    EXPECT_EQ(allInputs(*v), allInputs(*makeVoice()));
    EXPECT_STREQ(v->compiled().errorText(), "");

    // A loop among nodes nothing reaches is no cycle: with VCA 1 fed by LFO 1 the post tap
    // and the filters drop out of the program, and SHAPE 2 into filter 1 is accepted.
    auto w = makeVoice();
    w->setJackSelect(ov::kJackVcaIn, ov::kAudioSrcLfo1);
    w->setJackSelect(ov::kJackFilter1In, ov::kAudioSrcShape2);
    // The same filter 1 selection reverts in the table above, where VCA 1 still pulls on the post
    // tap and so on the loop.
    EXPECT_TRUE(w->applyAudioPatches());
    EXPECT_EQ(w->jackRefused(), 0);

    // Nothing dirty: nothing changes, success.
    const int32_t rev = v->graph().revision();
    // With the routing clean the call returns success without rewriting the graph, so the revision
    // and the mask of the earlier failure both stay.
    EXPECT_TRUE(v->applyAudioPatches());
    EXPECT_EQ(v->graph().revision(), rev);
    EXPECT_EQ(v->jackRefused(), expected) << "the mask reports the last application";
}

TEST(AudioPatching, SyncLinksFollowTheSyncSwitchesOnlyWhileAnFmJackIsPatched) {
    auto v = makeVoice();
    v->setOscSync(1, 1);  // no FM jack patched: not even dirty
    EXPECT_FALSE(v->routingDirty());
    v->setJackSelect(ov::kJackOsc4FmIn, ov::kAudioSrcLfo1);
    // Switch i concerns oscillator i + 1 and links its input 1 to output 1 of the next oscillator.
    // Switch 1, set at the start, is turned off again here so that the missing link can be seen.
    v->setOscSync(0, 1);
    v->setOscSync(1, 0);
    v->setOscSync(2, 1);
    ASSERT_TRUE(v->applyAudioPatches());
    // The reference stays usable through the later applications, since they rewire this same graph
    // object.
    const ov::ModuleGraph& g = v->graph();
    EXPECT_EQ(*g.inputAt(kOsc1, 1), (PortRef{kOsc2, 1}));
    EXPECT_FALSE(g.inputAt(kOsc2, 1)->connected());
    EXPECT_EQ(*g.inputAt(kOsc3, 1), (PortRef{kOsc4, 1}));

    // A setting of 2 makes the same link as 1; what matters to the wiring is that it is not 0.
    v->setOscSync(1, 2);  // an FM jack is patched: a sync change re-wires
    EXPECT_TRUE(v->routingDirty());
    ASSERT_TRUE(v->applyAudioPatches());
    EXPECT_EQ(*g.inputAt(kOsc2, 1), (PortRef{kOsc3, 1}));

    v->setOscSync(0, 0);
    v->setJackSelect(ov::kJackOsc4FmIn, ov::kAudioSrcNorm);  // no FM jack: every link back
    ASSERT_TRUE(v->applyAudioPatches());
    // Switch 0 is off, yet its link is present: without a patched FM jack the sync links are wired
    // as at construction, whatever the switches say.
    EXPECT_EQ(*g.inputAt(kOsc1, 1), (PortRef{kOsc2, 1}));
    EXPECT_FALSE(g.inputAt(kOsc4, 0)->connected());
}

TEST(AudioPatching, VcaGainSourcesOutputBAndScopeTap) {
    struct Case {
        int32_t source;
        int32_t node[2];  // for VCA 1 and VCA 2
    };
    // Sources 1 and 2 give both VCAs the same envelope. Source 0 and the unknown 7 fall back to
    // the control nodes, where each VCA has its own.
    const Case cases[] = {{1, {kEnv1, kEnv1}}, {2, {kEnv2, kEnv2}}, {0, {kVca1Cv, kVca2Cv}}, {7, {kVca1Cv, kVca2Cv}}};
    for (const Case& c : cases) {
        auto v = makeVoice();
        v->setVcaGainSource(0, c.source);
        v->setVcaGainSource(1, c.source);
        // An application with nothing dirty changes nothing, so the routing is marked explicitly
        // after the gain sources are set.
        v->markRoutingDirty();
        ASSERT_TRUE(v->applyAudioPatches());
        EXPECT_EQ(*v->graph().inputAt(kVca1, 1), (PortRef{c.node[0], 0})) << c.source;
        EXPECT_EQ(*v->graph().inputAt(kVca2, 1), (PortRef{c.node[1], 0})) << c.source;
        EXPECT_EQ(v->vca1GainNode(), c.node[0]);
        EXPECT_EQ(v->vca2GainNode(), c.node[1]);
    }

    auto v = makeVoice();
    v->setOutBActive(true);
    v->setScopeTap(kStackIndex);
    ASSERT_TRUE(v->applyAudioPatches());
    EXPECT_EQ(v->graph().auxOutput(), (PortRef{kVca2, 0}));
    // auxSlot is an offset into the signal array, so it must match where VCA 2's first output is
    // stored.
    EXPECT_EQ(v->compiled().auxSlot(), v->compiled().outputBase(kVca2));
    EXPECT_EQ(v->graph().tapNode(), kStackIndex);
    const auto& order = v->compiled().order();
    // Being the auxiliary output or the scope tap must be enough to bring a node into the compiled
    // order.
    EXPECT_NE(std::find(order.begin(), order.end(), kVca2), order.end());
    EXPECT_NE(std::find(order.begin(), order.end(), kStackIndex), order.end());
    EXPECT_TRUE(v->filterSlot2().enabled()) << "output B hears slot 2";

    // No explicit mark this time: turning output B off must itself make the routing dirty, or the
    // application below would leave the old output in place.
    v->setOutBActive(false);
    ASSERT_TRUE(v->applyAudioPatches());
    EXPECT_EQ(v->graph().auxOutput().node, -1);
    EXPECT_EQ(v->compiled().auxSlot(), -1);
}

TEST(AudioPatching, FeedbackHopCarriesItsSourceOneSampleLateAndBounded) {
    auto v = makeVoice();
    v->setCableFeedback(true);
    v->setJackSelect(ov::kJackFilter1In, ov::kAudioSrcShape2);
    ASSERT_TRUE(v->applyAudioPatches());
    ov::CompiledGraph& c = v->compiled();
    const int32_t hopNode = kHop0 + ov::kJackFilter1In;
    struct Case {
        float source, carried;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Values up to 3 in size pass unchanged. Beyond that the excess is halved and bent by tanh, so
    // 10 becomes 3 + 2 * tanh(3.5), about 4.996, and nothing finite goes past 5. Infinity and NaN
    // become 0, which keeps them from circulating in the loop.
    const Case cases[] = {{0.5f, 0.5f}, {-3.0f, -3.0f}, {10.0f, 3.0f + 2.0f * std::tanh(3.5f)},
                          {-10.0f, -(3.0f + 2.0f * std::tanh(3.5f))}, {inf, 0.0f}, {nan, 0.0f}};
    for (const Case& k : cases) {
        // The post tap's output is written by hand to stand for a finished sample. The sequence
        // matters: the hop must pick it up before run, which computes the post tap's output anew.
        c.signal()[static_cast<size_t>(c.outputBase(kPostTap))] = k.source;
        v->carryFeedbackHops();
        EXPECT_FLOAT_EQ(v->hop(ov::kJackFilter1In).value(), k.carried) << k.source;
        c.run();  // the next sample's graph plays the carried value into filter slot 1
        EXPECT_FLOAT_EQ(c.read(hopNode), k.carried) << k.source;
    }
    // 0.25 is a marker: with feedback off, carrying must leave it alone, although the hop is still
    // wired because the patches were not applied again.
    v->hop(ov::kJackFilter1In).setValue(0.25f);
    v->setCableFeedback(false);  // hops are carried only while cable feedback is on
    v->carryFeedbackHops();
    EXPECT_EQ(v->hop(ov::kJackFilter1In).value(), 0.25f);
}

TEST(AudioPatching, RepatchAndRevertAllocateNothing) {
    auto v = makeVoice();
    v->setCableFeedback(true);
    size_t allocations = 0;
    bool results[4];
    {
        // The voice is built before the scope opens and the results are checked after it closes,
        // so construction and the test macros do not count.
        ovtest::AllocationScope scope;
        v->setJackSelect(ov::kJackFilter1In, ov::kAudioSrcShape2);
        v->setJackSelect(ov::kJackOsc2FmIn, ov::kAudioSrcLfo2);
        results[0] = v->applyAudioPatches();
        // Without feedback the filter 1 patch closes a loop, so this covers the revert path as
        // well as the successful ones.
        v->setCableFeedback(false);
        results[1] = v->applyAudioPatches();  // reverts
        // The revert cleared the selections, so this patch starts from the normal wiring and can
        // succeed.
        v->setJackSelect(ov::kJackShape1In, ov::kAudioSrcMix);
        v->setOutBActive(true);
        results[2] = v->applyAudioPatches();
        v->setFilterRouting(static_cast<int32_t>(ov::FilterRouting::Parallel));
        v->markRoutingDirty();
        results[3] = v->applyAudioPatches();
        // Read while the scope is still open, then checked outside it.
        allocations = scope.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_TRUE(results[0]);
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(results[2]);
    EXPECT_TRUE(results[3]);
}

TEST(FilterRouting, ModesSwitchTheSlotsAndTheMix) {
    using ov::FilterRouting;
    struct Case {
        const char* what;
        FilterRouting routing;
        int32_t poolIndex;
        bool outB;
        int32_t outbJack, filter2Jack, otherJack;  // selectors of jacks 5, 2 and 3
        bool slot1, slot2, series;
        int32_t mixMode;
    };
    constexpr int32_t N = ov::kAudioSrcNorm;
    // SPLIT goes by the parity of the pool index: 6 runs slot 1 with mix mode 0, 7 runs slot 2
    // with mix mode 1. A listener to slot 2, such as output B or shape2_in, keeps it running
    // without changing the mix. Patching filter2_in ends the series link, because slot 2 no longer
    // takes its input from slot 1, while both slots and mix mode 1 stay.
    const Case cases[] = {
        {"SINGLE", FilterRouting::Single, 0, false, N, N, N, true, false, false, 0},
        {"SERIES", FilterRouting::Series, 0, false, N, N, N, true, true, true, 1},
        {"PARALLEL", FilterRouting::Parallel, 0, false, N, N, N, true, true, false, 2},
        {"SPLIT, pool index 6", FilterRouting::Split, 6, false, N, N, N, true, false, false, 0},
        {"SPLIT, pool index 7", FilterRouting::Split, 7, false, N, N, N, false, true, false, 1},
        {"SINGLE, output B at NORM", FilterRouting::Single, 0, true, N, N, N, true, true, false, 0},
        {"SINGLE, output B selects FILT 2", FilterRouting::Single, 0, true, ov::kAudioSrcFilt2, N, N, true, true,
         false, 0},
        {"SINGLE, output B selects FILT 1", FilterRouting::Single, 0, true, ov::kAudioSrcFilt1, N, N, true, false,
         false, 0},
        {"SPLIT even, output B at NORM", FilterRouting::Split, 2, true, N, N, N, true, true, false, 0},
        {"SINGLE, shape2_in selects FILT 2", FilterRouting::Single, 0, false, N, N, ov::kAudioSrcFilt2, true, true,
         false, 0},
        {"SERIES, filter2_in patched", FilterRouting::Series, 0, false, N, ov::kAudioSrcExt, N, true, true, false, 1},
    };
    for (const Case& c : cases) {
        auto v = makeVoice();
        v->setFilterRouting(static_cast<int32_t>(c.routing));
        v->setPoolIndex(c.poolIndex);
        v->setOutBActive(c.outB);
        v->setJackSelect(ov::kJackOutbIn, c.outbJack);
        v->setJackSelect(ov::kJackFilter2In, c.filter2Jack);
        v->setJackSelect(ov::kJackShape2In, c.otherJack);
        // Called without applyAudioPatches: the stored selectors are enough to decide which slots
        // run, so no graph is rebuilt here.
        v->applyFilterRouting();
        EXPECT_EQ(v->filterSlot1().enabled(), c.slot1) << c.what;
        EXPECT_EQ(v->filterSlot2().enabled(), c.slot2) << c.what;
        EXPECT_EQ(v->filterSlot2().serial(), c.series) << c.what;
        EXPECT_EQ(v->filterMix().mode(), c.mixMode) << c.what;
    }
}

TEST(FilterRouting, UnknownModeKeepsTheSlotsAndEnablingResetsOnlyStoppedSlots) {
    auto v = makeVoice();
    ov::FilterSlot2& slot2 = v->filterSlot2();
    ov::FilterSlot& slot1 = v->filterSlot1();
    // Baselines are taken because a new voice may have reset its banks already; the checks below
    // count from here.
    const uint32_t resets1 = slot1.bank().resetCount();
    const uint32_t resets2 = slot2.bank().resetCount();

    v->setFilterRouting(static_cast<int32_t>(ov::FilterRouting::Parallel));
    v->applyFilterRouting();
    EXPECT_EQ(slot2.bank().resetCount(), resets2 + 1) << "slot 2 was stopped: reset before it runs";
    EXPECT_EQ(slot2.twin().resetCount(), 1u);
    EXPECT_EQ(slot1.bank().resetCount(), resets1) << "slot 1 was running: no reset";

    v->applyFilterRouting();
    EXPECT_EQ(slot2.bank().resetCount(), resets2 + 1) << "already running";

    // No mode has the number 7, so PARALLEL stays in force: both slots run and the mix stays at 2.
    v->setFilterRouting(7);
    v->applyFilterRouting();
    EXPECT_TRUE(slot1.enabled());
    EXPECT_TRUE(slot2.enabled());
    EXPECT_EQ(v->filterMix().mode(), 2);

    // SINGLE stops slot 2 without a reset; SPLIT on an odd voice stops slot 1 and resets
    // slot 2 as it starts again.
    v->setFilterRouting(static_cast<int32_t>(ov::FilterRouting::Single));
    v->applyFilterRouting();
    EXPECT_EQ(slot2.bank().resetCount(), resets2 + 1);
    // 63 is odd, so SPLIT picks slot 2, and the change to 62 further down picks slot 1. Each slot
    // has been stopped before it starts again, so each start adds one reset.
    v->setPoolIndex(63);
    v->setFilterRouting(static_cast<int32_t>(ov::FilterRouting::Split));
    v->applyFilterRouting();
    EXPECT_FALSE(slot1.enabled());
    EXPECT_EQ(slot2.bank().resetCount(), resets2 + 2);
    v->setPoolIndex(62);
    v->applyFilterRouting();
    EXPECT_EQ(slot1.bank().resetCount(), resets1 + 1);
    EXPECT_FALSE(slot2.enabled());
}

// Every parameter pull applies the routing again: a slot 2 kept running for output B or a
// FILT 2 patch keeps its state through it.
TEST(FilterRouting, ApplyingAgainKeepsARunningSlotTwo) {
    using ov::FilterRouting;
    struct Case {
        const char* what;
        FilterRouting routing;
        int32_t poolIndex;
        bool outB;
        int32_t otherJack;  // selector of jack 3
    };
    constexpr int32_t N = ov::kAudioSrcNorm;
    // In every case slot 2 ends up running, for four different reasons. An implementation that
    // first sets the slots by mode and then turns slot 2 back on would stop and restart it in the
    // cases where the mode alone leaves it off.
    const Case cases[] = {
        {"SINGLE, output B at NORM", FilterRouting::Single, 0, true, N},
        {"SPLIT even, output B at NORM", FilterRouting::Split, 2, true, N},
        {"SINGLE, shape2_in selects FILT 2", FilterRouting::Single, 0, false, ov::kAudioSrcFilt2},
        {"SPLIT odd", FilterRouting::Split, 7, false, N},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = makeVoice();
        v->setFilterRouting(static_cast<int32_t>(c.routing));
        v->setPoolIndex(c.poolIndex);
        v->setOutBActive(c.outB);
        v->setJackSelect(ov::kJackShape2In, c.otherJack);
        v->applyFilterRouting();
        // Read after the first application, which may rightly reset slot 2 as it starts. From here
        // on a further reset would wipe the filter's state while it sounds.
        const uint32_t resets = v->filterSlot2().bank().resetCount();
        v->applyFilterRouting();
        v->applyFilterRouting();
        EXPECT_TRUE(v->filterSlot2().enabled());
        EXPECT_EQ(v->filterSlot2().bank().resetCount(), resets);
    }
}

TEST(VoiceWiring, PatchInputAndSignalOrder) {
    auto v = makeVoice();
    const ov::ModuleGraph& g = v->graph();
    int32_t rev = g.revision();
    // Oscillator 4's input 0 is open at construction, so there is nothing to remove and the
    // revision must not move.
    EXPECT_TRUE(v->patchInput(-1, kOsc4, 0)) << "disconnecting a free input";
    EXPECT_EQ(g.revision(), rev);
    EXPECT_TRUE(v->patchInput(-1, kOsc1, 0));
    EXPECT_EQ(g.revision(), ++rev);
    EXPECT_TRUE(v->patchInput(kOsc2, kOsc1, 0));
    EXPECT_TRUE(v->patchInput(kOsc2, kOsc1, 0));
    // Both connections count, the second though it writes the same source again, so rev advances
    // by 2 in this check.
    EXPECT_EQ(g.revision(), rev += 2) << "a rewrite counts even when unchanged";
    // The refused calls cover a node fed by itself, a source and a destination index one past LFO
    // 3's 49, and an input port beyond 0 and 1. None of them may touch the revision.
    EXPECT_FALSE(v->patchInput(kOsc1, kOsc1, 0));
    EXPECT_FALSE(v->patchInput(50, kOsc1, 0));
    EXPECT_FALSE(v->patchInput(kOsc2, kOsc1, 2));
    EXPECT_FALSE(v->patchInput(kOsc2, 50, 0));
    EXPECT_EQ(g.revision(), rev);

    struct Order {
        int32_t node, order;
    };
    // The oscillators run from 4 down to 1 because each is normally modulated by the next higher
    // one. That makes OSC 4 into oscillator 1 a forward patch and OSC 1 into oscillator 4 a
    // backward one. The two VCAs share a place, and nodes off the chain, like an invalid index,
    // give -1.
    const Order orders[] = {{4, 0},         {kNoiseTap, 0}, {kExtIn, 0},      {kOsc4, 1},      {kOsc3, 2},
                            {kOsc2, 3},     {kOsc1, 4},     {kMixer, 5},      {kRing, 6},      {kShaper1, 7},
                            {kPreTap, 8},   {kFilter1, 9},  {kFilter2, 10},   {kFilterMix, 11}, {kPostTap, 12},
                            {kVca1, 13},    {kVca2, 13},    {kLfo1, -1},      {kLfo2, -1},     {kHop0, -1},
                            {-1, -1},       {kEnv1, -1}};
    for (const Order& o : orders) EXPECT_EQ(v->signalOrder(o.node), o.order) << o.node;
}

}  // namespace

}  // namespace audio_patching_test
