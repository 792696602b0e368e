// The render-mode step hands the quality tiers to the modules (every voice's
// Ladders and shapers, the amplifiers, stomp boxes and fat stage), and voices
// rebuilt by prepare take the held performance state.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/allocation_counter.h"
#include "support/engine_rig.h"
#include "voice/mod_routing.h"
#include "voice/voice.h"

namespace render_modes_test {

namespace {

using ovtest::Rig;

struct Tiers {
    int32_t filter1, filter2, shaper, amp, stomp;
    bool fatOversample;
};

void render(Rig& rig) {
    float out[16];
    ov_render_io(rig.api(), nullptr, out, 16);
}

// Checks every voice's four Ladders and two shapers and both instances of the
// amplifier and the stomp box.
void expectTiers(ov::Engine& e, const Tiers& t, const char* what) {
    ov::VoiceManager& synth = e.synth();
    for (int32_t i = 0; i < synth.voiceCount(); ++i) {
        ov::Voice& v = synth.voice(i);
        ASSERT_EQ(v.filterSlot1().bank().ladder().quality(), t.filter1) << what << " voice " << i;
        ASSERT_EQ(v.filterSlot1().twin().ladder().quality(), t.filter1) << what << " voice " << i;
        ASSERT_EQ(v.filterSlot2().bank().ladder().quality(), t.filter2) << what << " voice " << i;
        ASSERT_EQ(v.filterSlot2().twin().ladder().quality(), t.filter2) << what << " voice " << i;
        ASSERT_EQ(v.shaper1().quality(), t.shaper) << what << " voice " << i;
        ASSERT_EQ(v.shaper2().quality(), t.shaper) << what << " voice " << i;
    }
    ov::FxChain& fx = synth.fx();
    for (int32_t ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(fx.amp(ch).qualityTier(), t.amp) << what << " amp " << ch;
        EXPECT_EQ(fx.amp(ch).preampQualityTier(), t.amp) << what << " preamp " << ch;
        EXPECT_EQ(fx.stomp(ch).qualityTier(), t.stomp) << what << " stomp " << ch;
    }
    EXPECT_EQ(fx.fat().oversample(), t.fatOversample) << what;
}

TEST(RenderModes, QualityParametersReachEveryModule) {
    using Settings = std::vector<std::pair<const char*, float>>;
    struct Row {
        const char* what;
        Settings settings;  // in the order they are set
        Tiers tiers;
    };
    const Row rows[] = {
        {"defaults: STUDIO everywhere", {}, {2, 2, 2, 2, 2, true}},
        {"render MASTER, all FOLLOW", {{"render_quality", 4.0f}}, {4, 4, 4, 4, 4, true}},
        {"render ECO, all FOLLOW", {{"render_quality", 0.0f}}, {0, 0, 0, 0, 0, false}},
        {"own tiers",
         {{"filter1_quality", 5.0f},
          {"filter2_quality", 1.0f},
          {"shaper_quality", 4.0f},
          {"amp_quality", 2.0f},
          {"stomp_quality", 3.0f}},
         {4, 0, 3, 1, 2, true}},
        // A chosen slot quality keeps the legacy solver from being folded into it; the
        // solver, set later, wins with its value as a tier ("MASTER" = 3).
        {"legacy solver set last", {{"filter1_quality", 2.0f}, {"solver", 3.0f}}, {3, 2, 2, 2, 2, true}},
        {"legacy LIVE set last", {{"render_quality", 4.0f}, {"engine_quality", 0.0f}}, {0, 0, 0, 0, 0, false}},
    };
    for (const Row& row : rows) {
        Rig rig;
        for (const auto& [id, value] : row.settings) rig.set(id, value);
        render(rig);
        expectTiers(rig.engine(), row.tiers, row.what);
    }
}

TEST(RenderModes, TiersApplyOnlyWhenAQualityParameterWasSet) {
    Rig rig;
    render(rig);
    ov::Ladder& probe = rig.engine().synth().voice(5).filterSlot1().bank().ladder();
    probe.setQuality(0);
    rig.set("cutoff", 1200.0f);
    render(rig);
    EXPECT_EQ(probe.quality(), 0) << "no quality parameter set: the per-voice work is skipped";
    rig.set("render_quality", 2.0f);  // the same value, set again
    render(rig);
    EXPECT_EQ(probe.quality(), 2);
}

TEST(RenderModes, ModuleTiersFollowAtOnceWhileTheFactorWaitsForSilence) {
    Rig rig;
    ov_note_on(rig.api(), 60, 1.0f, 0);
    render(rig);
    rig.set("render_quality", 0.0f);
    render(rig);
    ASSERT_EQ(rig.engine().synth().factor(), 2) << "a voice sounds: the rate stays";
    expectTiers(rig.engine(), {0, 0, 0, 0, 0, false}, "ECO pending");
}

TEST(RenderModes, PrepareGivesTheRebuiltVoicesTheirTiers) {
    Rig rig;
    rig.set("filter2_quality", 5.0f);
    rig.set("shaper_quality", 1.0f);
    render(rig);
    ov_prepare(rig.api(), 96000.0);  // new voices, no render in between
    expectTiers(rig.engine(), {2, 4, 0, 2, 2, true}, "after prepare");
}

// The internal rate moves between the host rate and twice it on the audio
// thread. Every comb line was sized for the larger when the voices were built:
// the switch finds it, and no line holds room beyond it.
TEST(RenderModes, TheInternalRateSwitchFindsCombLinesSizedForTheLargerRate) {
    for (const float firstTier : {2.0f, 0.0f}) {  // prepared at twice the host rate, or at it
        SCOPED_TRACE(firstTier);
        Rig rig;
        rig.set("render_quality", firstTier);
        render(rig);
        ov::VoiceManager& synth = rig.engine().synth();
        const int64_t largest = ov::Comb::lineLengthFor(2.0 * ovtest::kRate);
        for (int32_t i = 0; i < synth.voiceCount(); ++i) {
            ov::Voice& v = synth.voice(i);
            for (ov::FilterBank* bank : {&v.filterSlot1().bank(), &v.filterSlot1().twin(), &v.filterSlot2().bank(),
                                         &v.filterSlot2().twin()})
                ASSERT_EQ(bank->comb().lineCapacity(), largest) << "voice " << i;
        }
        for (const float tier : {4.0f - firstTier, firstTier}) {
            rig.set("render_quality", tier);
            const ovtest::ThreadAllocationScope scope;
            render(rig);
            EXPECT_EQ(scope.count(), 0u) << "to tier " << tier;
            EXPECT_EQ(synth.voice(7).filterSlot2().twin().comb().lineLength(),
                      ov::Comb::lineLengthFor(tier == 0.0f ? ovtest::kRate : 2.0 * ovtest::kRate));
        }
    }
}

// Pitch bend, mod wheel, channel pressure, sustain and timbre held across a
// prepare, which builds new voices.
TEST(RenderModes, PrepareKeepsThePerformanceState) {
    Rig rig;
    ov_midi_pitch_bend(rig.api(), 0, 16383);
    ov_midi_cc(rig.api(), 0, 1, 127);   // mod wheel
    ov_midi_channel_pressure(rig.api(), 0, 64);
    ov_midi_cc(rig.api(), 0, 64, 127);  // sustain down
    ov_midi_cc(rig.api(), 0, 74, 0);    // timbre
    const float bend = 8191.0f / 8192.0f, pressure = 64.0f / 127.0f;
    ov_prepare(rig.api(), 44100.0);

    ov::VoiceManager& synth = rig.engine().synth();
    for (int32_t i = 0; i < synth.voiceCount(); ++i) {
        const ov::Voice& v = synth.voice(i);
        ASSERT_EQ(v.pitchBend(), bend) << i;
        ASSERT_EQ(v.performance().modWheel, 1.0f) << i;
        ASSERT_EQ(v.performance().aftertouch, pressure) << i;
        ASSERT_TRUE(v.performance().sustain) << i;
        ASSERT_EQ(v.performance().timbre, -1.0f) << i;
    }
    // A note played after the prepare shows them as its sources.
    ov_note_on(rig.api(), 60, 1.0f, 0);
    render(rig);
    std::vector<float> snap(static_cast<size_t>(ov_mod_snapshot_size()));
    ASSERT_EQ(ov_mod_snapshot(rig.api(), snap.data(), static_cast<int32_t>(snap.size())), ov_mod_snapshot_size());
    ASSERT_EQ(snap[1], 1.0f) << "the note sounds";
    const float* sources = snap.data() + 2;
    EXPECT_EQ(sources[ov::kSrcPitchBend], bend);
    EXPECT_EQ(sources[ov::kSrcModWheel], 1.0f);
    EXPECT_EQ(sources[ov::kSrcAftertouch], pressure);
    EXPECT_EQ(sources[ov::kSrcSustainPedal], 1.0f);
    EXPECT_EQ(sources[ov::kSrcTimbre], -1.0f);
}

}  // namespace

}  // namespace render_modes_test
