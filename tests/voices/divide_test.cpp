// Divide mode: the polyphony shared among the keys that are down, re-balanced at every key
// event, with soft restarts of voices taken from other keys and 8 ms unison gain ramps.
#include <algorithm>
#include <cmath>

#include "voice_rig.h"

namespace divide_test {

namespace {

using voicetest::Rig;

Rig& divided(Rig& rig) {
    rig.set("divide", 1);
    rig.set("poly", 8);
    return rig;
}

TEST(DivideMode, OneKeyPlaysEveryVoiceAsAUnisonAtFullVelocity) {
    Rig rig;
    divided(rig).on(60, 0.3f);
    const std::vector<int32_t> v = rig.heldVoicesOf(60);
    ASSERT_EQ(v.size(), 8u);
    for (size_t k = 0; k < v.size(); ++k) {
        const ov::Voice& voice = rig.voice(v[k]);
        EXPECT_NEAR(voice.noteOffset(), (static_cast<double>(k) / 7.0 - 0.5) * 0.1, 1e-12) << k;
        EXPECT_FLOAT_EQ(voice.velocity(), 1.0f) << k;
        EXPECT_FLOAT_EQ(voice.stackPosition(), static_cast<float>(k) / 8.0f) << k;
        EXPECT_FLOAT_EQ(voice.stackIndex(), static_cast<float>(k) / 7.0f) << k;
        EXPECT_FLOAT_EQ(voice.stackGain(), 1.0f / std::sqrt(8.0f)) << k;
        EXPECT_FLOAT_EQ(rig.vm().allocState(v[k]).spreadPosition, 0.0f) << k;
    }
}

TEST(DivideMode, SecondKeyTakesTheFirstKeysNewestHalfAndTheRestRampTheirGain) {
    Rig rig;
    divided(rig).on(60);
    std::vector<int32_t> first = rig.heldVoicesOf(60);
    std::sort(first.begin(), first.end(),
              [&](int32_t a, int32_t b) { return rig.voice(a).startStamp() < rig.voice(b).startStamp(); });
    rig.on(67);

    const std::vector<int32_t> kept(first.begin(), first.begin() + 4);
    std::vector<int32_t> taken(first.begin() + 4, first.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(rig.heldVoicesOf(60), kept);
    EXPECT_EQ(rig.heldVoicesOf(67), taken);
    EXPECT_EQ(ov_active_voices(rig.h()), 8);

    // The kept voices glide from 1/sqrt(8) to 1/2 over 8 ms of the internal rate.
    const double samples = rig.vm().internalRate() * 0.008;
    const auto step = static_cast<float>((0.5 - static_cast<double>(1.0f / std::sqrt(8.0f))) / samples);
    for (int32_t i : kept) {
        const ov::Voice& v = rig.voice(i);
        EXPECT_FLOAT_EQ(v.stackGainTarget(), 0.5f) << i;
        EXPECT_FLOAT_EQ(v.stackGain(), 1.0f / std::sqrt(8.0f)) << i;
        EXPECT_FLOAT_EQ(v.stackGainStep(), step) << i;
    }
    // The restarted voices were still sounding (released a moment before): they ramp from the
    // gain they sounded at as the kept ones do, and spread to the other side.
    for (int32_t i : taken) {
        EXPECT_FLOAT_EQ(rig.voice(i).stackGainTarget(), 0.5f) << i;
        EXPECT_FLOAT_EQ(rig.voice(i).stackGain(), 1.0f / std::sqrt(8.0f)) << i;
        EXPECT_FLOAT_EQ(rig.voice(i).stackGainStep(), step) << i;
        EXPECT_FLOAT_EQ(rig.vm().allocState(i).spreadPosition, -1.0f) << i;
    }

    // The voice's own tick runs the ramp: linear, landing exactly on 1/2 after 8 ms.
    ov::Voice& kept0 = rig.voice(kept[0]);
    const auto ramp = static_cast<int32_t>(std::ceil(samples));
    const float start = kept0.stackGain();
    float last = start;
    const float level = kept0.tickSettings().outALevel;
    for (int32_t n = 1; n <= ramp + 1; ++n) {
        const float out = kept0.tick();
        const float g = kept0.stackGain();
        ASSERT_EQ(out, kept0.compiled().mainOutput() * kept0.env1VelGain() * g * level) << n;
        if (n < ramp - 1) {
            ASSERT_GT(g, last) << n;
            ASSERT_LT(g, 0.5f) << n;
            ASSERT_NEAR(g, start + static_cast<float>(n) * step, 1e-5f) << n;
        }
        last = g;
    }
    EXPECT_EQ(kept0.stackGain(), 0.5f);
    EXPECT_EQ(kept0.stackGainStep(), 0.0f);
}

// Every key event re-shares the voices, and a voice taken over from another key (its release
// tail, or a key's share it gave up) is still sounding: its gain must not jump, or the sum
// clicks. Releasing a chord at once hands each key's tails to the keys still down before they
// go up in turn, so every voice is restarted while it sounds, two or three times over.
TEST(DivideMode, NoVoiceGainJumpsWhileItSounds) {
    using Events = std::vector<std::pair<int32_t, bool>>;  // key, pressed
    struct Row {
        const char* name;
        Events before;
        Events event;  // at one instant
    };
    const Row rows[] = {
        {"a second key takes half the voices", {{60, true}}, {{64, true}}},
        {"a third key", {{60, true}, {64, true}}, {{67, true}}},
        {"the first of three keys goes up", {{48, true}, {52, true}, {55, true}}, {{48, false}}},
        {"a three-key chord goes up at once",
         {{48, true}, {52, true}, {55, true}},
         {{48, false}, {52, false}, {55, false}}},
    };
    auto play = [](Rig& rig, const Events& events) {
        for (const auto& [key, pressed] : events) pressed ? rig.on(key) : rig.off(key);
    };
    for (const Row& row : rows) {
        Rig rig;
        divided(rig);
        play(rig, row.before);
        const auto count = static_cast<size_t>(rig.vm().voiceCount());
        std::vector<float> gain(count, 0.0f);
        std::vector<uint64_t> stamp(count, 0);
        std::vector<bool> sounding(count, false);
        for (size_t i = 0; i < count; ++i) {
            sounding[i] = rig.vm().isVoiceSounding(static_cast<int32_t>(i));
            gain[i] = rig.voice(static_cast<int32_t>(i)).stackGain();
            stamp[i] = rig.voice(static_cast<int32_t>(i)).startStamp();
        }
        play(rig, row.event);
        int32_t restarted = 0;
        for (size_t i = 0; i < count; ++i) {
            if (!sounding[i]) continue;
            const ov::Voice& v = rig.voice(static_cast<int32_t>(i));
            EXPECT_EQ(v.stackGain(), gain[i]) << row.name << " voice " << i;
            // It moves toward its new share from there, in 8 ms.
            const double ramp = rig.vm().internalRate() * 0.008;
            EXPECT_NEAR(v.stackGainStep(), (v.stackGainTarget() - v.stackGain()) / ramp, 1e-7) << row.name << " voice " << i;
            if (v.startStamp() != stamp[i]) ++restarted;
        }
        EXPECT_GT(restarted, 0) << row.name << ": the event restarts sounding voices";
    }
}

TEST(DivideMode, SharesFollowTheKeysDown) {
    struct Row {
        const char* name;
        std::vector<int32_t> press;
        std::vector<int32_t> release;
        std::vector<std::pair<int32_t, int32_t>> shares;  // key, voices
    };
    const Row rows[] = {
        {"three keys: older keys get the remainder", {60, 64, 67}, {}, {{60, 3}, {64, 3}, {67, 2}}},
        {"nine keys: the oldest is dropped",
         {60, 61, 62, 63, 64, 65, 66, 67, 68},
         {},
         {{60, 0}, {61, 1}, {62, 1}, {63, 1}, {64, 1}, {65, 1}, {66, 1}, {67, 1}, {68, 1}}},
        {"a released key gives its voices back", {60, 64}, {64}, {{60, 8}, {64, 0}}},
        {"releasing the middle key", {60, 64, 67}, {64}, {{60, 4}, {64, 0}, {67, 4}}},
    };
    for (const Row& row : rows) {
        Rig rig;
        divided(rig);
        for (int32_t key : row.press) rig.on(key);
        for (int32_t key : row.release) rig.off(key);
        for (const auto& [key, count] : row.shares) EXPECT_EQ(rig.heldCount(key), count) << row.name << " key " << key;
        EXPECT_LE(rig.heldNotes().size(), 8u) << row.name;
    }
}

// Release tails are bounded as on the polyphonic path: with no allowance a key struck again
// re-uses its tails instead of taking fresh voices, with an allowance at most that many tails
// sound beyond the polyphony. Unbounded, the tails filled the pool and a key struck once more
// found no voice at all. No time passes here, so every release is endless.
TEST(DivideMode, ReleaseTailsStayWithinThePolyphonyAndTheAllowance) {
    using Events = std::vector<std::pair<int32_t, bool>>;  // key, pressed
    struct Row {
        const char* name;
        float releasePoly;
        Events phrase;     // played nine times
        int32_t bound;     // poly 8 + min(7, release_poly)
        int32_t newShare;  // voices of a key pressed after the phrases
    };
    const Row rows[] = {
        {"one key pressed and released", 0, {{60, true}, {60, false}}, 8, 8},
        {"one key struck again while held (an arpeggio of one note)", 0, {{60, true}}, 8, 4},
        {"two keys, one struck again", 0, {{60, true}, {64, true}, {64, false}}, 8, 4},
        {"allowance 2", 2, {{60, true}, {60, false}}, 10, 8},
        {"allowance above the polyphony", 32, {{60, true}, {60, false}}, 15, 8},
    };
    for (const Row& row : rows) {
        Rig rig;
        divided(rig).set("release_poly", row.releasePoly);
        int32_t most = 0, silentPresses = 0;
        for (int time = 0; time < 9; ++time) {
            for (const auto& [key, pressed] : row.phrase) {
                if (pressed) {
                    rig.on(key);
                    if (rig.heldCount(key) == 0) ++silentPresses;
                } else {
                    rig.off(key);
                }
                most = std::max(most, ov_active_voices(rig.h()));
            }
        }
        EXPECT_LE(most, row.bound) << row.name;
        EXPECT_EQ(silentPresses, 0) << row.name;
        rig.on(67);
        EXPECT_EQ(rig.heldCount(67), row.newShare) << row.name;
        EXPECT_LE(ov_active_voices(rig.h()), row.bound) << row.name;
    }
}

TEST(DivideMode, PedalHeldKeysKeepAShareUntilThePedalLifts) {
    Rig rig;
    divided(rig);
    rig.set("repedal", 0);
    rig.on(60);
    rig.cc(64, 127);
    rig.off(60);
    EXPECT_EQ(rig.heldCount(60), 8);
    rig.on(67);
    EXPECT_EQ(rig.heldCount(67), 4);
    EXPECT_EQ(rig.heldCount(60), 4);
    rig.cc(64, 0);
    EXPECT_EQ(rig.heldCount(60), 0);
    EXPECT_EQ(rig.heldCount(67), 4);
}

// Under MPE voices re-shared to a key follow the channel the key was struck on, and a key's
// release ends the key: voices it took over during other keys' events, or a second finger
// on the same key, must not leave anything held once every finger is up.
TEST(DivideMode, MpeReleasesLeaveNoVoiceHeld) {
    Rig rig;
    divided(rig);
    rig.set("mpe_zone", 1);
    rig.on(60, 1.0f, 1);
    rig.on(64, 1.0f, 2);
    rig.off(64, 2);
    ASSERT_EQ(rig.heldCount(60), 8);
    // All eight, the four given back by 64 included, follow the finger's expression.
    ov_midi_channel_pressure(rig.h(), 1, 127);
    for (int32_t i : rig.heldVoicesOf(60)) {
        EXPECT_EQ(rig.vm().allocState(i).mpeChannel, 1) << i;
        EXPECT_FLOAT_EQ(rig.voice(i).performance().aftertouch, 1.0f) << i;
    }
    rig.off(60, 1);
    EXPECT_TRUE(rig.heldNotes().empty());

    // The same key held by two fingers while another key comes and goes.
    rig.on(60, 1.0f, 1);
    rig.on(64, 1.0f, 2);
    rig.on(60, 1.0f, 3);
    rig.off(64, 2);
    rig.off(60, 3);  // in divide mode voices belong to the key: its first release ends it
    EXPECT_TRUE(rig.heldNotes().empty());
    rig.off(60, 1);
    EXPECT_TRUE(rig.heldNotes().empty());
    EXPECT_TRUE(rig.vm().heldKeys().empty());
}

TEST(DivideMode, MonophonicModesIgnoreDivide) {
    Rig rig;
    divided(rig);
    rig.set("voice_mode", 1);
    rig.on(60);
    rig.on(64);
    EXPECT_EQ(rig.heldNotes(), std::vector<int32_t>{64});
}

}  // namespace

}  // namespace divide_test
