// How routed destinations reach a voice's modules: each destination's law and clamp, the
// restoring of the knob value when modulation returns to 0 and when a route goes, the
// routed groups and envelope-time mask, and the per-voice / global partition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "matrix_rig.h"

namespace voice_modulation_test {

namespace {

using matrixtest::Rig;
using ov::Voice;

TEST(VoiceDestinations, EachLawMovesItsSettingAndRestoresTheKnob) {
    struct Case {
        const char* what;
        int destination;
        float depth;  // route depth; the source (mod wheel) sits at 1
        std::function<void(Voice&)> setBase;
        std::function<double(Voice&)> read;
        double modulated;
        double knob;
    };
    const double lfoOctaves = 3.0 * std::log2(500000.0) / 15.0;
    const double shOctaves = 3.0 * std::log2(10000.0) / 15.0;
    const Case cases[] = {
        {"Shape 1 Drive x100", ov::kDestShape1Drive, 15.0f,
         [](Voice& v) { v.destinationBases().shaperDrive[0] = 1.0f; },
         [](Voice& v) { return v.shaper1().drive(); }, 100.0, 1.0},
        {"Shape 1 Drive clamps at 100", ov::kDestShape1Drive, 15.0f,
         [](Voice& v) { v.destinationBases().shaperDrive[0] = 3.0f; },
         [](Voice& v) { return v.shaper1().drive(); }, 100.0, 3.0},
        {"Shape 1 Drive clamps at 1", ov::kDestShape1Drive, -15.0f,
         [](Voice& v) { v.destinationBases().shaperDrive[0] = 2.0f; },
         [](Voice& v) { return v.shaper1().drive(); }, 1.0, 2.0},
        {"Env 1 Attack 12 octaves clamps at 16 s", ov::kDestEnv1Attack, 12.0f,
         [](Voice& v) { v.setEnvelopeTimes(0, 0.01f, 0.1f, 0.7f, 0.05f); },
         [](Voice& v) { return v.envelope(0).attack(); }, 16.0, 0.01},
        {"Env 1 Attack -10 octaves clamps at 0.5 ms", ov::kDestEnv1Attack, -10.0f,
         [](Voice& v) { v.setEnvelopeTimes(0, 0.01f, 0.1f, 0.7f, 0.05f); },
         [](Voice& v) { return v.envelope(0).attack(); }, 0.0005, 0.01},
        {"Env 1 Sustain adds", ov::kDestEnv1Sustain, 7.5f,
         [](Voice& v) { v.setEnvelopeTimes(0, 0.01f, 0.1f, 0.7f, 0.05f); },
         [](Voice& v) { return v.envelope(0).sustain(); }, 1.0, 0.7},
        {"LFO 2 Rate from a 0 Hz knob", ov::kDestLfo2Rate, 3.0f,
         [](Voice& v) {
             v.destinationBases().lfoRateHz[1] = 0.0;
             v.updatePitch();
         },
         [](Voice& v) { return v.lfo(1).rate(); }, 0.01 * std::exp2(lfoOctaves), 0.0},
        {"Filter Drive ratio", ov::kDestFilterDrive, 3.0f,
         [](Voice& v) { v.destinationBases().filterDrive[0] = 2.0f; },
         [](Voice& v) { return v.filterSlot1().bank().drive(); }, 2.0 * std::pow(1000.0, 0.2), 2.0},
        {"Filter 2 Drive", ov::kDestFilter2Drive, 3.0f,
         [](Voice& v) { v.destinationBases().filterDrive[1] = 0.5f; },
         [](Voice& v) { return v.filterSlot2().bank().drive(); }, 0.5 * std::pow(1000.0, 0.2), 0.5},
        {"Osc 2 Level", ov::kDestOsc2Level, 7.5f, [](Voice&) {},
         [](Voice& v) { return v.mixer().gain(1); }, 0.5, 0.0},
        {"CV Amp 1 Gain clamps at 1", ov::kDestCvAmp1Gain, 15.0f,
         [](Voice& v) { v.destinationBases().cvAmpGain[0] = 0.2f; },
         [](Voice& v) { return v.cvAmp(0).offset(); }, 1.0, 0.2},
        {"Noise Level", ov::kDestNoiseLevel, 3.0f, [](Voice&) {},
         [](Voice& v) { return v.noise().level(); }, 0.2, 0.0},
        {"Feedback level", ov::kDestFeedback, 6.0f,
         [](Voice& v) { v.destinationBases().mixerLevel[5] = 0.1f; },
         [](Voice& v) { return v.mixer().gain(5); }, 0.5, 0.1},
        {"Env 2 Punch clamps at 1", ov::kDestEnv2Punch, 15.0f, [](Voice&) {},
         [](Voice& v) { return v.envelope(1).punch(); }, 1.0, 0.0},
        {"Env 3 Hold stays at or above 0", ov::kDestEnv3Hold, -15.0f,
         [](Voice& v) { v.destinationBases().envHold[2] = 0.1f; },
         [](Voice& v) { return v.envelope(2).hold(); }, 0.0, 0.1},
        {"Ramp 1 Up ratio", ov::kDestRamp1Up, 3.0f,
         [](Voice& v) { v.destinationBases().rampUp[0] = 0.1f; },
         [](Voice& v) { return v.ramp(0).rise(); }, 0.1 * std::pow(10000.0, 0.2), 0.1},
        {"S&H Rate from a 0 Hz knob", ov::kDestSampleHoldRate, 3.0f, [](Voice&) {},
         [](Voice& v) { return v.sampleHold().rateHz(); }, 0.01 * std::exp2(shOctaves), 0.0},
        {"LFO 1 Smooth", ov::kDestLfo1Smooth, 7.5f, [](Voice&) {},
         [](Voice& v) { return v.lfo(0).smooth(); }, 0.5, 0.0},
        {"LFO 3 Analog clamps at 1", ov::kDestLfo3Analog, 15.0f, [](Voice&) {},
         [](Voice& v) { return v.lfo(2).analog(); }, 1.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig;
        c.setBase(rig.v());
        rig.v().onRoutesChanged();  // the knob values into the modules
        rig.v().performance().modWheel = 1.0f;
        rig.route(0, ov::kSrcModWheel, c.destination, c.depth);
        rig.ticks(2);
        EXPECT_NEAR(c.read(rig.v()), c.modulated, 1e-5 * std::max(1.0, c.modulated));
        // Envelope times keep their own record of the last applied value instead of a flag.
        const bool envTime = c.destination >= ov::kDestEnv1Attack && c.destination <= ov::kDestEnv3Release;
        EXPECT_EQ(rig.v().modulated(c.destination), !envTime);

        // The source returns to 0: the knob value comes back once.
        rig.v().performance().modWheel = 0.0f;
        rig.ticks(2);
        EXPECT_NEAR(c.read(rig.v()), c.knob, 1e-6);
        EXPECT_FALSE(rig.v().modulated(c.destination));

        // Modulated again, then the route goes: the knob value is back in the same call.
        rig.v().performance().modWheel = 1.0f;
        rig.ticks(1);
        rig.clear(0);
        EXPECT_NEAR(c.read(rig.v()), c.knob, 1e-6);
    }
}

// LFO 1, 2 and 3 Spread: the phase offset is the fractional part of (base + modulation) clamped
// to 0..1 times the voice's stack position, multiplied in double precision; a changed offset
// restarts the LFO's 8-sample update countdown, an unchanged one leaves it running.
TEST(VoiceDestinations, LfoSpreadSetsTheClampedPhaseOffsetInDoublePrecision) {
    struct Case {
        int destination;
        int lfo;
        float base;
        float depth;  // mod wheel at 1
        float stackPosition;
    };
    const Case cases[] = {
        // 0.7 x 2/3 is not exact in single precision.
        {ov::kDestLfo1Spread, 0, 0.6f, 1.5f, 2.0f / 3.0f},
        {ov::kDestLfo2Spread, 1, 0.6f, 1.5f, 2.0f / 3.0f},
        {ov::kDestLfo3Spread, 2, 0.6f, 1.5f, 2.0f / 3.0f},
        // 1.5 and -0.8 clamp to 1 and 0 (unclamped they would give 0.6 and 0.68).
        {ov::kDestLfo1Spread, 0, 0.5f, 15.0f, 0.4f},
        {ov::kDestLfo2Spread, 1, 0.5f, 15.0f, 0.4f},
        {ov::kDestLfo3Spread, 2, 0.5f, 15.0f, 0.4f},
        {ov::kDestLfo1Spread, 0, 0.2f, -15.0f, 0.4f},
        {ov::kDestLfo2Spread, 1, 0.2f, -15.0f, 0.4f},
        {ov::kDestLfo3Spread, 2, 0.2f, -15.0f, 0.4f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "destination " << c.destination << " depth " << c.depth);
        Rig rig;
        Voice& v = rig.v();
        v.performance().stackPosition = c.stackPosition;
        v.destinationBases().lfoSpread[c.lfo] = c.base;
        v.performance().modWheel = 1.0f;
        rig.route(0, ov::kSrcModWheel, c.destination, c.depth);
        rig.ticks(1);
        const float spread = std::clamp(c.base + v.modDest()[c.destination], 0.0f, 1.0f);
        const double product = static_cast<double>(spread) * static_cast<double>(c.stackPosition);
        EXPECT_EQ(v.lfo(c.lfo).phaseOffset(), product - std::floor(product));

        // The setter itself (LFO 1 runs at full rate, so a tick restarts its segment anyway).
        v.lfo(c.lfo).setUpdateCountdown(3);
        v.updateLfoPhaseOffset(c.lfo, spread);  // the same offset
        EXPECT_EQ(v.lfo(c.lfo).updateCountdown(), 3);
        v.updateLfoPhaseOffset(c.lfo, 0.25f + 0.5f * spread);  // another offset
        EXPECT_EQ(v.lfo(c.lfo).updateCountdown(), ov::Lfo::kUpdateSamples);
    }
}

TEST(VoiceDestinations, TwoRoutesAddAndGlobalRoutesStayOutOfTheVoice) {
    Rig rig;
    rig.v().setEnvelopeTimes(0, 0.01f, 0.1f, 0.7f, 0.05f);
    rig.v().performance().modWheel = 1.0f;
    rig.route(0, ov::kSrcModWheel, ov::kDestEnv1Attack, 15.0f);
    rig.route(1, ov::kSrcModWheel, ov::kDestEnv1Attack, 5.0f);
    rig.route(2, ov::kSrcModWheel, ov::kDestAmpDrive, 15.0f);  // global
    rig.ticks(1);
    EXPECT_EQ(rig.v().modDest()[ov::kDestEnv1Attack], 20.0f);
    EXPECT_EQ(rig.v().envelope(0).attack(), 16.0f);  // 0.01 x 2^20, clamped
    EXPECT_EQ(rig.v().modDest()[ov::kDestAmpDrive], 0.0f);
    // The global route's source is still computed (the engine sums it over the voices).
    EXPECT_NE(rig.v().routedSourceMask() & (1u << ov::kSrcModWheel), 0u);
    EXPECT_EQ(rig.v().sources()[ov::kSrcModWheel], 1.0f);
}

// Pulse width and FM restore their knob once when their sum returns to 0 (a value left where
// the modulation stopped would change whenever some parameter change re-applied the knob).
// The PWM depth counts as modulation of the pulse width.
TEST(VoiceDestinations, PulseWidthAndFmReturnToTheirKnobWhenTheSumReturnsToZero) {
    Rig rig;
    rig.v().destinationBases().pulseWidth[0] = 0.5f;
    rig.v().destinationBases().fmIndex[1] = 0.25;
    rig.v().performance().modWheel = 1.0f;
    rig.route(0, ov::kSrcModWheel, ov::kDestOsc1Pw, 5.0f);  // +0.3
    rig.route(1, ov::kSrcModWheel, ov::kDestOsc2Fm, 1.5f);  // +1
    rig.ticks(1);
    EXPECT_FLOAT_EQ(rig.v().oscillator(0).pulseWidth(), 0.8f);
    EXPECT_DOUBLE_EQ(rig.v().oscillator(1).fmDepth(), 1.25);
    rig.v().performance().modWheel = 0.0f;
    rig.ticks(1);
    EXPECT_FLOAT_EQ(rig.v().oscillator(0).pulseWidth(), 0.5f);
    EXPECT_FLOAT_EQ(rig.v().oscillator(0).wavetable().pulseWidth(), 0.5f);
    EXPECT_DOUBLE_EQ(rig.v().oscillator(1).fmDepth(), 0.25);
    EXPECT_FALSE(rig.v().modulated(ov::kDestOsc1Pw));
    EXPECT_FALSE(rig.v().modulated(ov::kDestOsc2Fm));
    rig.v().performance().modWheel = 1.0f;
    rig.route(0, ov::kSrcModWheel, ov::kDestOsc1Pw, 15.0f);  // 0.5 + 0.9 clamps at 0.95
    rig.ticks(1);
    EXPECT_FLOAT_EQ(rig.v().oscillator(0).pulseWidth(), 0.95f);

    // A PWM depth moved by a route to 0: the width goes back to the knob as well.
    rig.clear(0);
    rig.route(2, ov::kSrcModWheel, ov::kDestOsc1PwmDepth, 15.0f);
    rig.ticks(100);
    EXPECT_NE(rig.v().oscillator(0).pulseWidth(), 0.5f) << "LFO 1 x PWM depth moves it";
    rig.v().performance().modWheel = 0.0f;
    rig.ticks(2);
    EXPECT_FLOAT_EQ(rig.v().oscillator(0).pulseWidth(), 0.5f);
}

TEST(VoiceRoutes, GroupAndEnvelopeMasksFollowTheRoutes) {
    struct Case {
        int destination;
        int32_t groups;
        uint16_t envBits;
    };
    const Case cases[] = {
        {ov::kDestLfo1Rate, 1 << 0, 0},       {ov::kDestCvAmp2Gain, 1 << 1, 0},
        {ov::kDestCombBlend, 1 << 2, 0},      {ov::kDestSampleHoldRate, 1 << 3, 0},
        {ov::kDestEnvToCutoff2, 1 << 4, 0},   {ov::kDestSpareLevel, 1 << 5, 0},
        {ov::kDestEnv3Hold, 1 << 6, 0},       {ov::kDestOsc4PwAmount, 1 << 7, 0},
        {ov::kDestLfo2Spread, 1 << 8, 0},     {ov::kDestRamp1Rest, 1 << 9, 0},
        {ov::kDestLag2Fall, 1 << 10, 0},      {ov::kDestSampleHoldDroop, 1 << 11, 0},
        {ov::kDestRingTransformer, 1 << 12, 0}, {ov::kDestCombBAmount, 1 << 13, 0},
        {ov::kDestLfo3Spread, 1 << 14, 0},    {ov::kDestEnv2Decay, 0, 1 << 5},
        {ov::kDestEnv1Attack, 0, 1 << 0},     {ov::kDestEnv3Release, 0, 1 << 11},
        {ov::kDestAmpDrive, 0, 0},            {ov::kDestToneAir, 0, 0},  // global: no bits
        {ov::kDestCutoff, 0, 0},              {ov::kDestResonance, 0, 0},  // applied every tick
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.route(4, ov::kSrcLfo1, c.destination, 1.0f);
        EXPECT_EQ(rig.v().routedGroupMask(), c.groups) << c.destination;
        EXPECT_EQ(rig.v().envRoutedMask(), c.envBits) << c.destination;
        rig.clear(4);
        EXPECT_EQ(rig.v().routedGroupMask(), 0) << c.destination;
        EXPECT_EQ(rig.v().envRoutedMask(), 0) << c.destination;
    }
}

TEST(VoiceRoutes, KeyTrackedLfo3AloneSetsOnlyItsGroupBit) {
    Rig rig;
    rig.v().setLfoKeyTrack(2, 0.5f);
    rig.v().onRoutesChanged();
    EXPECT_EQ(rig.v().routedGroupMask(), 0x4000);
    rig.v().setLfoKeyTrack(2, 0.0f);
    rig.v().setLfoKeyTrack(1, 1.0f);
    rig.v().onRoutesChanged();
    EXPECT_EQ(rig.v().routedGroupMask(), 0x1);
}

TEST(VoiceRoutes, KeyFollow2AddsKeyFollowToTheComputedSources) {
    Rig rig;
    rig.route(0, ov::kSrcKeyFollow2, ov::kDestTapeMix, 1.0f);  // a global route still counts
    EXPECT_EQ(rig.v().routedSourceMask(), (1u << ov::kSrcKeyFollow2) | (1u << ov::kSrcKeyFollow));
    rig.route(1, ov::kSrcOsc3, ov::kDestPan, 1.0f);
    EXPECT_EQ(rig.v().audioSourceMask(), uint64_t{1} << ov::kSrcOsc3);
}

TEST(VoiceRoutes, RouteChangeClearsTheAccumulator) {
    Rig rig;
    rig.v().performance().modWheel = 1.0f;
    rig.route(0, ov::kSrcModWheel, ov::kDestCutoff, 15.0f);
    rig.route(1, ov::kSrcModWheel, ov::kDestPan, 15.0f);
    rig.ticks(3);
    ASSERT_EQ(rig.v().modDest()[ov::kDestCutoff], 15.0f);
    rig.route(2, ov::kSrcModWheel, ov::kDestResonance, 1.0f);
    for (int d = 0; d < ov::kModDestinationCount; ++d) EXPECT_EQ(rig.v().modDest()[d], 0.0f) << d;
}

TEST(VoiceRoutes, RemovingTheOnlyFilterDriveRouteRestoresAllFourBanks) {
    Rig rig;  // a mono voice: the tick drives only the main banks
    rig.v().destinationBases().filterDrive[0] = 2.0f;
    rig.v().destinationBases().filterDrive[1] = 3.0f;
    rig.v().performance().modWheel = 1.0f;
    rig.route(0, ov::kSrcModWheel, ov::kDestFilterDrive, 3.0f);
    rig.route(1, ov::kSrcModWheel, ov::kDestFilter2Drive, 3.0f);
    rig.ticks(2);
    ASSERT_GT(rig.v().filterSlot1().bank().drive(), 7.0f);
    rig.v().filterSlot1().twin().setDrive(9.0f);  // whatever the twins hold
    rig.v().filterSlot2().twin().setDrive(9.0f);
    rig.clear(0);
    rig.clear(1);
    EXPECT_EQ(rig.v().filterSlot1().bank().drive(), 2.0f);
    EXPECT_EQ(rig.v().filterSlot1().twin().drive(), 2.0f);
    EXPECT_EQ(rig.v().filterSlot2().bank().drive(), 3.0f);
    EXPECT_EQ(rig.v().filterSlot2().twin().drive(), 3.0f);
}

TEST(VoiceRoutes, EnvelopeDecayRouteSetsItsBitAndRemovalRestoresTheTime) {
    Rig rig;
    rig.v().setEnvelopeTimes(1, 0.01f, 0.2f, 0.5f, 0.3f);
    rig.v().performance().modWheel = 1.0f;
    rig.route(0, ov::kSrcModWheel, ov::kDestEnv2Decay, 2.0f);
    EXPECT_EQ(rig.v().envRoutedMask(), 1 << 5);
    rig.ticks(1);
    EXPECT_FLOAT_EQ(rig.v().envelope(1).decay(), 0.8f);
    rig.clear(0);
    EXPECT_EQ(rig.v().envRoutedMask(), 0);
    EXPECT_EQ(rig.v().envelope(1).decay(), 0.2f);
}

}  // namespace

}  // namespace voice_modulation_test
