// The held chord: plain release, repeated presses, latch, the latch grace
// window, the sustain pedal, and sanitised key data (UP, 1/16 at 120 bpm,
// 48 kHz: steps every 6000 samples, notes 4800 long).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arp_test_host.h"

namespace arp_held_notes_test {

namespace {

using arptest::Host;
using Times = std::vector<int64_t>;
using Notes = std::vector<int32_t>;

Notes heldNotes(ov::Arpeggiator& arp) {
    const ov::ArpSnapshot s = arp.readUiSnapshot();
    Notes held;
    for (int32_t n : s.heldNotes)
        if (n >= 0) held.push_back(n);
    return held;
}

struct HeldFixture : ::testing::Test {
    void SetUp() override { arptest::startA(pair, ov::kArpUp); }
    ov::Arpeggiator& arp() { return pair.a(); }
    void renderTo(int64_t t) { arptest::render(pair, host, t - host.blockStart); }
    ov::ArpPair pair;
    Host host;
};

TEST_F(HeldFixture, PlainReleaseShrinksTheChordWithoutRestarting) {
    arp().noteOn(60, 1.0f, 0);
    renderTo(3000);
    arp().noteOn(64, 1.0f, 0);
    renderTo(7000);
    arp().noteOff(60);  // E4 carries on in the running walk
    renderTo(13000);
    arp().noteOff(64);  // empty: stop, and release the sounding note at once
    renderTo(30000);
    EXPECT_EQ(host.times(ov::kArpNoteOn), (Times{0, 6000, 12000}));
    EXPECT_EQ(host.notesOn(), (Notes{60, 64, 64}));
    EXPECT_EQ(host.times(ov::kArpNoteOff), (Times{4800, 10800, 13000}));
    EXPECT_FALSE(arp().readUiSnapshot().running);
}

TEST_F(HeldFixture, KeyPressedTwiceNeedsTwoReleases) {
    arp().noteOn(60, 1.0f, 0);
    arp().noteOn(60, 1.0f, 1);  // a second source
    arp().noteOff(60);
    EXPECT_EQ(heldNotes(arp()), (Notes{60}));
    renderTo(12000);
    EXPECT_EQ(host.times(ov::kArpNoteOn), (Times{0, 6000, 12000}));
    arp().noteOff(60);
    EXPECT_TRUE(heldNotes(arp()).empty());
    arp().noteOff(60);  // no press left: ignored
    EXPECT_EQ(arp().heldCount(), 0);
}

TEST_F(HeldFixture, LatchKeepsTheChordUntilTheNextPressAfterAllKeysAreUp) {
    arp().setLatch(true);
    for (int32_t k : {60, 64, 67}) arp().noteOn(k, 1.0f, 0);
    renderTo(1000);
    for (int32_t k : {60, 64, 67}) arp().noteOff(k);
    renderTo(15000);
    EXPECT_EQ(host.notesOn(), (Notes{60, 64, 67}));
    arp().noteOn(62, 1.0f, 0);  // all keys up: a new chord, restarted now
    EXPECT_EQ(heldNotes(arp()), (Notes{62}));
    renderTo(16000);
    EXPECT_EQ(host.notesOn().back(), 62);
    EXPECT_EQ(host.times(ov::kArpNoteOn).back(), 15000);
    // The note of the old chord still sounding at 15000 was released first.
    EXPECT_EQ(host.events[host.events.size() - 2].kind, ov::kArpNoteOff);
    EXPECT_EQ(host.events[host.events.size() - 2].time, 15000);

    // Latch switched off with nothing held: the chord empties and the arp stops.
    arp().noteOff(62);
    arp().setLatch(false);
    EXPECT_TRUE(heldNotes(arp()).empty());
    renderTo(30000);
    EXPECT_EQ(host.notesOn().size(), 4u);
    EXPECT_EQ(host.soundingNotes(), 0);
}

// Latch with a 30 ms grace window (1440 samples): chord A held, B pressed on
// top; releasing A's keys inside the window leaves B alone and restarts.
TEST(ArpLatchGrace, ReleasingTheOldKeysInsideTheWindowReplacesTheChord) {
    struct Row {
        int64_t releaseAfter;  // samples after pressing A4
        Notes held;
        int32_t nextNote;      // first note struck after the release
    };
    const Row rows[] = {
        {500, {69}, 69},                // inside the window
        {1440, {69}, 69},               // on the deadline
        {1441, {60, 64, 67, 69}, -1},   // too late: everything stays latched
    };
    for (const Row& r : rows) {
        ov::ArpPair pair;
        Host host;
        arptest::startA(pair, ov::kArpUp);
        ov::Arpeggiator& arp = pair.a();
        arp.setLatch(true);
        arp.setLatchGrace(30.0f);
        for (int32_t k : {60, 64, 67}) arp.noteOn(k, 1.0f, 0);
        arptest::render(pair, host, 10000);
        arp.noteOn(69, 1.0f, 0);
        EXPECT_EQ(heldNotes(arp), (Notes{60, 64, 67, 69}));
        arptest::render(pair, host, r.releaseAfter);
        const size_t before = host.events.size();
        for (int32_t k : {60, 64, 67}) arp.noteOff(k);
        EXPECT_EQ(heldNotes(arp), r.held) << r.releaseAfter;
        arptest::render(pair, host, 10);
        if (r.nextNote >= 0) {
            // Restarted at the release: the sounding note goes, A4 starts on the same sample.
            ASSERT_GT(host.events.size(), before);
            EXPECT_EQ(host.notesOn().back(), r.nextNote);
            EXPECT_EQ(host.times(ov::kArpNoteOn).back(), 10000 + r.releaseAfter);
        } else {
            EXPECT_EQ(host.events.size(), before);  // no restart
        }
    }
}

TEST(ArpLatchGrace, RolledChordOpensNoWindow) {
    struct Row {
        int64_t gap;  // samples between the two presses
        Notes held;   // after releasing the first key
    };
    const Row rows[] = {
        {500, {60, 64}},  // within the grace time: one gesture, both stay latched
        {2000, {64}},     // a later press opens a window; releasing C4 in it drops C4
    };
    for (const Row& r : rows) {
        ov::ArpPair pair;
        Host host;
        arptest::startA(pair, ov::kArpUp);
        pair.a().setLatch(true);
        pair.a().noteOn(60, 1.0f, 0);
        arptest::render(pair, host, r.gap);
        pair.a().noteOn(64, 1.0f, 0);
        arptest::render(pair, host, 100);
        pair.a().noteOff(60);
        EXPECT_EQ(heldNotes(pair.a()), r.held) << "gap " << r.gap;
    }
}

TEST(ArpLatchGrace, ZeroGraceReplacesOnlyWhenAllKeysWereUp) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().setLatch(true);
    pair.a().setLatchGrace(0.0f);
    pair.a().noteOn(60, 1.0f, 0);
    arptest::render(pair, host, 5000);
    pair.a().noteOn(64, 1.0f, 0);
    pair.a().noteOff(60);
    EXPECT_EQ(heldNotes(pair.a()), (Notes{60, 64}));
}

TEST_F(HeldFixture, PedalHoldsReleasedNotesUntilItGoesUp) {
    arp().setPedal(true);
    for (int32_t k : {60, 64}) arp().noteOn(k, 1.0f, 0);
    renderTo(1000);
    for (int32_t k : {60, 64}) arp().noteOff(k);
    renderTo(14000);
    EXPECT_EQ(host.notesOn(), (Notes{60, 64, 60}));
    arp().setPedal(false);  // the note struck at 12000 is released now
    renderTo(30000);
    EXPECT_EQ(host.notesOn().size(), 3u);
    EXPECT_EQ(host.times(ov::kArpNoteOff).back(), 14000);
    EXPECT_FALSE(arp().readUiSnapshot().running);
}

TEST_F(HeldFixture, KeyDataIsSanitised) {
    arp().noteOn(60, std::nanf(""), 16);
    arp().noteOn(-1, 1.0f, 0);   // ignored
    arp().noteOn(128, 1.0f, 0);  // ignored
    renderTo(6001);
    ASSERT_EQ(host.notesOn(), (Notes{60, 60}));
    EXPECT_EQ(host.events[0].velocity, 0.0f);
    EXPECT_EQ(host.events[0].channel, -1);
    arp().noteOn(62, 2.0f, -5);
    arp().noteOff(60);
    renderTo(12001);
    EXPECT_EQ(host.events.back().note, 62);
    EXPECT_EQ(host.events.back().velocity, 1.0f);
    EXPECT_EQ(host.events.back().channel, -1);
}

TEST_F(HeldFixture, KeysReachAnArpOnlyWhileItIsOn) {
    arp().setMode(ov::kArpOff);
    arp().noteOn(60, 1.0f, 0);
    EXPECT_EQ(arp().heldCount(), 0);
    arp().setMode(ov::kArpUp);
    arp().noteOn(60, 1.0f, 0);
    renderTo(100);
    arp().setMode(ov::kArpOff);  // switching off forgets the chord
    EXPECT_EQ(arp().heldCount(), 0);
}

}  // namespace

}  // namespace arp_held_notes_test
