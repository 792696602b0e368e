// Note off, the sustain pedal with re-pedal, and the monophonic modes MONO, LEGATO and DUO
// with their note priorities, played through the ov_ functions.
#include <cmath>

#include "voice_rig.h"

namespace pedal_and_mono_test {

namespace {

using voicetest::Rig;

// Controller number that MIDI assigns to the sustain pedal.
constexpr int32_t kCcSustain = 64;

// One key stays down throughout, so each pedal value can be followed through three places: the
// engine, the voice manager and the performance state of the sounding voice. All three must agree
// after every controller message.
TEST(SustainPedal, Controller64PressesAtHalfTravel) {
    struct Row {
        int32_t value;
        bool down;
    };
    // Down and up alternate, so each row has to flip the state and a message that was dropped
    // would show. 64 and 63 sit on either side of the threshold. 300 and -5 lie outside the
    // controller range of 0 to 127, yet are still accepted and count as down and up.
    const Row rows[] = {{64, true}, {63, false}, {127, true}, {0, false}, {300, true}, {-5, false}};
    Rig rig;
    rig.on(60);
    for (const Row& row : rows) {
        EXPECT_EQ(rig.cc(kCcSustain, row.value), 1) << row.value;
        EXPECT_EQ(rig.engine->pedalDown(), row.down) << row.value;
        EXPECT_EQ(rig.vm().sustain(), row.down) << row.value;
        EXPECT_EQ(rig.voice(rig.heldVoicesOf(60).at(0)).performance().sustain, row.down) << row.value;
    }
}

TEST(SustainPedal, HoldsReleasedKeysUntilLiftedButNotTheKeysStillDown) {
    Rig rig;
    rig.on(60);
    rig.on(62);
    rig.cc(kCcSustain, 127);
    rig.off(60);
    EXPECT_EQ(rig.heldCount(60), 1);
    EXPECT_EQ(rig.keyList(rig.vm().sustainedKeys()), std::vector<int32_t>{60});
    // Re-striking a pedal-held key releases its old voice and takes the key off the pedal list.
    rig.on(60);
    // The voice held by the pedal goes into release while a second one takes the key, so one held
    // and one releasing voice show that a re-strike does not pile up held voices.
    EXPECT_EQ(rig.heldCount(60), 1);
    EXPECT_EQ(rig.releasingCount(60), 1);
    EXPECT_TRUE(rig.vm().sustainedKeys().empty());
    rig.off(60);
    rig.off(60);  // a release of a key that is no longer down only adjusts the lists
    // The list names 60 once although it was released twice: the extra release adds no duplicate
    // entry.
    EXPECT_EQ(rig.keyList(rig.vm().sustainedKeys()), std::vector<int32_t>{60});

    // Lifting the pedal ends 60, which only the pedal was holding. 62 was never released, so its
    // voice must survive.
    rig.cc(kCcSustain, 0);
    EXPECT_EQ(rig.heldCount(60), 0);
    EXPECT_EQ(rig.heldCount(62), 1);
    EXPECT_TRUE(rig.vm().sustainedKeys().empty());
}

// Runs the same gesture with the setting on and off. With it off, the new key must leave the
// pedal-held voice and the pedal list untouched.
TEST(SustainPedal, RepedalFinishesPedalHeldKeysWithADampedRelease) {
    for (bool repedal : {true, false}) {
        Rig rig;
        rig.set("repedal", repedal ? 1.0f : 0.0f);
        rig.on(60);
        rig.advance(9600);  // well into the sustained part of the contour
        const int32_t v = rig.heldVoicesOf(60).at(0);
        rig.cc(kCcSustain, 127);
        rig.off(60);
        rig.on(64);  // the first key struck with no key held
        ov::Adsr& env = rig.voice(v).envelope(0);
        if (!repedal) {
            EXPECT_TRUE(rig.held(v));
            EXPECT_EQ(rig.keyList(rig.vm().sustainedKeys()), std::vector<int32_t>{60});
            continue;
        }
        EXPECT_TRUE(rig.vm().sustainedKeys().empty());
        ASSERT_TRUE(rig.releasing(v));
        // An idle envelope has nothing left to release, so the damped release is only required of
        // those still running.
        for (int e = 0; e < 3; ++e) {
            const ov::Adsr& en = rig.voice(v).envelope(e);
            if (en.stage() != ov::Adsr::kIdle) {
                EXPECT_TRUE(en.fastRelease()) << e;
            }
        }
        // A 30 ms time constant whatever the release setting: 1/e after 30 ms.
        const double start = env.level();
        ASSERT_GT(start, 0.1);
        float out = 0.0f;
        const auto samples = static_cast<int32_t>(std::lround(0.030 * env.sampleRate()));
        // The envelope is stepped directly rather than through a render, so only its own decay is
        // measured. The level must fall to exp(-1), about 0.368 of the start, within 0.01.
        for (int32_t s = 0; s < samples; ++s) env.process(nullptr, &out);
        EXPECT_NEAR(env.level() / start, std::exp(-1.0), 0.01);
    }
}

TEST(MonoModes, MonoLastGlidesRegatesAndReturnsWithTheStoredVelocity) {
    Rig rig;
    rig.set("voice_mode", 1);
    rig.on(60, 0.5f);
    const int32_t v = rig.heldVoicesOf(60).at(0);
    const uint64_t stamp = rig.voice(v).startStamp();
    rig.advance(9600);
    // The attack has to be over by now, otherwise finding the attack stage after the next key
    // would not prove a re-gate.
    ASSERT_NE(rig.voice(v).envelope(0).stage(), ov::Adsr::kAttack);

    // A new key re-gates hard: the (singing) attack restarts at once from the level it had.
    ov::Adsr& env = rig.voice(v).envelope(0);
    const double pressed = env.output();
    ASSERT_GT(pressed, 0.1);
    rig.on(64, 0.9f);
    EXPECT_EQ(rig.heldVoicesOf(64), std::vector<int32_t>{v});
    EXPECT_EQ(rig.voice(v).startStamp(), stamp);  // moved, not restarted
    EXPECT_EQ(env.stage(), ov::Adsr::kAttack);
    // No dip is pending after a new key press, in contrast to the return to an older key further
    // down.
    EXPECT_EQ(env.dipCount(), 0);
    EXPECT_DOUBLE_EQ(env.attackStart(), pressed);
    EXPECT_FLOAT_EQ(rig.voice(v).velocity(), 0.9f);

    // The return to the older key re-gates softly: the sounding envelope first dips linearly
    // to silence over 6 ms, then attacks from 0.
    rig.advance(9600);
    const double returned = env.output();
    ASSERT_GT(returned, 0.1);
    rig.off(64);
    EXPECT_EQ(rig.heldVoicesOf(60), std::vector<int32_t>{v});
    EXPECT_FLOAT_EQ(rig.voice(v).velocity(), 0.5f);
    EXPECT_EQ(env.stage(), ov::Adsr::kAttack);
    // The dip is counted in samples at the envelope's own rate; at 48000 Hz, for example, 0.006 s
    // gives 288.
    EXPECT_EQ(env.dipLength(), static_cast<int32_t>(std::lround(0.006 * env.sampleRate())));
    ASSERT_EQ(env.dipCount(), env.dipLength());
    EXPECT_EQ(rig.vm().monoNote(), 60);
    float out = 0.0f;
    double last = returned;
    // Stops one sample short of the dip's end. After s samples the output is the starting level
    // times 1 - s / length, so halfway through it is half. The last sample is checked separately
    // because it must be exactly zero.
    for (int32_t s = 1; s < env.dipLength(); ++s) {
        env.process(nullptr, &out);
        ASSERT_NEAR(env.output(), returned * (1.0 - static_cast<double>(s) / env.dipLength()), 1e-9) << s;
        ASSERT_LT(env.output(), last) << s;
        last = env.output();
    }
    env.process(nullptr, &out);
    EXPECT_EQ(env.output(), 0.0);
    EXPECT_EQ(env.attackStart(), 0.0);
    env.process(nullptr, &out);
    EXPECT_GT(env.output(), 0.0);  // attacking again

    rig.off(60);
    EXPECT_TRUE(rig.releasing(v));
    EXPECT_EQ(rig.vm().monoNote(), -1);
}

TEST(MonoModes, LegatoOnlyGlidesWhileKeysOverlap) {
    Rig rig;
    rig.set("voice_mode", 2);
    rig.on(60);
    const int32_t v = rig.heldVoicesOf(60).at(0);
    rig.advance(9600);
    // The stage reached is remembered because an overlapping key may change the pitch but must
    // leave the envelope where it is, both on the press and on the return.
    const int32_t stage = rig.voice(v).envelope(0).stage();
    ASSERT_NE(stage, ov::Adsr::kAttack);
    rig.on(64);
    EXPECT_EQ(rig.heldVoicesOf(64), std::vector<int32_t>{v});
    EXPECT_EQ(rig.voice(v).envelope(0).stage(), stage);
    rig.off(64);
    EXPECT_EQ(rig.heldVoicesOf(60), std::vector<int32_t>{v});
    EXPECT_EQ(rig.voice(v).envelope(0).stage(), stage);
    rig.off(60);
    EXPECT_TRUE(rig.releasing(v));
    // After silence the first key starts the voice afresh.
    rig.on(62);
    EXPECT_EQ(rig.heldVoicesOf(62), std::vector<int32_t>{v});
    EXPECT_EQ(rig.voice(v).envelope(0).stage(), ov::Adsr::kAttack);
}

TEST(MonoModes, NotePriorityChoosesTheSoundingKey) {
    struct Step {
        int32_t key;  // > 0 press, < 0 release
        int32_t sounding;
    };
    struct Row {
        const char* name;
        float priority;
        std::vector<Step> steps;
    };
    // Under LAST, releasing 62 falls back to 64, the most recent key still down, not to the lowest
    // or the first. In the last row, 55 sounding over 60 rules out HIGH, and 64 sounding over 55
    // rules out LOW.
    const Row rows[] = {
        {"LAST", 0, {{60, 60}, {64, 64}, {62, 62}, {-62, 64}, {-64, 60}}},
        {"LOW", 1, {{64, 64}, {60, 60}, {67, 60}, {-60, 64}, {-67, 64}}},
        {"HIGH", 2, {{60, 60}, {64, 64}, {62, 64}, {-64, 62}, {-60, 62}}},
        {"a priority outside the labels is LAST", 5, {{60, 60}, {55, 55}, {64, 64}, {-64, 55}}},
    };
    for (const Row& row : rows) {
        Rig rig;
        rig.set("voice_mode", 1);
        rig.set("note_priority", std::min(row.priority, 2.0f));
        float out[16];
        // This render has to come before the setter call: a pull of the settings afterwards could
        // put the capped value 2 back in place of 5.
        ov_render_io(rig.h(), nullptr, out, 16);  // settings pulled
        // Values the parameter's range cannot hold reach the voice manager through its setter.
        if (row.priority > 2.0f) rig.vm().setNotePriority(static_cast<int32_t>(row.priority));
        for (const Step& s : row.steps) {
            if (s.key > 0)
                rig.on(s.key);
            else
                rig.off(-s.key);
            // Comparing the whole list also checks that exactly one voice is held after each step.
            EXPECT_EQ(rig.heldNotes(), std::vector<int32_t>{s.sounding}) << row.name << " after " << s.key;
        }
    }
}

TEST(MonoModes, StackedMonoVoicesFollowTheKeyWithTheirOwnDetune) {
    Rig rig;
    rig.set("voice_mode", 1);
    rig.set("stack", 2);
    rig.on(60);
    rig.on(64);
    const std::vector<int32_t> v = rig.heldVoicesOf(64);
    // Both stack voices must have moved to the new key, each keeping its own offset from it.
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(rig.voice(v[0]).noteOffset(), -0.05, 1e-12);
    EXPECT_NEAR(rig.voice(v[1]).noteOffset(), 0.05, 1e-12);
    EXPECT_FLOAT_EQ(rig.vm().allocState(v[0]).spreadPosition, 0.0f);
}

TEST(MonoModes, PedalKeepsTheMonoVoiceAfterTheLastKeyUntilItLifts) {
    Rig rig;
    rig.set("voice_mode", 1);
    rig.on(60);
    rig.cc(kCcSustain, 127);
    rig.off(60);
    EXPECT_EQ(rig.heldNotes(), std::vector<int32_t>{60});
    EXPECT_EQ(rig.vm().monoNote(), 60);
    rig.cc(kCcSustain, 0);
    EXPECT_TRUE(rig.heldNotes().empty());
    EXPECT_EQ(rig.vm().monoNote(), -1);
}

TEST(MonoModes, DuoPlaysTheLowestKeyWithTheHighestAsUpperKey) {
    Rig rig;
    rig.set("voice_mode", 3);
    struct Step {
        int32_t key;
        int32_t main, upper;
    };
    // A single key is both main and upper note. 52 lies between 48 and 55, so it changes nothing
    // until 55 is released and it becomes the highest key; once 48 goes too, it is the only key
    // and takes both places.
    const Step steps[] = {{48, 48, 48}, {55, 48, 55}, {52, 48, 55}, {-55, 48, 52}, {-48, 52, 52}};
    for (const Step& s : steps) {
        if (s.key > 0)
            rig.on(s.key);
        else
            rig.off(-s.key);
        const std::vector<int32_t> notes = rig.heldNotes();
        // The second key adds no held voice: one voice carries both pitches.
        ASSERT_EQ(notes.size(), 1u) << s.key;
        EXPECT_EQ(notes[0], s.main) << s.key;
        const ov::Voice& v = rig.voice(rig.heldVoicesOf(s.main)[0]);
        EXPECT_TRUE(v.duoActive()) << s.key;
        EXPECT_EQ(v.duoNote(), s.upper) << s.key;
    }

    // Leaving DUO takes the second pitch away from every voice.
    rig.set("voice_mode", 1);
    rig.on(40);
    // The whole pool is checked, silent voices included, since a leftover second pitch would
    // otherwise come back when such a voice is reused.
    for (int32_t i = 0; i < rig.vm().voiceCount(); ++i) EXPECT_FALSE(rig.voice(i).duoActive()) << i;
}

TEST(MonoModes, DuoPlaysPolyphonicallyWhileAnMpeZoneExists) {
    Rig rig;
    rig.set("voice_mode", 3);
    rig.set("mpe_zone", 1);
    rig.on(48, 1.0f, 1);
    rig.on(55, 1.0f, 2);
    // Two held notes show that each key, arriving on its own channel, has its own voice; DUO would
    // report only 48.
    EXPECT_EQ(rig.heldNotes(), (std::vector<int32_t>{48, 55}));
    for (int32_t i : rig.heldVoicesOf(48)) EXPECT_FALSE(rig.voice(i).duoActive());
}

}  // namespace

}  // namespace pedal_and_mono_test
