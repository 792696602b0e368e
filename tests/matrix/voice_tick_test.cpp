// What the per-sample tick guarantees on its own, whatever its modules do: sources read the
// previous sample, drift is exactly 0 without slop, the graph's output is scaled as stated,
// marked outputs run, feedback hops are one sample late and bounded, the feedback return
// passes its saturation curve, output B and the Amp Level clamp apply only when engaged, and
// nothing allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "support/allocation_counter.h"
#include "dsp/clip_curves.h"
#include "matrix_rig.h"

namespace voice_tick_test {

namespace {

using matrixtest::Rig;

// Gives the depth the matrix itself works with, so a test can state its expectation without
// repeating how a route's depth is scaled. The first route to the destination wins. With no such
// route the result is NaN, which equals nothing, so an exact comparison built on it fails instead
// of passing by chance.
float scaledDepthOf(const ov::ModMatrix& m, int destination) {
    for (int32_t i = 0; i < m.count(); ++i) {
        if (m.route(i).destination == destination) return m.route(i).scaledDepth;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

TEST(VoiceTick, SourcesReadThePreviousSamplesModuleOutputs) {
    Rig rig;
    rig.route(0, ov::kSrcOsc1, ov::kDestResonance2, 15.0f);  // audio-rate source
    rig.route(1, ov::kSrcEnv2, ov::kDestOsc3Level, 15.0f);   // module source
    rig.v().noteOn(60, 1.0f, 0.0, 1);
    const float depthOsc = scaledDepthOf(rig.matrix, ov::kDestResonance2);
    const float depthEnv = scaledDepthOf(rig.matrix, ov::kDestOsc3Level);
    const ov::Voice::Nodes& n = rig.v().nodes();
    int moving = 0;
    for (int i = 0; i < 200; ++i) {
        // Both sources are read before the tick because the tick overwrites them. Afterwards
        // modDest must equal these older values times the depth; reading them after the tick would
        // compare against the current sample.
        const float osc = rig.v().compiled().read(n.osc[0]);
        const float env = rig.v().compiled().read(n.env2);
        rig.v().tick();
        ASSERT_EQ(rig.v().modDest()[ov::kDestResonance2], osc * depthOsc) << i;
        ASSERT_EQ(rig.v().modDest()[ov::kDestOsc3Level], env * depthEnv) << i;
        // Counts samples where the envelope moved. On a constant source, a matrix reading the
        // current sample would pass the equality above as well.
        moving += rig.v().compiled().read(n.env2) != env ? 1 : 0;
    }
    EXPECT_GT(moving, 100);  // the sources did change under the test
}

TEST(VoiceTick, SlopZeroGivesExactlyZeroDriftWhileTheSharedWalkSteps) {
    Rig rig;
    // Drift is routed to pitch at a large depth so that even a tiny leftover in the source would
    // show at the destination.
    rig.route(0, ov::kSrcDrift, ov::kDestPitch, 15.0f);
    rig.v().noteOn(60, 1.0f, 0.0, 1);
    const uint32_t before = rig.v().sharedDriftWalk().counter;
    rig.ticks(500);
    // The walk advances once per tick even with slop at 0, so the zeros checked next come from the
    // scaling and not from a stopped walk.
    EXPECT_EQ(rig.v().sharedDriftWalk().counter, before + 500);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(rig.v().oscDriftCents(k), 0.0) << k;
    EXPECT_EQ(rig.v().sources()[ov::kSrcDrift], 0.0f);
    EXPECT_EQ(rig.v().modDest()[ov::kDestPitch], 0.0f);

    rig.v().tickSettings().slopCents = 20.0f;
    // A long run gives each oscillator's drift time to leave 0. The bound checked below is twice
    // the slop, here 40 cents either way.
    rig.ticks(20000);
    for (int k = 0; k < 4; ++k) {
        EXPECT_NE(rig.v().oscDriftCents(k), 0.0) << k;
        EXPECT_LE(std::fabs(rig.v().oscDriftCents(k)), 2.0 * 20.0) << k;
    }
    EXPECT_NE(rig.v().sources()[ov::kSrcDrift], 0.0f);
}

TEST(VoiceTick, OutputAIsTheGraphOutputTimesVelocityStackAndLevel) {
    Rig rig;
    rig.v().tickSettings().outALevel = 2.0f;
    rig.v().noteOn(57, 0.9f, 0.0, 1);
    // Only the first gain enters the expected output. It and the level of 2 are powers of two, so
    // multiplying by them does not round, and the exact comparison does not depend on the order of
    // the factors.
    rig.v().setStackGain(0.5f, 0.5f, 0.0f);  // one of four unison voices
    float peak = 0.0f;
    for (int i = 0; i < 2000; ++i) {
        const float out = rig.v().tick();
        ASSERT_EQ(out, rig.v().compiled().mainOutput() * rig.v().env1VelGain() * 0.5f * 2.0f) << i;
        peak = std::max(peak, std::fabs(out));
    }
    // An all-zero output would satisfy the product above, so the note must also be heard.
    EXPECT_GT(peak, 0.01f);
}

TEST(VoiceTick, MarkedEnvelopesRunWhenNothingOnTheAudioPathReadsThem) {
    Rig rig;
    rig.v().setVcaGainSource(0, ov::kSrcEnv3);  // VCA 1 no longer reads Env 1
    rig.v().setVcaControl(0, 1.0f, ov::kSrcEnv3, true);
    // The new gain source is applied before the note starts. The next check confirms that VCA 1
    // now takes its gain from the value node, without which the Env 1 check would prove nothing.
    ASSERT_TRUE(rig.v().applyAudioPatches());
    ASSERT_EQ(rig.v().vca1GainNode(), rig.v().nodes().vcaCv[0]);
    rig.v().noteOn(60, 1.0f, 0.0, 1);
    rig.ticks(100);
    EXPECT_GT(rig.v().compiled().read(rig.v().nodes().env1), 0.0f);
    EXPECT_GT(rig.v().compiled().read(rig.v().nodes().env2), 0.0f);
    // Env 3 runs outside the graph and reaches VCA 1 through the gain value node.
    EXPECT_GT(rig.v().compiled().read(rig.v().nodes().vcaCv[0]), 0.0f);
}

TEST(VoiceTick, FeedbackHopsCarryTheBoundedSourceOneSampleLate) {
    Rig rig;
    // Oscillator 1 already feeds the mixer, so this patch closes a loop. Cable feedback has to be
    // on before the patches are applied, or the loop would be refused instead of going through a
    // hop.
    rig.v().setCableFeedback(true);
    rig.v().setJackSelect(ov::kJackOsc1FmIn, ov::kAudioSrcMix);  // the mixer feeds oscillator 1 back
    ASSERT_TRUE(rig.v().applyAudioPatches());
    ASSERT_EQ(rig.v().hop(ov::kJackOsc1FmIn).sourceNode(), rig.v().nodes().mixer);
    rig.v().noteOn(60, 1.0f, 0.0, 1);
    const int32_t hopNode = rig.v().nodes().hop[ov::kJackOsc1FmIn];
    int nonZero = 0;
    for (int i = 0; i < 500; ++i) {
        // What the hop holds before the tick is what its node plays during it. After the tick the
        // hop holds the soft-clipped mixer output just made, so the two checks together give a
        // delay of exactly one sample.
        const float carried = rig.v().hop(ov::kJackOsc1FmIn).value();
        rig.v().tick();
        ASSERT_EQ(rig.v().compiled().read(hopNode), carried) << i;  // played during this sample
        const float source = rig.v().compiled().read(rig.v().nodes().mixer);
        ASSERT_EQ(rig.v().hop(ov::kJackOsc1FmIn).value(), ov::softClip3(source)) << i;
        nonZero += source != 0.0f ? 1 : 0;
    }
    EXPECT_GT(nonZero, 400);
}

TEST(VoiceTick, FeedbackReturnPassesItsSaturationCurve) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int32_t curve;
        float level;
        float retained;  // the filter mix's previous output
        float expected;  // the feedback node's value
        float satOut;
    };
    // The curve acts on retained times level, and the node's value is that result divided by the
    // level again. For TAPE, 4.0 * 0.5 = 2, tanh(2) is about 0.964, and the node reads about
    // 1.928. In the last row the product would be 0.00004, well above the tolerance, so the
    // expected 0 is a real check.
    const Case cases[] = {
        {0, 0.5f, 0.8f, 0.8f, 0.4f},                                                  // MIXER: unchanged
        {1, 0.5f, 4.0f, std::tanh(2.0f) / 0.5f, std::tanh(2.0f)},                      // TAPE
        {2, 0.5f, 3.0f, 1.4f * std::tanh(1.5f / 1.4f) / 0.5f, 1.4f * std::tanh(1.5f / 1.4f)},  // TUBE +
        {2, 0.5f, -3.0f, 0.7f * std::tanh(-1.5f / 0.7f) / 0.5f, 0.7f * std::tanh(-1.5f / 0.7f)},  // TUBE -
        {3, 1.0f, 0.5f, 0.5f, 0.5f},                                                  // DIODE linear
        {3, 1.0f, 1.0f, 1.0f - 0.8333333f * 0.09f, 1.0f - 0.8333333f * 0.09f},         // DIODE knee
        {3, 1.0f, -2.0f, -1.0f, -1.0f},                                               // DIODE flat
        {4, 1.0f, 1.0f, std::sin(1.0f), std::sin(1.0f)},                              // FOLD
        {4, 1.0f, 5.0f, -1.0f, -1.0f},                                                // FOLD beyond 3 pi / 2
        {4, 1.0f, -5.0f, 1.0f, 1.0f},
        {1, 0.5f, inf, 0.0f, 0.0f},                                                   // non-finite passes 0
        {1, 0.00005f, 0.8f, 0.8f, 0.0f},                                              // no drive: unchanged
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.v().tickSettings().feedbackCurve = c.curve;
        rig.v().mixer().setGain(5, c.level);
        rig.v().updateFeedbackLevel();
        // Planted right before the single tick, since a tick leaves its own filter mix output here
        // and a second one would no longer see this value.
        rig.v().filterMix().setLastOutput(c.retained);
        rig.v().tick();
        EXPECT_NEAR(rig.v().compiled().read(rig.v().nodes().feedback), c.expected, 1e-6f)
            << "curve " << c.curve << " at " << c.retained;
        EXPECT_NEAR(rig.v().feedbackSatOut(), c.satOut, 1e-6f) << "curve " << c.curve << " at " << c.retained;
    }
}

TEST(VoiceTick, OutputBAndTheAmpLevelClampApplyOnlyWhenEngaged) {
    Rig rig;
    rig.v().tickSettings().outALevel = 4.0f;
    rig.v().tickSettings().outBLevel = 1.0f;
    for (int k = 1; k < 4; ++k) rig.v().destinationBases().mixerLevel[k] = 1.0f;  // all four oscillators
    rig.v().onRoutesChanged();
    rig.v().noteOn(57, 1.0f, 0.0, 1);
    float unclampedPeak = 0.0f;
    for (int i = 0; i < 3000; ++i) {
        unclampedPeak = std::max(unclampedPeak, std::fabs(rig.v().tick()));
        ASSERT_EQ(rig.v().outputB(), 0.0f);  // output B not engaged
    }
    // A peak above 2.5 doubles to more than 5, past the limit of 4.9999995.
    ASSERT_GT(unclampedPeak, 2.5f);  // so doubling must hit the clamp

    rig.v().setOutBActive(true);
    ASSERT_TRUE(rig.v().applyAudioPatches());
    rig.v().performance().modWheel = 1.0f;
    rig.route(0, ov::kSrcModWheel, ov::kDestAmpLevel, 15.0f);  // x2
    int clamped = 0;
    for (int i = 0; i < 3000; ++i) {
        const float out = rig.v().tick();
        const float gain = rig.v().env1VelGain();
        const float raw = rig.v().compiled().mainOutput() * gain * 4.0f;
        // The doubling and the clamp belong to the main output alone: a raw 3 comes out as
        // 4.9999995, while output B below follows just its own level and the envelope gain.
        ASSERT_EQ(out, std::clamp(raw * 2.0f, -4.9999995f, 4.9999995f)) << i;
        ASSERT_EQ(rig.v().outputB(), rig.v().compiled().auxOutput() * gain * 1.0f) << i;
        clamped += std::fabs(raw * 2.0f) > 4.9999995f ? 1 : 0;
    }
    EXPECT_GT(clamped, 0);
}

// Two voices play the same note; one carries a circuit bend that leaves its graph alone, so
// its output follows from the plain voice's sample by the bend's formula.
TEST(VoiceTick, CircuitBendsActOnTheMainOutput) {
    struct Case {
        const char* what;
        std::function<void(ov::VoiceTickSettings&)> bend;
        std::function<float(float main, float mixerOut, float feedbackReturn)> expected;
    };
    const Case cases[] = {
        {"starve scales the output",
         [](ov::VoiceTickSettings& t) {
             // The expected factor is the gain of 0.7, not the starve amount.
             t.starve = 0.5f;
             t.starveGain = 0.7f;
         },
         [](float main, float, float) { return main * 0.7f; }},
        {"bridge adds the output times the mixer's",
         [](ov::VoiceTickSettings& t) { t.bridge = 0.5f; },
         [](float main, float mix, float) { return main + 0.5f * std::clamp(main * mix, -5.0f, 5.0f); }},
        {"contact adds the hum-scaled feedback return",
         [](ov::VoiceTickSettings& t) {
             // The added part follows the coefficient, not the contact amount: with the hum at 1,
             // a feedback return of 0.4 adds 0.4 * 0.035 = 0.014.
             t.contact = 0.5f;
             t.contactOutputCoef = 0.1f;
         },
         [](float main, float, float fb) { return main + fb * (0.35f * 0.1f) * 1.0f; }},
    };
    const float hum = 1.0f;
    for (const Case& c : cases) {
        Rig plain, bent;
        ov::VoiceSharedInputs shared;
        // The voice gets an address, so the value is declared outside the loop and outlives both
        // rigs. Holding it at 1 keeps the hum out of the expected sum.
        shared.humSine = &hum;
        bent.v().setSharedInputs(shared);
        c.bend(bent.v().tickSettings());
        plain.v().noteOn(57, 1.0f, 0.0, 1);
        bent.v().noteOn(57, 1.0f, 0.0, 1);
        float moved = 0.0f;
        for (int i = 0; i < 2000; ++i) {
            // Taken before the tick, because the bend uses the filter mix of the previous sample.
            // The mixer output is read after the tick, since the bridge uses the current one.
            const float fb = plain.v().filterMix().lastOutput();
            const float a = plain.v().tick();
            const float b = bent.v().tick();
            ASSERT_FLOAT_EQ(b, c.expected(a, plain.v().mixer().lastOutput(), fb)) << c.what << " at " << i;
            moved = std::max(moved, std::fabs(b - a));
        }
        // A bend that did nothing must not pass just because its expected change is small.
        EXPECT_GT(moved, 1e-4f) << c.what;
    }
}

TEST(VoiceTick, TicksAndRouteChangesAllocateNothing) {
    Rig rig;
    for (int s = 0; s < 16; ++s) {
        // For s from 0 to 15 the destinations run from 5 to 170 in steps of 11, so no two of these
        // routes share one.
        rig.route(s, s == ov::kSrcRamp2 ? ov::kSrcLfo3 : s, (s * 11 + 5) % 176, 2.0f);
    }
    rig.v().noteOn(60, 1.0f, 0.0, 1);
    // The first compile happens before counting starts, so the scope covers only a voice that is
    // already running.
    rig.v().refreshMutedNodes();
    ovtest::AllocationScope scope;
    int compiles = 0;
    for (int block = 0; block < 20; ++block) {
        rig.v().destinationBases().mixerLevel[3] = block % 2 == 0 ? 0.5f : 0.0f;  // forces a recompile
        compiles += rig.v().refreshMutedNodes() ? 1 : 0;
        rig.ticks(64);
        // Slot 40 gets a new destination in each block and is cleared after every third, so routes
        // are both replaced and added to an empty slot while allocations are counted.
        rig.route(40, ov::kSrcLfo1, (block * 13) % 176, 1.0f);
        if (block % 3 == 0) rig.clear(40);
    }
    EXPECT_EQ(scope.count(), 0u);
    // Shows that recompiles really took place inside the scope; otherwise a count of 0 would say
    // nothing about them.
    EXPECT_GE(compiles, 10);
}

}  // namespace

}  // namespace voice_tick_test
