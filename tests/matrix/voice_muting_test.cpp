// Muting the graph nodes that contribute nothing and bypassing idle shaper taps, the filter
// mix, and the ring modulator and shaper 1 at mix 0: what mutes them, what keeps them running
// (levels, routes, FM and sync, patch cables, crosstalk), that an unchanged refresh does not
// compile again, and that what stops running (LFO 1's evaluation, slot 2's cutoff junction)
// reads the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "matrix_rig.h"

namespace voice_muting_test {

namespace {

using matrixtest::Rig;
using ov::Voice;

bool muted(const Voice& v, int32_t node) { return v.graph().muted(node); }

// One change to a fresh rig and whether the node under test stays idle after it.
struct ChangeCase {
    const char* what;
    std::function<void(Rig&)> change;
    bool idle;
};
bool inProgram(const Voice& v, int32_t node) {
    const std::vector<int32_t>& order = v.compiled().order();
    return std::find(order.begin(), order.end(), node) != order.end();
}

// Two voices ticked alike; their main outputs must agree bit for bit.
void expectSameOutput(Voice& a, Voice& b, int samples, const char* what) {
    for (int i = 0; i < samples; ++i) ASSERT_EQ(a.tick(), b.tick()) << what << " sample " << i;
}

TEST(VoiceMuting, DefaultVoiceRunsOnlyWhatSounds) {
    Rig rig;
    Voice& v = rig.v();
    EXPECT_TRUE(v.refreshMutedNodes());
    const Voice::Nodes& n = v.nodes();
    for (int32_t node : {n.osc[1], n.osc[2], n.osc[3], n.noise, n.noiseTap, n.filter2, n.feedback, n.extIn, n.aux,
                         n.cutoffDrift, n.velCutoff, n.cutoffMod[0], n.lfo2Cutoff, n.lfo1Depth, n.envAlt[0],
                         n.envAlt[1]}) {
        EXPECT_TRUE(muted(v, node)) << node;
    }
    // LFO 1 runs unevaluated; slot 2's cutoff junction and the ring modulator do not run.
    EXPECT_TRUE(inProgram(v, n.lfo1));
    EXPECT_TRUE(v.lfo(0).deferred());
    EXPECT_FALSE(inProgram(v, n.sum[1]));
    EXPECT_FALSE(inProgram(v, n.ring));
    EXPECT_FALSE(inProgram(v, n.ringIn));
    EXPECT_FALSE(inProgram(v, n.shaper1));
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
    EXPECT_EQ(v.graph().bypassInput(n.ring), 0);
    EXPECT_EQ(v.graph().bypassInput(n.shaper1), 0);
}

TEST(VoiceMuting, WhatKeepsOscillatorTwoRunning) {
    const ChangeCase cases[] = {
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
    for (const ChangeCase& c : cases) {
        Rig rig;
        rig.v().refreshMutedNodes();
        ASSERT_TRUE(muted(rig.v(), rig.v().nodes().osc[1]));
        c.change(rig);
        rig.v().refreshMutedNodes();
        EXPECT_EQ(muted(rig.v(), rig.v().nodes().osc[1]), c.idle) << c.what;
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

// A patch closing a loop through a node muted at the time is refused like any other loop:
// once the node ran again, a voice keeping that patch had no program (the compile failed),
// so it was silent with Env 1 frozen and never ended.
TEST(VoiceMuting, ALoopThroughAMutedNodeIsRefused) {
    struct Case {
        const char* what;
        int jack;
        int32_t selector;
        int32_t (*node)(const Voice&);
        std::function<void(Rig&)> unmute;
    };
    const Case cases[] = {
        {"osc3_fm_in = MIX, oscillator 3 silent", ov::kJackOsc3FmIn, ov::kAudioSrcMix,
         [](const Voice& v) { return v.nodes().osc[2]; },
         [](Rig& r) { r.v().destinationBases().mixerLevel[2] = 0.5f; }},
        {"filter2_in = F.MIX, slot 2 off", ov::kJackFilter2In, ov::kAudioSrcFMix,
         [](const Voice& v) { return v.nodes().filter2; },
         [](Rig& r) {
             r.v().setFilterRouting(static_cast<int32_t>(ov::FilterRouting::Parallel));
             r.v().applyFilterRouting();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        Voice& v = rig.v();
        v.refreshMutedNodes();
        ASSERT_TRUE(muted(v, c.node(v)));
        v.setJackSelect(c.jack, c.selector);
        EXPECT_FALSE(v.applyAudioPatches());
        EXPECT_EQ(v.jackRefused(), 1u << c.jack);
        EXPECT_EQ(v.jackSelect(c.jack), ov::kAudioSrcNorm);
        c.unmute(rig);
        v.refreshMutedNodes();
        ASSERT_FALSE(muted(v, c.node(v)));
        EXPECT_STREQ(v.compiled().errorText(), "");
        v.noteOn(60, 1.0f, 0.0, 1);
        rig.ticks(256);
        v.envelope(0).setRelease(0.001f);
        v.envelope(0).noteOff();
        rig.ticks(1024);
        EXPECT_EQ(v.envelope(0).stage(), ov::Adsr::kIdle);
    }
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

TEST(VoiceMuting, WhatKeepsTheRingModulatorInTheProgram) {
    const ChangeCase cases[] = {
        {"nothing: mix 0", [](Rig&) {}, true},
        {"mix above 0", [](Rig& r) { r.v().destinationBases().ringMix = 0.4f; }, false},
        {"a route into Ring Mix", [](Rig& r) { r.route(0, ov::kSrcLfo1, ov::kDestRingMix, 1.0f); }, false},
        {"read as a modulation source", [](Rig& r) { r.route(0, ov::kSrcRing, ov::kDestPan, 1.0f); }, false},
        {"a route into Noise Level", [](Rig& r) { r.route(0, ov::kSrcLfo1, ov::kDestNoiseLevel, 1.0f); }, true},
    };
    for (const ChangeCase& c : cases) {
        Rig rig;
        c.change(rig);
        rig.v().refreshMutedNodes();
        const Voice::Nodes& n = rig.v().nodes();
        EXPECT_EQ(rig.v().graph().bypassInput(n.ring) == 0, c.idle) << c.what;
        EXPECT_EQ(inProgram(rig.v(), n.ring), !c.idle) << c.what;
    }
}

TEST(VoiceMuting, WhatKeepsShaperOneRunning) {
    const ChangeCase cases[] = {
        {"nothing: mix 0 behind an idle ring", [](Rig&) {}, true},
        {"mix above 0", [](Rig& r) { r.v().shaper1().setMix(0.3f); }, false},
        {"a route into Shape 1 Mix", [](Rig& r) { r.route(0, ov::kSrcLfo1, ov::kDestShape1Mix, 1.0f); }, false},
        {"read as a modulation source", [](Rig& r) { r.route(0, ov::kSrcShape1, ov::kDestPan, 1.0f); }, false},
        {"the ring modulator mixing", [](Rig& r) { r.v().destinationBases().ringMix = 0.4f; }, false},
    };
    for (const ChangeCase& c : cases) {
        Rig rig;
        c.change(rig);
        rig.v().refreshMutedNodes();
        const int32_t node = rig.v().nodes().shaper1;
        EXPECT_EQ(rig.v().graph().bypassInput(node) == 0, c.idle) << c.what;
        EXPECT_EQ(inProgram(rig.v(), node), !c.idle) << c.what;
    }
}

TEST(VoiceMuting, LfoOneIsEvaluatedLazilyOnlyWhileNothingReadsItsPort) {
    // Idle here: LFO 1 deferred.
    const ChangeCase cases[] = {
        {"construction wiring", [](Rig&) {}, true},
        {"patched into filter 1", [](Rig& r) { r.v().setJackSelect(ov::kJackFilter1In, ov::kAudioSrcLfo1); }, false},
        {"on the scope", [](Rig& r) { r.v().setScopeTap(r.v().nodes().lfo1); }, false},
        {"oscillator 3 patched instead",
         [](Rig& r) { r.v().setJackSelect(ov::kJackFilter1In, ov::kAudioSrcOsc3); }, true},
    };
    for (const ChangeCase& c : cases) {
        Rig rig;
        c.change(rig);
        ASSERT_TRUE(rig.v().applyAudioPatches()) << c.what;
        rig.v().refreshMutedNodes();
        EXPECT_EQ(rig.v().lfo(0).deferred(), c.idle) << c.what;
    }

    // Routed to the cutoff and the pulse width, a lazily evaluated LFO 1 sounds exactly like
    // one that is evaluated every sample (kept so by the scope reading its port).
    Rig lazy, eager;
    for (Rig* r : {&lazy, &eager}) {
        r->route(0, ov::kSrcLfo1, ov::kDestCutoff, 2.0f);
        r->route(1, ov::kSrcLfo1, ov::kDestOsc1Pw, 0.5f);
        r->v().lfo(0).setRate(37.0);
        r->v().oscillator(0).setWave(ov::OscVA::kWavePulse);
    }
    eager.v().setScopeTap(eager.v().nodes().lfo1);
    ASSERT_TRUE(eager.v().applyAudioPatches());
    for (Rig* r : {&lazy, &eager}) {
        r->v().refreshMutedNodes();
        r->v().noteOn(57, 0.8f, 0.0, 1);
    }
    ASSERT_TRUE(lazy.v().lfo(0).deferred());
    ASSERT_FALSE(eager.v().lfo(0).deferred());
    expectSameOutput(lazy.v(), eager.v(), 4000, "LFO 1 routed");
}

TEST(VoiceMuting, SlotTwoCutoffJunctionReadsTheSameWhetherOrNotItRuns) {
    // Slot 2 muted (single routing) against slot 2 running (parallel): the display's Cutoff 2
    // amount is the junction either way.
    Rig idle, running;
    for (Rig* r : {&idle, &running}) {
        r->route(0, ov::kSrcVelocity, ov::kDestEnvToCutoff + 1, 1.5f);
        r->route(1, ov::kSrcLfo1, ov::kDestCutoff2, 0.7f);
        r->route(2, ov::kSrcKeyFollow, ov::kDestCutoff, 0.3f);
        r->v().tickSettings().filterKeyTrack[1] = 0.5f;
        r->v().lfo(0).setRate(9.0);
    }
    running.v().setFilterRouting(static_cast<int32_t>(ov::FilterRouting::Parallel));
    running.v().applyFilterRouting();
    for (Rig* r : {&idle, &running}) {
        r->v().refreshMutedNodes();
        r->v().noteOn(64, 0.7f, 0.0, 1);
    }
    const Voice::Nodes& n = idle.v().nodes();
    ASSERT_FALSE(inProgram(idle.v(), n.sum[1]));
    ASSERT_TRUE(inProgram(running.v(), n.sum[1]));
    float amountIdle[ov::kModDestinationCount] = {}, amountRunning[ov::kModDestinationCount] = {};
    uint8_t live[ov::kModDestinationCount] = {};
    for (int block = 0; block < 6; ++block) {
        idle.ticks(200);
        running.ticks(200);
        idle.v().fillModAmounts(amountIdle, live);
        running.v().fillModAmounts(amountRunning, live);
        EXPECT_EQ(amountIdle[ov::kDestCutoff2], running.v().compiled().read(n.sum[1])) << block;
        EXPECT_EQ(amountIdle[ov::kDestCutoff2], amountRunning[ov::kDestCutoff2]) << block;
    }
    EXPECT_NE(amountIdle[ov::kDestCutoff2], 0.0f);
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

TEST(VoiceMuting, ASilentVoiceCompilesItsEditsWhenItsNoteStarts) {
    // A voice that is not sounding leaves its program behind the graph it is edited into; the
    // note that starts it must play what a voice compiled at each edit plays.
    struct Edit {
        const char* what;
        std::function<void(Rig&)> change;
    };
    const Edit cases[] = {
        {"filter 1 fed from the noise", [](Rig& r) { r.v().setJackSelect(ov::kJackFilter1In, ov::kAudioSrcNoise); }},
        {"oscillator 3 raised out of its mute", [](Rig& r) { r.v().destinationBases().mixerLevel[2] = 0.7f; }},
        {"a backward patch played through its hop",
         [](Rig& r) {
             r.v().setCableFeedback(true);
             r.v().setJackSelect(ov::kJackFilter1In, ov::kAudioSrcShape2);
         }},
        {"a loop refused back to the normal wiring", [](Rig& r) { r.v().setJackSelect(ov::kJackShape1In, ov::kAudioSrcPre); }},
    };
    for (const Edit& c : cases) {
        Rig lazy, eager;
        for (Rig* r : {&lazy, &eager}) {
            r->v().refreshMutedNodes();
            c.change(*r);
            ASSERT_FALSE(r->v().isSounding()) << c.what;
            r->v().applyAudioPatches();
            r->v().refreshMutedNodes();
        }
        eager.v().compileGraph();
        for (Rig* r : {&lazy, &eager}) r->v().noteOn(48, 0.9f, 0.0, 7);
        for (int i = 0; i < 4000; ++i) ASSERT_EQ(lazy.v().tick(), eager.v().tick()) << c.what << ", sample " << i;
    }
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

}  // namespace voice_muting_test
