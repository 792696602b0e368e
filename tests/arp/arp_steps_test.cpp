// Step generation as heard: played keys and settings in, the notes of the
// note-on events out (120 bpm, 1/16 at 48 kHz: one step every 6000 samples).
#include <gtest/gtest.h>

#include <vector>

#include "arp_test_host.h"
#include "engine/xorshift32.h"

namespace arp_steps_test {

namespace {

using arptest::Host;
constexpr int64_t kStep = 6000;

// One row: settings, the keys pressed in order at time 0, and the notes of
// the first steps.
struct PatternRow {
    const char* what;
    int32_t mode;
    int32_t octaves;
    int32_t octaveOrder;
    int32_t steps;
    std::vector<int32_t> keys;
    std::vector<int32_t> notes;
};

std::vector<int32_t> play(const PatternRow& r) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, r.mode);
    pair.a().setOctaves(r.octaves);
    pair.a().setOctaveOrder(r.octaveOrder);
    pair.a().setSteps(r.steps);
    for (int32_t k : r.keys) pair.a().noteOn(k, 0.8f, 0);
    arptest::render(pair, host, kStep * static_cast<int64_t>(r.notes.size()) - 1);
    return host.notesOn();
}

TEST(ArpSteps, OrdersOctavesAndPatternLength) {
    const std::vector<int32_t> ceg = {60, 64, 67};
    const std::vector<PatternRow> rows = {
        {"UP 2 oct", ov::kArpUp, 2, ov::kArpOctUp, 0, ceg, {60, 64, 67, 72, 76, 79, 60, 64}},
        {"UP 2 oct, 4 steps", ov::kArpUp, 2, ov::kArpOctUp, 4, ceg, {60, 64, 67, 72, 60, 64}},
        {"UP 2 oct, 8 steps wraps the list", ov::kArpUp, 2, ov::kArpOctUp, 8, ceg, {60, 64, 67, 72, 76, 79, 60, 64, 60}},
        {"DOWN", ov::kArpDown, 1, ov::kArpOctUp, 0, ceg, {67, 64, 60, 67}},
        {"UP 2 oct order DOWN", ov::kArpUp, 2, ov::kArpOctDown, 0, ceg, {72, 76, 79, 60, 64, 67, 72}},
        {"UP/DOWN", ov::kArpUpDown, 1, ov::kArpOctUp, 0, ceg, {60, 64, 67, 64, 60, 64}},
        {"UP/DOWN 2", ov::kArpUpDown2, 1, ov::kArpOctUp, 0, ceg, {60, 64, 67, 67, 64, 60, 60}},
        {"DOWN/UP", ov::kArpDownUp, 1, ov::kArpOctUp, 0, ceg, {67, 64, 60, 64, 67}},
        {"DOWN/UP 2", ov::kArpDownUp2, 1, ov::kArpOctUp, 0, ceg, {67, 64, 60, 60, 64, 67, 67}},
        {"CONVERGE", ov::kArpConverge, 1, ov::kArpOctUp, 0, {60, 62, 64, 65}, {60, 65, 62, 64, 60}},
        {"DIVERGE", ov::kArpDiverge, 1, ov::kArpOctUp, 0, {60, 62, 64, 65}, {64, 62, 65, 60, 64}},
        {"AS PLAYED", ov::kArpAsPlayed, 1, ov::kArpOctUp, 0, {67, 60, 64}, {67, 60, 64, 67}},
        {"PLAYED REV", ov::kArpPlayedRev, 1, ov::kArpOctUp, 0, {67, 60, 64}, {64, 60, 67, 64}},
        {"AS PLAYED, re-press keeps order", ov::kArpAsPlayed, 1, ov::kArpOctUp, 0, {67, 60, 67, 64}, {67, 60, 64}},
        {"copy above 127 dropped", ov::kArpUp, 2, ov::kArpOctUp, 0, {60, 120}, {60, 120, 72, 60}},
        {"RANDOM, 1 step", ov::kArpRandom, 2, ov::kArpOctUp, 1, ceg, {60, 60, 60, 60}},
        {"RANDOM 2, 1 step", ov::kArpRandom2, 2, ov::kArpOctUp, 1, ceg, {60, 60, 60, 60}},
    };
    for (const PatternRow& r : rows) EXPECT_EQ(play(r), r.notes) << r.what;
}

TEST(ArpSteps, ChordWalksOctaveBlocks) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpChord);
    pair.a().setOctaves(3);
    pair.a().setOctaveOrder(ov::kArpOctAlternate);
    for (int32_t k : {60, 64}) pair.a().noteOn(k, 1.0f, 0);
    arptest::render(pair, host, kStep * 5 - 1);
    const std::vector<int32_t> expected = {60, 64, 72, 76, 84, 88, 72, 76, 60, 64};
    EXPECT_EQ(host.notesOn(), expected);
    // Both notes of a step start on the same sample.
    const std::vector<int64_t> on = host.times(ov::kArpNoteOn);
    for (size_t i = 0; i < on.size(); i += 2) EXPECT_EQ(on[i], on[i + 1]);
}

