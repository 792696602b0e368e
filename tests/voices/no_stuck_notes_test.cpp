// No stuck notes: random streams of key presses and releases, pedal moves, all-notes-off,
// all-sound-off, bends and setting changes over every voice mode (with and without divide,
// stacks and MPE) must leave every voice silent once all keys are up and the pedal is lifted.
// Also the hand-over of held keys to an arpeggiator and back.
#include <random>

#include "voice_rig.h"

namespace no_stuck_notes_test {

namespace {

using voicetest::Rig;

struct Press {
    int32_t note;
    int32_t channel;
};

TEST(NoStuckNotes, RandomStreamsEndSilentInEveryMode) {
    struct Config {
        float mode, divide, stack, poly, releasePoly, mpeZone;
    };
    std::vector<Config> configs;
    for (float mode : {0.0f, 1.0f, 2.0f, 3.0f})
        for (float divide : {0.0f, 1.0f})
            for (float mpe : {0.0f, 1.0f})
                configs.push_back({mode, divide, mode == 2.0f ? 2.0f : 3.0f, 6.0f, divide, mpe});

    std::mt19937 rng(20240611u);
    for (size_t c = 0; c < configs.size(); ++c) {
        const Config& cfg = configs[c];
        Rig rig;
        rig.set("voice_mode", cfg.mode);
        rig.set("divide", cfg.divide);
        rig.set("stack", cfg.stack);
        rig.set("poly", cfg.poly);
        rig.set("release_poly", cfg.releasePoly);
        rig.set("mpe_zone", cfg.mpeZone);
        std::vector<Press> down;
        auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };

        for (int32_t event = 0; event < 3000; ++event) {
            const int32_t r = pick(100);
            if (r < 38) {
                const int32_t note = pick(20) == 0 ? 126 + pick(6) : 48 + pick(16);  // a few out of range
                const int32_t channel = cfg.mpeZone > 0.0f ? 1 + pick(4) : pick(2);
                rig.on(note, static_cast<float>(pick(128)) / 127.0f, channel);
                if (note < 128) down.push_back({note, channel});
            } else if (r < 72) {
                if (!down.empty()) {
                    const auto at = static_cast<size_t>(pick(static_cast<int32_t>(down.size())));
                    rig.off(down[at].note, down[at].channel);
                    down.erase(down.begin() + static_cast<std::ptrdiff_t>(at));
                } else {
                    rig.off(48 + pick(16), 0);  // a stray release
                }
            } else if (r < 82) {
                rig.cc(64, pick(128), 0);
            } else if (r < 84) {
                rig.cc(123, 0, 0);
                down.clear();  // the engine forgets the keys; their releases may still come
            } else if (r < 85) {
                rig.cc(120, 0, 0);
                down.clear();
            } else if (r < 90) {
                ov_midi_pitch_bend(rig.h(), pick(17), pick(16384));
                ov_midi_channel_pressure(rig.h(), pick(17), pick(128));
            } else if (r < 92) {
                // Settings that change the limits while notes play.
                rig.set("poly", static_cast<float>(1 + pick(8)));
                rig.set("stack", static_cast<float>(1 + pick(4)));
            } else {
                rig.advance(pick(3000));
            }
        }
        for (const Press& p : down) rig.off(p.note, p.channel);
        rig.cc(64, 0, 0);

        EXPECT_TRUE(rig.heldNotes().empty()) << "config " << c;
        EXPECT_TRUE(rig.vm().heldKeys().empty()) << "config " << c;
        EXPECT_TRUE(rig.vm().sustainedKeys().empty()) << "config " << c;
        // Every voice's release (0.15 s by default, exponential) runs out well
        // within four seconds.
        rig.advance(4 * 48000);
        EXPECT_EQ(ov_active_voices(rig.h()), 0) << "config " << c;
    }
}

TEST(ArpRouting, KeysGoToTheArpeggiatorAndComeBackToTheVoices) {
    Rig rig;
    float block[256];
    rig.on(60);
    rig.on(64);
    rig.cc(64, 127);
    rig.set("arp_on", 1);
    // The switch takes effect before the next key is routed: the voices let go of the keys
    // and of the pedal, and the new key reaches the arpeggiator, not the voices.
    rig.on(67);
    EXPECT_TRUE(rig.vm().heldKeys().empty());
    EXPECT_TRUE(rig.heldNotes().empty());
    EXPECT_FALSE(rig.vm().sustain());
    EXPECT_TRUE(rig.engine->arps().a().pedal());
    EXPECT_EQ(rig.engine->keyRecord(67).downs, 1);
    int32_t order[128];
    ASSERT_EQ(rig.engine->heldNotesInOrder(order), 3);
    EXPECT_EQ(order[0], 60);
    EXPECT_EQ(order[1], 64);
    EXPECT_EQ(order[2], 67);

    // Its notes come back through the voice allocation as it steps.
    for (int32_t b = 0; b < 40; ++b) ov_render_io(rig.h(), nullptr, block, 256);
    bool played = false;
    for (int32_t i = 0; i < rig.vm().voiceCount(); ++i) played = played || rig.voice(i).startStamp() != 0;
    EXPECT_TRUE(played);

    // Switching off: the keys still down play on the voices again, under the pedal.
    rig.off(67);
    rig.set("arp_on", 0);
    ov_render_io(rig.h(), nullptr, block, 256);
    EXPECT_EQ(rig.keyList(rig.vm().heldKeys()), (std::vector<int32_t>{60, 64}));
    EXPECT_EQ(rig.heldCount(60), 1);
    EXPECT_EQ(rig.heldCount(64), 1);
    EXPECT_TRUE(rig.vm().sustain());
}

}  // namespace

}  // namespace no_stuck_notes_test
