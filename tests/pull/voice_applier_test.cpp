// The voice parameter applier's conversions at their edges: values the registry would clamp
// away are fed through the inputs record directly; the rest go through the registry.
#include <cmath>

#include "pull_rig.h"
#include "voice/voice_param_applier.h"

namespace {

using pulltest::Rig;

TEST(VoiceApplier, ReadingConventions) {
    using A = ov::VoiceParamApplier;
    struct Row {
        float v;
        int32_t rnd, nearest;
    };
    const Row rows[] = {{-0.7f, 0, -1}, {-0.4f, 0, 0}, {2.5f, 3, 3}, {-2.5f, -2, -3}, {0.49f, 0, 0}};
    for (const Row& r : rows) {
        EXPECT_EQ(A::rnd(r.v), r.rnd) << r.v;
        EXPECT_EQ(A::nearestAway(r.v), r.nearest) << r.v;
    }
    EXPECT_EQ(A::rnd(NAN), INT32_MIN);
    EXPECT_EQ(A::sourceSelector(0.0f), -1);   // OFF
    EXPECT_EQ(A::sourceSelector(1.0f), 0);    // LFO 1
    EXPECT_EQ(A::sourceSelector(50.0f), 49);  // LFO 3
    EXPECT_EQ(A::sourceSelector(51.0f), -1);
    EXPECT_DOUBLE_EQ(A::hzFromTuneAmount(0.0f), 0.0);
    EXPECT_NEAR(A::hzFromTuneAmount(50.0f), 20000.0, 1e-6);
    EXPECT_NEAR(A::hzFromTuneAmount(-50.0f), -20000.0, 1e-6);
    EXPECT_NEAR(A::hzFromTuneAmount(80.0f), 20000.0, 1e-6);
}

// Applies a hand-made inputs record to voice 0 of a prepared engine.
struct Direct {
    Rig rig;
    ov::VoicePullInputs in;
    ov::Voice& voice() { return rig.voice(0); }
    void apply() {
        ov::VoiceParamApplier a(in, rig.engine());
        a(voice());
    }
};

TEST(VoiceApplier, VcaLevelsKeepTheirWiderBoundAndNanReadsZero) {
    Direct d;
    d.in.vcaLevel[0] = 3.0f;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().tickSettings().outALevel, 3.0f);
    d.in.vcaLevel[0] = NAN;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().tickSettings().outALevel, 0.0f);
    d.in.vcaLevel[0] = 9.0f;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().tickSettings().outALevel, 4.0f);
}

TEST(VoiceApplier, OutputBLevelTogglesItsWiringOnlyAcrossZero) {
    Direct d;
    d.in.vcaLevel[1] = 0.5f;
    d.apply();
    EXPECT_TRUE(d.voice().outBActive());
    d.in.vcaLevel[1] = 0.7f;
    d.apply();
    EXPECT_TRUE(d.voice().outBActive());
    d.in.vcaLevel[1] = 0.0f;
    d.apply();
    EXPECT_FALSE(d.voice().outBActive());
}

TEST(VoiceApplier, EnvelopeTimesClampAndFollowTheirModulation) {
    Direct d;
    d.in.env[0][0] = 0.01f;
    d.in.env[0][3] = 40.0f;
    d.voice().modDest()[30] = 12.0f;  // attack of Env 1, +12 octaves
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().envelope(0).attack(), 16.0f);  // not 40.96 s
    EXPECT_FLOAT_EQ(d.voice().envelope(0).release(), 32.0f);
    EXPECT_FLOAT_EQ(d.voice().envelopeBaseTime(0, 0), 0.01f);
    d.voice().modDest()[30] = -10.0f;
    d.apply();
    EXPECT_FLOAT_EQ(d.voice().envelope(0).attack(), 0.0005f);
}

TEST(VoiceApplier, StackSpreadPositionsAreSanitised) {
    Direct d;
    const float pans[4] = {NAN, 3.0f, -0.5f, 0.25f};
    d.in.stackSpreadActive = true;
    d.in.stackSpread = pans;
    d.apply();
    const float expected[4] = {0.0f, 1.0f, -0.5f, 0.25f};
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.voice().oscSpreadPosition(k), expected[k]) << k;
    d.in.stackSpread = nullptr;
    d.apply();
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(d.voice().oscSpreadPosition(k), 0.0f) << k;
}

TEST(VoiceApplier, RingModulatorDiodeAndImbalance) {
    Rig rig;
    rig.set("ring_imbalance", 1.0f).set("ring_diode_h", 2.0f).set("ring_diode_vb", 2.0f).set("ring_diode_vl", 1.0f);
    rig.render();
    const ov::RingMod& ring = rig.voice(7).ringModulator();
    EXPECT_NEAR(ring.gainPlus(), 2.1, 1e-6);
    EXPECT_NEAR(ring.gainMinus(), 1.9, 1e-6);
    EXPECT_NEAR(ring.leakSum(), 0.01, 1e-9);
    EXPECT_NEAR(ring.leakDifference(), 0.005, 1e-9);
    EXPECT_NEAR(ring.diodeVl(), 2.0001f, 1e-6);
}

TEST(VoiceApplier, HertzTuneModeKeepsItsFrequencyWhenLeft) {
    Rig rig;
    rig.set("osc2_tune_mode", 2.0f).set("osc2_tune_amt", 50.0f);
    rig.render();
    EXPECT_NEAR(rig.voice(3).oscTuneFixedHz(1), 20000.0, 1e-6);
    EXPECT_NEAR(rig.voice(3).oscillator(1).frequency(), 20000.0, 1e-6);
    rig.set("osc2_tune_mode", 0.0f);
    rig.render();
    EXPECT_NEAR(rig.voice(3).oscTuneFixedHz(1), 20000.0, 1e-6);
}