TEST(ArpSteps, ChordStrikesAtMostSixteenNotes) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpChord);
    for (int32_t k = 40; k < 60; ++k) pair.a().noteOn(k, 1.0f, 0);
    arptest::render(pair, host, 100);
    EXPECT_EQ(host.notesOn().size(), 16u);
    EXPECT_EQ(host.notesOn().back(), 55);
}

// Reference picks from the seeded generator, as the random orders define them.
std::vector<int32_t> referencePicks(int32_t pool, int32_t n, bool noRepeat) {
    uint32_t state = ov::Arpeggiator::kPickSeed;
    std::vector<int32_t> picks;
    int32_t last = -1;
    for (int32_t i = 0; i < n; ++i) {
        int32_t pick;
        if (noRepeat && last >= 0) {
            pick = static_cast<int32_t>(ov::xorshift32(state) % static_cast<uint32_t>(pool - 1));
            if (pick >= last) ++pick;
        } else {
            pick = static_cast<int32_t>(ov::xorshift32(state) % static_cast<uint32_t>(pool));
        }
        picks.push_back(pick);
        last = pick;
    }
    return picks;
}

TEST(ArpSteps, RandomOrdersFollowTheSeedAndRepeatEveryPhrase) {
    const std::vector<int32_t> notes = {60, 62, 64, 65, 67};
    for (int32_t mode : {ov::kArpRandom, ov::kArpRandom2}) {
        ov::ArpPair pair;
        Host host;
        arptest::startA(pair, mode);
        for (int32_t k : notes) pair.a().noteOn(k, 1.0f, 0);
        arptest::render(pair, host, kStep * 16 - 1);
        std::vector<int32_t> expected;
        for (int32_t pick : referencePicks(5, 16, mode == ov::kArpRandom2)) expected.push_back(notes[pick]);
        const std::vector<int32_t> first = host.notesOn();
        EXPECT_EQ(first, expected) << "mode " << mode;
        if (mode == ov::kArpRandom2) {
            for (size_t i = 1; i < first.size(); ++i) EXPECT_NE(first[i], first[i - 1]);
        }

        // Release, play the chord again: a new phrase replays the same picks.
        for (int32_t k : notes) pair.a().noteOff(k);
        arptest::render(pair, host, 777);
        host.events.clear();
        for (int32_t k : notes) pair.a().noteOn(k, 1.0f, 0);
        arptest::render(pair, host, kStep * 16 - 1);
        EXPECT_EQ(host.notesOn(), first) << "mode " << mode;
    }
}

TEST(ArpSteps, RandomTwoOverTwoNotesAlternates) {
    const PatternRow row{"RANDOM 2 over two", ov::kArpRandom2, 1, ov::kArpOctUp, 0, {60, 72}, std::vector<int32_t>(12, 0)};
    const std::vector<int32_t> heard = play(row);
    ASSERT_EQ(heard.size(), 12u);
    for (size_t i = 1; i < heard.size(); ++i) EXPECT_NE(heard[i], heard[i - 1]);
}

TEST(ArpSteps, ChanceSilencesStepsButThePatternMovesOn) {
    // Chance 0: nothing sounds, yet the display walks the pattern.
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().setChance(0.0f);
    for (int32_t k : {60, 64, 67}) pair.a().noteOn(k, 0.5f, 0);
    std::vector<int32_t> stepIndex;
    for (int32_t s = 0; s < 4; ++s) {
        arptest::render(pair, host, kStep);
        stepIndex.push_back(pair.a().readUiSnapshot().stepIndex);
    }
    EXPECT_TRUE(host.events.empty());
    EXPECT_EQ(stepIndex, (std::vector<int32_t>{1, 2, 0, 1}));
    EXPECT_FLOAT_EQ(host.velOut, 0.5f);

    // Chance 0.5: a step sounds when its draw from the seeded generator,
    // taken to 24 bits, is below the chance; the survivors keep their places
    // in the walk, and every phrase repeats the same survivors.
    uint32_t state = ov::Arpeggiator::kChanceSeed;
    std::vector<int32_t> expected;
    for (int32_t step = 0; step < 16; ++step)
        if (ov::xorshiftUnit(state) < 0.5) expected.push_back(step);
    for (int32_t phrase = 0; phrase < 2; ++phrase) {
        ov::ArpPair p;
        Host h;
        arptest::startA(p, ov::kArpUp);
        p.a().setChance(0.5f);
        for (int32_t k : {60, 62, 64, 65}) p.a().noteOn(k, 1.0f, 0);
        arptest::render(p, h, kStep * 16 - 1);
        std::vector<int32_t> heard;
        for (const arptest::Event& e : h.events) {
            if (e.kind != ov::kArpNoteOn) continue;
            const int64_t step = e.time / kStep;
            EXPECT_EQ(e.note, std::vector<int32_t>({60, 62, 64, 65})[step % 4]);
            heard.push_back(static_cast<int32_t>(step));
        }
        EXPECT_EQ(heard, expected) << "phrase " << phrase;
    }
}

