// Polyphonic allocation through the ov_ functions: stealing under each policy, stacks, the
// release-tail allowance, re-striking, the spread ladder, the Alternate sign and bad input.
#include <cmath>
#include <limits>
#include <string>

#include "voice_rig.h"

namespace poly_allocation_test {

namespace {

using voicetest::Rig;

std::vector<int32_t> sorted(std::vector<int32_t> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<int32_t> releasingNotes(Rig& rig) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < rig.vm().voiceCount(); ++i)
        if (rig.releasing(i)) out.push_back(rig.voice(i).note());
    return sorted(out);
}

TEST(PolyAllocation, PlayedSequencesGiveExpectedHeldAndReleasingVoices) {
    struct Row {
        const char* name;
        float poly, stack, policy, releasePoly;
        std::vector<int32_t> keys;
        std::vector<int32_t> held;       // one entry per held voice
        std::vector<int32_t> releasing;  // one entry per releasing voice
    };
    const Row rows[] = {
        // The ninth key takes the oldest key's voice, released and at once restarted.
        {"ninth key, OLD", 8, 1, 0, 0, {40, 41, 42, 43, 44, 45, 46, 47, 48}, {41, 42, 43, 44, 45, 46, 47, 48}, {}},
        {"OLD", 3, 1, 0, 2, {40, 50, 60, 70}, {50, 60, 70}, {40}},
        {"QUIET, equal levels fall back to the oldest", 3, 1, 1, 2, {40, 50, 60, 70}, {50, 60, 70}, {40}},
        {"LO keeps the lowest key", 3, 1, 2, 2, {40, 50, 60, 70}, {40, 60, 70}, {50}},
        {"HI keeps the highest key", 3, 1, 3, 2, {40, 50, 60, 70}, {50, 60, 70}, {40}},
        {"HI spares the oldest key when it is the highest", 3, 1, 3, 2, {70, 50, 60, 80}, {60, 70, 80}, {50}},
        // Stack 3 at poly 8: the third key needs 9 held voices, so the first key goes whole.
        // Without a tail allowance the first new voice finds the pool at its cap and takes
        // the oldest tail; the cap then has room, so the other two take free voices.
        {"stack 3 poly 8", 8, 3, 0, 0, {40, 50, 60}, {50, 50, 50, 60, 60, 60}, {40, 40}},
        {"stack 8 capped by poly 4", 4, 8, 0, 2, {60}, {60, 60, 60, 60}, {}},
        {"poly 1", 1, 1, 0, 0, {60, 62, 64}, {64}, {}},
    };
    for (const Row& row : rows) {
        Rig rig;
        rig.set("poly", row.poly);
        rig.set("stack", row.stack);
        rig.set("steal_policy", row.policy);
        rig.set("release_poly", row.releasePoly);
        for (int32_t key : row.keys) rig.on(key);
        EXPECT_EQ(rig.heldNotes(), row.held) << row.name;
        EXPECT_EQ(releasingNotes(rig), row.releasing) << row.name;
    }
}

// Values the parameter's range cannot hold reach the voice manager only through its setter.
TEST(PolyAllocation, UnknownStealPolicyStealsAsOld) {
    struct Row {
        std::vector<int32_t> keys;
        std::vector<int32_t> held;
    };
    // Neither LO (which would spare 40 in the first row) nor HI (70 in the second).
    const Row rows[] = {{{40, 50, 60, 70}, {50, 60, 70}}, {{70, 50, 60, 80}, {50, 60, 80}}};
    for (const Row& row : rows) {
        Rig rig;
        rig.set("poly", 3);
        float out[16];
        ov_render_io(rig.h(), nullptr, out, 16);  // settings pulled
        rig.vm().setStealPolicy(7);
        for (int32_t key : row.keys) rig.on(key);
        EXPECT_EQ(rig.heldNotes(), row.held);
    }
}

TEST(PolyAllocation, NinthKeySoftStartsTheOldestKeysVoice) {
    Rig rig;
    rig.set("release_poly", 0);
    for (int32_t key = 40; key < 48; ++key) rig.on(key);
    const int32_t oldest = rig.heldVoicesOf(40).at(0);
    const uint64_t before = rig.voice(oldest).startStamp();
    rig.on(48);
    EXPECT_EQ(rig.heldVoicesOf(48), std::vector<int32_t>{oldest});
    EXPECT_GT(rig.voice(oldest).startStamp(), before);
    EXPECT_EQ(rig.vm().newestVoice(), oldest);
    EXPECT_EQ(ov_active_voices(rig.h()), 8);
}

TEST(PolyAllocation, StackVoicesGetDetuneLadderPlacesAndEqualPowerGain) {
    Rig rig;
    rig.set("stack", 3);
    rig.set("mod1_depth", 15.0f);
    ASSERT_TRUE(ov_set_mod_route(rig.h(), 0, ov::kSrcStackIndex, ov::kDestPan));
    rig.on(60);
    const std::vector<int32_t> v = rig.heldVoicesOf(60);
    ASSERT_EQ(v.size(), 3u);
    const double detune[] = {-0.05, 0.0, 0.05};
    const float position[] = {0.0f, 1.0f / 3.0f, 2.0f / 3.0f};
    const float index[] = {0.0f, 0.5f, 1.0f};
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(rig.voice(v[k]).noteOffset(), detune[k], 1e-12) << k;
        const ov::Voice& voice = rig.voice(v[k]);
        EXPECT_FLOAT_EQ(voice.stackPosition(), position[k]) << k;
        EXPECT_FLOAT_EQ(voice.stackIndex(), index[k]) << k;
        EXPECT_FLOAT_EQ(voice.stackGainTarget(), 1.0f / std::sqrt(3.0f)) << k;
        EXPECT_FLOAT_EQ(voice.stackGain(), voice.stackGainTarget()) << k;
        EXPECT_EQ(voice.stackGainStep(), 0.0f) << k;
        // The Stack Index source a route reads is the index, not the position.
        rig.voice(v[k]).tick();
        EXPECT_FLOAT_EQ(voice.sources()[ov::kSrcStackIndex], index[k]) << k;
    }

