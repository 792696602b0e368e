// The voices' scope tap through the engine: a scope source choice names the node every voice
// keeps running for the scope, the next render re-patches the voices, -1 (or any choice that
// names no node) releases it, a prepare keeps it, and tapping a node never changes the sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/engine_rig.h"
#include "voice/audio_jacks.h"
#include "voice/voice.h"

namespace scope_tap_test {

namespace {

using ovtest::Rig;

bool inProgram(const ov::Voice& v, int32_t node) {
    const std::vector<int32_t>& order = v.compiled().order();
    return std::find(order.begin(), order.end(), node) != order.end();
}

void expectEveryVoiceTaps(Rig& rig, int32_t node, const char* what) {
    for (int32_t i = 0; i < rig.voiceCount(); ++i) {
        ASSERT_EQ(rig.voice(i).scopeTap(), node) << what << ", voice " << i;
        ASSERT_EQ(rig.voice(i).graph().tapNode(), node) << what << ", voice " << i;
    }
}

TEST(ScopeTap, ChoicesNameTheVoiceNodes) {
    Rig rig;
    const ov::Voice::Nodes& n = rig.voice(0).nodes();
    constexpr int32_t kFirst = ov::VoiceManager::kScopeSourceFirstNode;
    struct Row {
        int32_t choice;
        int32_t node;
        bool names;
    };
    const Row rows[] = {
        {kFirst + ov::kAudioSrcMix, n.mixer, true},
        {kFirst + ov::kAudioSrcFilt2, n.filter2, true},
        {kFirst + ov::kAudioSrcOsc2, n.osc[1], true},
        {kFirst + ov::kAudioSrcNoise, n.noiseTap, true},
        {kFirst + ov::kAudioSrcLfo3, n.lfo3, true},
        {ov::VoiceManager::kScopeSourceOutB, n.vca2, true},
        {2, -1, false},  // the master outputs are not voice nodes
        {0, -1, false},
        {21, -1, false},
        {-1, -1, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(rig.engine().setScopeSource(r.choice), r.names) << r.choice;
        EXPECT_EQ(rig.engine().synth().scopeSource(), r.names ? r.choice : -1) << r.choice;
        rig.render();
        expectEveryVoiceTaps(rig, r.node, "choice");
    }
}

TEST(ScopeTap, ATappedNodeRunsUntilReleasedAndAcrossAPrepare) {
    Rig rig;
    ov_note_on(rig.api(), 60, 0.8f, 0);
    rig.render();
    ov::Voice* v = &rig.voice(0);
    const int32_t osc2 = v->nodes().osc[1];
    // Oscillator 2 at level 0 contributes nothing, so a voice does not run it.
    ASSERT_TRUE(v->graph().muted(osc2));
    ASSERT_FALSE(inProgram(*v, osc2));

    ASSERT_TRUE(rig.engine().setScopeSource(ov::VoiceManager::kScopeSourceFirstNode + ov::kAudioSrcOsc2));
    rig.render();
    EXPECT_FALSE(v->graph().muted(osc2));
    EXPECT_TRUE(inProgram(*v, osc2));
    rig.render();
    EXPECT_NE(v->compiled().read(osc2), 0.0f) << "the tapped oscillator runs";

    // A prepare rebuilds the voices; the new ones keep the tap.
    ov_prepare(rig.api(), 44100.0);
    ov_note_on(rig.api(), 60, 0.8f, 0);
    rig.render();
    v = &rig.voice(0);
    expectEveryVoiceTaps(rig, v->nodes().osc[1], "after a prepare");
    EXPECT_TRUE(inProgram(*v, v->nodes().osc[1]));

    rig.engine().setScopeSource(-1);
    rig.render();
    expectEveryVoiceTaps(rig, -1, "released");
    EXPECT_TRUE(v->graph().muted(v->nodes().osc[1]));
    EXPECT_FALSE(inProgram(*v, v->nodes().osc[1]));
}

TEST(ScopeTap, TappingNeverChangesTheSound) {
    Rig plain;
    Rig tapped;
    for (Rig* rig : {&plain, &tapped}) {
        rig->set("outb_level", 0.0f);  // output B off: its VCA does not run untapped
        ov_note_on(rig->api(), 57, 0.9f, 0);
        ov_note_on(rig->api(), 64, 0.7f, 0);
    }
    const int32_t choices[] = {ov::VoiceManager::kScopeSourceFirstNode + ov::kAudioSrcOsc3,
                               ov::VoiceManager::kScopeSourceFirstNode + ov::kAudioSrcLfo2,
                               ov::VoiceManager::kScopeSourceOutB, -1};
    for (int32_t choice : choices) {
        tapped.engine().setScopeSource(choice);
        const std::vector<float> a = plain.render(512);
        const std::vector<float> b = tapped.render(512);
        ASSERT_EQ(a, b) << "choice " << choice;
    }
}

}  // namespace

}  // namespace scope_tap_test
