// Muting the graph nodes that contribute nothing and bypassing idle shaper taps and the
// filter mix: what mutes them, what keeps them running (levels, routes, FM and sync, patch
// cables, crosstalk), and that an unchanged refresh does not compile again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "matrix_rig.h"

namespace {

using matrixtest::Rig;
using ov::Voice;

bool muted(const Voice& v, int32_t node) { return v.graph().muted(node); }

TEST(VoiceMuting, DefaultVoiceRunsOnlyWhatSounds) {
    Rig rig;
    Voice& v = rig.v();
    EXPECT_TRUE(v.refreshMutedNodes());
    const Voice::Nodes& n = v.nodes();
    for (int32_t node : {n.osc[1], n.osc[2], n.osc[3], n.noise, n.noiseTap, n.filter2, n.feedback, n.extIn, n.aux,
                         n.cutoffDrift, n.velCutoff, n.cutoffMod[0], n.lfo2Cutoff}) {
        EXPECT_TRUE(muted(v, node)) << node;
    }
    EXPECT_FALSE(muted(v, n.osc[0]));
    EXPECT_FALSE(muted(v, n.filter1));
    // Muted nodes are out of the program and read as exact zeros.
    for (const ov::GraphStep& step : v.compiled().steps()) EXPECT_NE(step.module, v.graph().node(n.osc[1]));
    v.noteOn(60, 1.0f, 0.0, 1);
    rig.ticks(64);
    EXPECT_EQ(v.compiled().read(n.osc[1]), 0.0f);
    EXPECT_NE(v.compiled().read(n.osc[0]), 0.0f);
    // Idle shaper taps and the single-slot filter mix pass their input straight through.
    EXPECT_EQ(v.graph().bypassInput(n.preTap), 0);
    EXPECT_EQ(v.graph().bypassInput(n.postTap), 0);
    EXPECT_EQ(v.graph().bypassInput(n.filterMix), 0);
}

TEST(VoiceMuting, WhatKeepsOscillatorTwoRunning) {
    struct Case {
        const char* what;
        std::function<void(Rig&)> change;
        bool oscTwoMuted;
    };
    const Case cases[] = {
        {"nothing: level 0", [](Rig&) {}, true},
        {"level above 0", [](Rig& r) { r.v().destinationBases().mixerLevel[1] = 0.3f; }, false},
        {"a route into Osc 2 Level with the knob at 0",
         [](Rig& r) { r.route(0, ov::kSrcLfo1, ov::kDestOsc2Level, 1.0f); }, false},
        {"oscillator 1's FM knob", [](Rig& r) { r.v().destinationBases().fmIndex[0] = 0.5; }, false},
        {"a route into Osc 1 FM", [](Rig& r) { r.route(0, ov::kSrcLfo1, ov::kDestOsc1Fm, 1.0f); }, false},
        {"oscillator 1's sync", [](Rig& r) { r.v().setOscSync(0, 1); }, false},
        {"crosstalk", [](Rig& r) { r.v().tickSettings().crosstalk = 0.2f; }, false},
        {"pull", [](Rig& r) { r.v().tickSettings().pull = 0.5f; }, false},
        {"read as a modulation source", [](Rig& r) { r.route(0, ov::kSrcOsc2, ov::kDestPan, 1.0f); }, false},
        {"a route into Osc 3 Level", [](Rig& r) { r.route(0, ov::kSrcLfo1, ov::kDestOsc3Level, 1.0f); }, true},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.v().refreshMutedNodes();
        ASSERT_TRUE(muted(rig.v(), rig.v().nodes().osc[1]));
        c.change(rig);
        rig.v().refreshMutedNodes();
        EXPECT_EQ(muted(rig.v(), rig.v().nodes().osc[1]), c.oscTwoMuted) << c.what;
    }
}

TEST(VoiceMuting, APatchedReaderKeepsASilentOscillatorRunning) {
    Rig rig;
    Voice& v = rig.v();
    v.setJackSelect(ov::kJackFilter1In, ov::kAudioSrcOsc3);  // oscillator 3 straight into filter 1
    ASSERT_TRUE(v.applyAudioPatches());
    v.refreshMutedNodes();
    EXPECT_FALSE(muted(v, v.nodes().osc[2]));
    EXPECT_TRUE(muted(v, v.nodes().osc[3]));
}

TEST(VoiceMuting, CrosstalkKeepsEveryLevelGatedNodeAndTheFilterMixRunning) {
    Rig rig;
    Voice& v = rig.v();
    v.tickSettings().crosstalk = 0.1f;
    v.refreshMutedNodes();
    const Voice::Nodes& n = v.nodes();
    for (int32_t node : {n.osc[1], n.osc[2], n.osc[3], n.feedback, n.extIn, n.aux}) EXPECT_FALSE(muted(v, node)) << node;
    EXPECT_EQ(v.graph().bypassInput(n.filterMix), -1);
}

TEST(VoiceMuting, NoiseAndTapFollowTheNoiseLevelAndItsRoute) {
    Rig rig;
    Voice& v = rig.v();
    v.refreshMutedNodes();
    EXPECT_TRUE(muted(v, v.nodes().noise));
    EXPECT_TRUE(muted(v, v.nodes().noiseTap));
    rig.route(0, ov::kSrcLfo1, ov::kDestNoiseLevel, 1.0f);
    v.refreshMutedNodes();
    EXPECT_FALSE(muted(v, v.nodes().noise));
    EXPECT_FALSE(muted(v, v.nodes().noiseTap));
}

TEST(VoiceMuting, UnchangedRefreshesCompileAtMostOnce) {
    Rig rig;
    Voice& v = rig.v();
    v.refreshMutedNodes();
    v.destinationBases().mixerLevel[2] = 0.5f;  // one real change
    int compiles = 0;
    for (int i = 0; i < 5; ++i) compiles += v.refreshMutedNodes() ? 1 : 0;
    EXPECT_EQ(compiles, 1);
    EXPECT_FALSE(muted(v, v.nodes().osc[2]));
}

TEST(VoiceMuting, SingleToParallelRunsTheMixAndContinuesTheFeedbackReturn) {
    Rig rig;
    Voice& v = rig.v();
    v.noteOn(60, 1.0f, 0.0, 1);
    v.refreshMutedNodes();
    ASSERT_EQ(v.graph().bypassInput(v.nodes().filterMix), 0);
    EXPECT_TRUE(muted(v, v.nodes().filter2));
    rig.ticks(300);
    const float slotOne = v.compiled().read(v.nodes().filter1);
    ASSERT_NE(slotOne, 0.0f);

    v.setFilterRouting(static_cast<int32_t>(ov::FilterRouting::Parallel));
    v.applyFilterRouting();
    v.refreshMutedNodes();
    EXPECT_EQ(v.graph().bypassInput(v.nodes().filterMix), -1);
    EXPECT_FALSE(muted(v, v.nodes().filter2));
    EXPECT_EQ(v.filterMix().lastOutput(), slotOne);
}

}  // namespace