    // Any stack tuning replaces the ladder, cycling over the eight entries.
    rig.set("stack_tune_2", 0.3f);
    rig.on(64);
    const std::vector<int32_t> w = rig.heldVoicesOf(64);
    ASSERT_EQ(w.size(), 3u);
    EXPECT_DOUBLE_EQ(rig.voice(w[0]).noteOffset(), 0.0);
    EXPECT_NEAR(rig.voice(w[1]).noteOffset(), 0.3, 1e-6);
    EXPECT_DOUBLE_EQ(rig.voice(w[2]).noteOffset(), 0.0);
}

// The unison gain reaches the sound. With every stack tuning equal the three voices of a
// stack play the same pitch in phase (a stack tuning also zeroes the start-phase offsets),
// so they sum coherently: at 1/sqrt(3) each the stack is sqrt(3) times one voice (three times
// without the gain); voices that do not line up add in power and keep the level of one.
TEST(PolyAllocation, StackOfThreeSoundsWithEqualPowerGain) {
    auto rms = [](float stack) {
        Rig rig;
        rig.set("stack", stack);
        for (const char* id : {"stack_tune_1", "stack_tune_2", "stack_tune_3"}) rig.set(id, 0.01f);
        rig.on(57, 0.5f);
        std::vector<float> out(19200);  // 75 blocks of 256
        for (size_t pos = 0; pos < out.size(); pos += 256) ov_render_io(rig.h(), nullptr, out.data() + pos, 256);
        EXPECT_EQ(rig.heldCount(57), static_cast<int32_t>(stack));
        double power = 0.0;
        for (size_t i = 4800; i < out.size(); ++i) power += static_cast<double>(out[i]) * out[i];
        return std::sqrt(power / static_cast<double>(out.size() - 4800));
    };
    const double one = rms(1.0f);
    const double three = rms(3.0f);
    ASSERT_GT(one, 1e-3);
    EXPECT_NEAR(three / one, std::sqrt(3.0), 0.01);
}