TEST(VoiceApplier, FreeLfoPhaseMovesByTheChangeOfTheSetting) {
    Rig rig;
    rig.set("lfo_phase_mode", 1.0f).set("lfo_phase", 0.25f);
    rig.render();
    ov::Voice& v = rig.voice(2);
    v.lfo(0).setPhase(0.9);
    rig.set("lfo_phase", 0.75f);
    rig.engine().applyParams();
    EXPECT_NEAR(v.lfo(0).phase(), 0.4, 1e-6);
    // Re-applying the same setting moves nothing.
    rig.set("cutoff", 900.0f);
    rig.engine().applyParams();
    EXPECT_NEAR(v.lfo(0).phase(), 0.4, 1e-6);

    // In GATE mode the setting is only stored.
    rig.set("lfo_phase_mode", 0.0f);
    rig.engine().applyParams();
    v.lfo(0).setPhase(0.9);
    rig.set("lfo_phase", 0.25f);
    rig.engine().applyParams();
    EXPECT_NEAR(v.lfo(0).phase(), 0.9, 1e-12);
}

TEST(VoiceApplier, PowerStarveAndClockBend) {
    Rig rig;
    rig.set("bend_starve", 0.5f);
    ov_note_on(rig.api(), 81, 1.0f, 0);  // 880 Hz
    rig.render();
    int32_t sounding = -1;
    for (int32_t i = 0; i < rig.voiceCount(); ++i)
        if (rig.voice(i).note() == 81) sounding = i;
    ASSERT_GE(sounding, 0);
    ov::Voice& v = rig.voice(sounding);
    EXPECT_DOUBLE_EQ(v.starvePitchCents(), -75.0);
    EXPECT_FLOAT_EQ(v.tickSettings().starveGain, 0.7f);
    EXPECT_FLOAT_EQ(v.tickSettings().starveCutoffOctaves, -0.75f);
    EXPECT_NEAR(v.envelope(0).timeScale(), 2.0, 1e-6);  // velocity-neutral scale x (1 + 2 x 0.5)

    EXPECT_DOUBLE_EQ(v.keyCurveCents(), 0.0);
    rig.set("bend_clock", 1.0f);
    rig.render();
    EXPECT_NEAR(v.keyCurveCents(), -300.0, 1e-9);
}

TEST(VoiceApplier, ApplyingTwiceLeavesTheVoiceAsTheFirstCallLeftIt) {
    Rig rig;
    rig.set("filter_model", 3.0f).set("character_analog", 0.4f).set("osc2_fm_in", 3.0f).set("lfo_shape", 5.0f);
    rig.render();
    ov::Voice& v = rig.voice(4);
    const double cutoff = v.filterSlot1().bank().ladder().cutoff();
    const float reso = v.destinationBases().resonance[0];
    const int32_t revision = v.graph().revision();
    rig.engine().setParamAndPull(rig.index("cutoff"), rig.get("cutoff") + 1.0f);
    rig.engine().setParamAndPull(rig.index("cutoff"), rig.get("cutoff") - 1.0f);
    EXPECT_EQ(v.filterSlot1().bank().ladder().cutoff(), cutoff);
    EXPECT_EQ(v.destinationBases().resonance[0], reso);
    EXPECT_EQ(v.graph().revision(), revision) << "an unchanged patch re-wired the voice";
}

}  // namespace

namespace {

using pulltest::Rig;

// Filter 1 feeding Shape 1 closes a loop without cable feedback: every voice refuses it, the
// pull remembers the refused values and keeps reporting them until a patch point changes.
TEST(PatchPoints, ARefusedPatchIsRememberedUntilAPatchPointChanges) {
    Rig rig;
    rig.set("shape1_in", 5.0f);  // "FILT 1"
    rig.render();
    EXPECT_EQ(ov_audio_patch_rejected(rig.api()), 1);
    rig.set("cutoff", 777.0f);  // any other change: still refused, still reported
    rig.render();
    EXPECT_EQ(ov_audio_patch_rejected(rig.api()), 1);
    rig.set("bend_feedback", 1.0f);  // cable feedback makes the backward patch a delay hop
    rig.set("shape1_in", 6.0f);      // "FILT 2"
    rig.render();
    EXPECT_EQ(ov_audio_patch_rejected(rig.api()), 0);
    EXPECT_EQ(rig.voice(0).jackSelect(0), 5);
}

}  // namespace

namespace {

using pulltest::Rig;

TEST(Glide, SwitchingOffStopsARunningGlideAndOutOfRangeModesReadOff) {
    Rig rig;
    rig.set("glide_mode", 1.0f).set("glide_time", 1.0f).set("voice_mode", 1.0f);
    ov_note_on(rig.api(), 57, 1.0f, 0);
    rig.render();
    ov_note_on(rig.api(), 69, 1.0f, 0);
    rig.render();
    int32_t gliding = -1;
    for (int32_t i = 0; i < rig.voiceCount(); ++i)
        if (rig.voice(i).glide().active) gliding = i;
    ASSERT_GE(gliding, 0);
    rig.set("glide_mode", 2.0f);  // ALWAYS -> LEGATO leaves the glide running
    rig.render();
    EXPECT_TRUE(rig.voice(gliding).glide().active);
    rig.set("glide_mode", 0.0f);
    rig.render();
    EXPECT_FALSE(rig.voice(gliding).glide().active);
    EXPECT_EQ(rig.voice(gliding).glide().cents, 0.0);
}

}  // namespace