TEST(ArpSteps, RandomRatchetsDrawFromTheChanceGenerator) {
    // At chance 1 no chance draw is made, so each step's draw sets its ratchets.
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().setRatchetMode(4);
    pair.a().noteOn(60, 1.0f, 0);
    arptest::render(pair, host, kStep * 12 - 1);
    uint32_t state = ov::Arpeggiator::kChanceSeed;
    std::vector<int32_t> strikes(12, 0), expected;
    for (int64_t t : host.times(ov::kArpNoteOn)) ++strikes[static_cast<size_t>(t / kStep)];
    for (int32_t step = 0; step < 12; ++step) expected.push_back(static_cast<int32_t>(ov::xorshift32(state) & 3u) + 1);
    EXPECT_EQ(strikes, expected);
}

// The 16-step matrix over a held chord.
struct MatrixFixture : ::testing::Test {
    void SetUp() override { arptest::startA(pair, ov::kArpUp); }
    void step(int32_t k, uint8_t action, int8_t transpose = 0, uint8_t ratchet = 1, float chance = 1.0f,
              float velocity = 1.0f, float mod = 0.0f) {
        ov::ArpStep s;
        s.action = action;
        s.transpose = transpose;
        s.ratchet = ratchet;
        s.chance = chance;
        s.velocity = velocity;
        s.mod = mod;
        s.gate = 0.5f;
        pair.a().setSeqStep(k, s);
    }
    ov::ArpPair pair;
    Host host;
};

TEST_F(MatrixFixture, TransposeVelocityModAndLength) {
    pair.a().setSeqMode(ov::Arpeggiator::kSeqArp);
    pair.a().setSeqLength(3);
    step(0, ov::kArpStepPlay, 0, 1, 1.0f, 1.0f, -0.5f);
    step(1, ov::kArpStepPlay, 24, 1, 1.0f, 0.5f, 0.25f);
    step(2, ov::kArpStepPlay, -12, 1, 1.0f, 1.0f, 1.0f);
    for (int32_t k : {60, 120}) pair.a().noteOn(k, 0.8f, 3);
    std::vector<float> mods;
    for (int32_t s = 0; s < 4; ++s) {
        arptest::render(pair, host, kStep);
        mods.push_back(host.modOut);
    }
    // 120 + 24 clamps to 127 instead of being dropped; the matrix wraps after 3 steps.
    EXPECT_EQ(host.notesOn(), (std::vector<int32_t>{60, 127, 48, 120, 84}));
    EXPECT_FLOAT_EQ(host.events[2].velocity, 0.4f);  // 0.8 x 0.5 on step 1
    EXPECT_EQ(host.events[0].channel, 3);
    EXPECT_EQ(mods, (std::vector<float>{0.25f, 1.0f, -0.5f, 0.25f}));
    // The preview transposes each position by its matrix step.
    const ov::ArpSnapshot snap = pair.a().readUiSnapshot();
    EXPECT_EQ(snap.patternNotes[0], 60);
    EXPECT_EQ(snap.patternNotes[1], 127);
    EXPECT_EQ(snap.seqStep, 1);  // the matrix step last used: the fifth step used step 1
}