TEST(PolyAllocation, SpreadLadderAndAlternateSignPerNote) {
    struct Row {
        float poly;
        std::vector<float> spread;
    };
    const Row rows[] = {
        {8, {0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f, 1.0f, -1.0f, 0.25f}},
        {3, {0.5f, -0.5f, 1.0f, 0.5f, -0.5f}},
        {1, {0.0f, 0.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        Rig rig;
        rig.set("poly", row.poly);
        rig.set("stack", 2);
        float sign = 1.0f;
        for (size_t i = 0; i < row.spread.size(); ++i) {
            const int32_t key = 40 + static_cast<int32_t>(i);
            rig.on(key);
            // Every stack voice of the note shares its spread and Alternate sign.
            for (int32_t v : rig.heldVoicesOf(key)) {
                EXPECT_FLOAT_EQ(rig.vm().allocState(v).spreadPosition, row.spread[i]) << row.poly << " note " << i;
                EXPECT_EQ(rig.voice(v).performance().alternate, sign) << row.poly << " note " << i;
            }
            sign = -sign;
        }
    }
}

TEST(PolyAllocation, ReleaseTailAllowanceDecidesWhenATailIsReused) {
    for (float releasePoly : {1.0f, 2.0f}) {
        Rig rig;
        rig.set("poly", 4);
        rig.set("release_poly", releasePoly);
        rig.on(60);
        rig.off(60);
        rig.on(62);
        rig.off(62);
        const int32_t first = 0;
        ASSERT_TRUE(rig.releasing(first));
        rig.on(64);
        if (releasePoly == 1.0f) {
            // Two tails exceed the allowance of one: the oldest is taken over.
            EXPECT_EQ(rig.heldVoicesOf(64), std::vector<int32_t>{first});
            EXPECT_EQ(releasingNotes(rig), std::vector<int32_t>{62});
        } else {
            EXPECT_EQ(rig.heldVoicesOf(64), std::vector<int32_t>{2});
            EXPECT_EQ(releasingNotes(rig), (std::vector<int32_t>{60, 62}));
        }
    }
}

TEST(PolyAllocation, RestrikeReleasesTheKeysVoicesAndReusesThemWithoutAllowance) {
    Rig rig;
    rig.set("release_poly", 0);
    rig.set("stack", 2);
    rig.on(60);
    const std::vector<int32_t> first = rig.heldVoicesOf(60);
    const uint64_t firstDown = rig.engine->keyRecord(60).firstDownStamp;
    rig.on(60, 0.5f);
    EXPECT_EQ(rig.heldVoicesOf(60), first);
    EXPECT_EQ(releasingNotes(rig), std::vector<int32_t>{});
    EXPECT_FLOAT_EQ(rig.voice(first[0]).velocity(), 0.5f);
    // The key table counts both presses and keeps the first press's stamp.
    EXPECT_EQ(rig.engine->keyRecord(60).downs, 2);
    EXPECT_EQ(rig.engine->keyRecord(60).firstDownStamp, firstDown);
    rig.off(60);
    EXPECT_EQ(rig.engine->keyRecord(60).downs, 1);
}

TEST(PolyAllocation, QuietStealsTheVoiceWithTheLowestAmplitudeEnvelope) {
    Rig rig;
    rig.set("poly", 3);
    rig.set("steal_policy", 1);
    rig.on(40);
    rig.on(50);
    rig.advance(200);  // 40 and 50 are well into their attacks
    rig.on(60);        // 60 starts from silence
    rig.on(70);
    EXPECT_EQ(rig.heldNotes(), (std::vector<int32_t>{40, 50, 70}));
}

// Equal levels (nothing has run yet) fall back to the oldest voice, which here is not the
// first one in pool order: the first voice was reused for a later key.
TEST(PolyAllocation, QuietTieGoesToTheOldestVoiceNotTheFirstInPoolOrder) {
    Rig rig;
    rig.set("poly", 3);
    rig.set("steal_policy", 1);
    rig.set("release_poly", 0);
    rig.on(40);
    rig.on(50);
    rig.on(60);
    rig.off(40);
    rig.on(70);  // the pool is at its cap: the tail of 40 (voice 0) is taken over
    ASSERT_EQ(rig.heldVoicesOf(70), std::vector<int32_t>{0});
    ASSERT_LT(rig.voice(1).startStamp(), rig.voice(2).startStamp());
    ASSERT_LT(rig.voice(2).startStamp(), rig.voice(0).startStamp());
    for (int32_t i = 0; i < 3; ++i) ASSERT_EQ(static_cast<float>(rig.voice(i).envelope(0).level()), 0.0f) << i;

    rig.on(80);
    EXPECT_EQ(rig.heldNotes(), (std::vector<int32_t>{60, 70, 80}));
    EXPECT_EQ(rig.heldVoicesOf(80), std::vector<int32_t>{1});
}

TEST(PolyAllocation, LoweringPolyReleasesTheOldestKeysAtTheNextPull) {
    Rig rig;
    for (int32_t key : {60, 62, 64, 65, 67, 69}) rig.on(key);
    rig.set("poly", 3);
    float out[16];
    ov_render_io(rig.h(), nullptr, out, 16);
    EXPECT_EQ(rig.heldNotes(), (std::vector<int32_t>{65, 67, 69}));
}

TEST(PolyAllocation, NewestVoiceFollowsStartsAndOutlivesSilence) {
    Rig rig;
    bool sounding = true;
    EXPECT_EQ(rig.vm().newestVoice(&sounding), -1);
    EXPECT_FALSE(sounding);
    rig.on(60);
    rig.on(64);
    const int32_t newest = rig.heldVoicesOf(64).at(0);
    EXPECT_EQ(rig.vm().newestVoice(&sounding), newest);
    EXPECT_TRUE(sounding);
    rig.off(60);
    rig.off(64);
    rig.advance(48000);
    EXPECT_EQ(ov_active_voices(rig.h()), 0);
    EXPECT_EQ(rig.vm().newestVoice(&sounding), newest);
    EXPECT_FALSE(sounding);
}

TEST(PolyAllocation, OutOfRangeNotesAndChannelsAreIgnoredAndVelocitiesClamped) {
    Rig rig;
    for (int32_t note : {-1, 128, 1000, std::numeric_limits<int32_t>::min()}) {
        rig.on(note);
        rig.off(note);
    }
    EXPECT_EQ(ov_active_voices(rig.h()), 0);
    EXPECT_TRUE(rig.vm().heldKeys().empty());

    struct Row {
        float velocity;
        float expected;
        int32_t channel;
        int32_t recordedChannel;
    };
    const Row rows[] = {{std::numeric_limits<float>::quiet_NaN(), 0.0f, 3, 3},
                        {std::numeric_limits<float>::infinity(), 0.0f, 16, -1},
                        {2.0f, 1.0f, -1, -1},
                        {-0.5f, 0.0f, 15, 15},
                        {0.25f, 0.25f, 99, -1}};
    int32_t key = 60;
    for (const Row& row : rows) {
        rig.on(key, row.velocity, row.channel);
        ASSERT_EQ(rig.heldCount(key), 1) << key;
        EXPECT_EQ(rig.voice(rig.heldVoicesOf(key)[0]).velocity(), row.expected) << key;
        EXPECT_EQ(rig.engine->keyRecord(key).channel, row.recordedChannel) << key;
        ++key;
    }
}

}  // namespace

}  // namespace poly_allocation_test