// The pull sets mode, length and the 16 steps at once: the arpeggiator plays and previews
// what the three setters give it, clamping alike, and a later call that changes one step
// alone still rebuilds the preview.
TEST(ArpSteps, TheWholeSequenceAtOncePlaysAsStepByStep) {
    ov::ArpStep steps[ov::Arpeggiator::kSeqSteps];
    for (int32_t k = 0; k < ov::Arpeggiator::kSeqSteps; ++k) {
        ov::ArpStep& s = steps[k];
        s.action = static_cast<uint8_t>(k % 5 == 4 ? 9 : k % 3);  // 9 clamps to the last action
        s.transpose = static_cast<int8_t>(k * 7 - 40);              // beyond +-24 clamps
        s.velocity = 0.3f + 0.05f * static_cast<float>(k);
        s.gate = k == 3 ? 0.0f : 0.6f;
        s.ratchet = static_cast<uint8_t>(k % 6);
        s.mod = 0.2f * static_cast<float>(k) - 1.5f;
    }
    ov::ArpPair bySetters, atOnce;
    Host hostSetters, hostAtOnce;
    for (ov::ArpPair* pair : {&bySetters, &atOnce}) arptest::startA(*pair, ov::kArpUpDown);
    bySetters.a().setSeqMode(7);
    bySetters.a().setSeqLength(5);
    for (int32_t k = 0; k < ov::Arpeggiator::kSeqSteps; ++k) bySetters.a().setSeqStep(k, steps[k]);
    atOnce.a().setSequence(7, 5, steps);
    for (ov::ArpPair* pair : {&bySetters, &atOnce})
        for (int32_t key : {48, 55, 64}) pair->a().noteOn(key, 0.9f, 0);

    // The preview as the setters leave it (the clock rebuilds it again at every step).
    auto samePreview = [&](const char* when) {
        const ov::ArpSnapshot x = bySetters.a().readUiSnapshot(), y = atOnce.a().readUiSnapshot();
        EXPECT_EQ(std::vector<int32_t>(std::begin(x.patternNotes), std::end(x.patternNotes)),
                  std::vector<int32_t>(std::begin(y.patternNotes), std::end(y.patternNotes)))
            << when;
        EXPECT_EQ(x.seqMode, y.seqMode) << when;
        EXPECT_EQ(x.seqLength, y.seqLength) << when;
        for (int32_t k = 0; k < ov::Arpeggiator::kSeqSteps; ++k) {
            EXPECT_EQ(x.stepTranspose[k], y.stepTranspose[k]) << when << ", step " << k;
            EXPECT_EQ(x.stepGate[k], y.stepGate[k]) << when << ", step " << k;
        }
    };
    auto samePlay = [&](const char* when) {
        arptest::render(bySetters, hostSetters, kStep * 9);
        arptest::render(atOnce, hostAtOnce, kStep * 9);
        ASSERT_EQ(hostSetters.events.size(), hostAtOnce.events.size()) << when;
        for (size_t i = 0; i < hostSetters.events.size(); ++i) {
            EXPECT_EQ(hostSetters.events[i].time, hostAtOnce.events[i].time) << when << ", event " << i;
            EXPECT_EQ(hostSetters.events[i].note, hostAtOnce.events[i].note) << when << ", event " << i;
            EXPECT_EQ(hostSetters.events[i].velocity, hostAtOnce.events[i].velocity) << when << ", event " << i;
        }
    };
    samePreview("first sequence");
    samePlay("first sequence");
    EXPECT_FALSE(hostAtOnce.events.empty());

    steps[1].transpose = 12;  // one step alone moves
    bySetters.a().setSeqStep(1, steps[1]);
    atOnce.a().setSequence(7, 5, steps);
    samePreview("one step changed");
    samePlay("one step changed");
}

TEST_F(MatrixFixture, RatchetChanceRestAndTieOnTheFirstStep) {
    pair.a().setSeqMode(ov::Arpeggiator::kSeqArp);
    pair.a().setSeqLength(4);
    step(0, ov::kArpStepTie);                     // nothing sounds yet: silent
    step(1, ov::kArpStepPlay, 0, 3);              // three strikes
    step(2, ov::kArpStepPlay, 0, 1, 0.0f);        // chance 0: silent
    step(3, ov::kArpStepRest);
    for (int32_t k : {60, 64, 67}) pair.a().noteOn(k, 1.0f, 0);
    arptest::render(pair, host, kStep * 5 - 1);
    // Step 0 (60) is silent; step 1 plays 64 three times at 0, 2000, 4000 into
    // the step, each for half of its 2000-sample sub-step; steps 2 and 3 are
    // silent; step 4 (matrix step 0 again, TIE with nothing sounding) too.
    EXPECT_EQ(host.notesOn(), (std::vector<int32_t>{64, 64, 64}));
    EXPECT_EQ(host.times(ov::kArpNoteOn), (std::vector<int64_t>{6000, 8000, 10000}));
    EXPECT_EQ(host.times(ov::kArpNoteOff), (std::vector<int64_t>{7000, 9000, 11000}));
}

TEST_F(MatrixFixture, SeqOnlyPlaysTheWholeChordTransposed) {
    pair.a().setSeqMode(ov::Arpeggiator::kSeqOnly);
    pair.a().setSeqLength(2);
    step(0, ov::kArpStepPlay, 0);
    step(1, ov::kArpStepPlay, 5);
    for (int32_t k : {60, 64, 67}) pair.a().noteOn(k, 1.0f, 0);
    arptest::render(pair, host, kStep * 3 - 1);
    EXPECT_EQ(host.notesOn(), (std::vector<int32_t>{60, 64, 67, 65, 69, 72, 60, 64, 67}));
    EXPECT_EQ(pair.a().readUiSnapshot().chordCount, 3);
}

}  // namespace

}  // namespace arp_steps_test
