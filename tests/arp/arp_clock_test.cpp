// The step clock: event times in samples, gate lengths, swing, ratchets,
// re-timing at a tempo or clock change, and the cutting of render blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "arp_test_host.h"

namespace arp_clock_test {

namespace {

using arptest::Host;
using Times = std::vector<int64_t>;

TEST(ArpClock, StepLengthFromTempoRateAndFreeClock) {
    ov::Arpeggiator arp;
    arp.prepare(48000.0);
    const double expected[6] = {24000, 12000, 8000, 6000, 4000, 3000};  // 1/4 .. 1/32 at 120 bpm
    for (int32_t i = 0; i < 6; ++i) {
        arp.setRateIndex(i);
        EXPECT_DOUBLE_EQ(arp.stepSamples(0), expected[i]) << "rate " << i;
    }
    arp.prepare(44100.0);
    arp.setRateIndex(5);
    arp.setTempo(999.0);
    EXPECT_NEAR(arp.stepSamples(0), 44100.0 * 60.0 / 999.0 / 8.0, 1e-9);  // ~331 samples
    for (double bad : {0.0, -5.0, std::nan("")}) {
        arp.setTempo(bad);  // not the lower clamp: the default
        EXPECT_NEAR(arp.stepSamples(0), 44100.0 * 60.0 / 120.0 / 8.0, 1e-9);
    }
    arp.prepare(8000.0);
    arp.setRateMode(ov::Arpeggiator::kRateFree);
    arp.setFreeRate(40.0);
    EXPECT_DOUBLE_EQ(arp.stepSamples(0), 200.0);
    arp.setFreeRate(1000.0);  // clamped to 40
    EXPECT_DOUBLE_EQ(arp.stepSamples(0), 200.0);
    arp.setSwing(1.0f);  // a pair split 3:1
    EXPECT_DOUBLE_EQ(arp.stepSamples(0), 300.0);
    EXPECT_DOUBLE_EQ(arp.stepSamples(1), 100.0);
}

struct TimingRow {
    const char* what;
    float gate;
    float swing;
    int32_t ratchet;  // ratchet mode
    Times on;
    Times off;
};

TEST(ArpClock, NoteTimesAt120BpmSixteenths) {
    const TimingRow rows[] = {
        {"gate 0.8", 0.8f, 0.0f, 0, {0, 6000, 12000, 18000}, {4800, 10800, 16800, 22800}},
        {"swing 0.5", 0.8f, 0.5f, 0, {0, 7500, 12000, 19500}, {6000, 11100, 18000, 23100}},
        {"ratchet x3 gate 0.5", 0.5f, 0.0f, 2, {0, 2000, 4000, 6000, 8000, 10000, 12000, 14000, 16000, 18000, 20000, 22000},
         {1000, 3000, 5000, 7000, 9000, 11000, 13000, 15000, 17000, 19000, 21000, 23000}},
        {"gate 1", 1.0f, 0.0f, 0, {0, 6000, 12000, 18000}, {6000, 12000, 18000}},
    };
    // The times must not depend on how the host cuts its blocks.
    for (int32_t block : {256, 1, 97, 4096}) {
        for (const TimingRow& r : rows) {
            ov::ArpPair pair;
            Host host;
            arptest::startA(pair, ov::kArpUp);
            pair.a().setGate(r.gate);
            pair.a().setSwing(r.swing);
            pair.a().setRatchetMode(r.ratchet);
            pair.a().noteOn(60, 1.0f, 0);
            arptest::render(pair, host, 23999, block);
            EXPECT_EQ(host.times(ov::kArpNoteOn), r.on) << r.what << ", block " << block;
            EXPECT_EQ(host.times(ov::kArpNoteOff), r.off) << r.what << ", block " << block;
        }
    }
}

// 7 steps per second at 48 kHz: 6857.142857... samples. Each boundary is
// rounded from its exact time, so the rounding never accumulates (adding the
// rounded 6857 four times would give 27428, not 27429).
TEST(ArpClock, FractionalStepsRoundFromTheExactTime) {
    for (int32_t block : {256, 1000}) {
        ov::ArpPair pair;
        Host host;
        arptest::startA(pair, ov::kArpUp);
        pair.a().setRateMode(ov::Arpeggiator::kRateFree);
        pair.a().setFreeRate(7.0);
        pair.a().noteOn(60, 1.0f, 0);
        arptest::render(pair, host, 35000, block);
        EXPECT_EQ(host.times(ov::kArpNoteOn), (Times{0, 6857, 13714, 20571, 27429, 34286}));
        // Each note lasts llround(0.8 x 6857.14) = 5486 samples from its start.
        EXPECT_EQ(host.times(ov::kArpNoteOff), (Times{5486, 12343, 19200, 26057, 32915}));
    }
}

TEST(ArpClock, GateEndAndNextStepOnOneSampleReleaseFirst) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().setGate(1.0f);
    pair.a().noteOn(60, 1.0f, 0);
    pair.a().noteOn(64, 1.0f, 0);
    arptest::render(pair, host, 6001);
    ASSERT_EQ(host.events.size(), 3u);
    EXPECT_EQ(host.events[1].kind, ov::kArpNoteOff);
    EXPECT_EQ(host.events[1].note, 60);
    EXPECT_EQ(host.events[2].kind, ov::kArpNoteOn);
    EXPECT_EQ(host.events[2].note, 64);
    EXPECT_EQ(host.events[1].time, host.events[2].time);
}

TEST(ArpClock, BlockIsCutExactlyAtTheStep) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().noteOn(60, 1.0f, 0);
    arptest::render(pair, host, 5900, 5900);  // cut once, at the gate end (4800)
    EXPECT_EQ(host.segments, (std::vector<std::pair<int64_t, int32_t>>{{0, 4800}, {4800, 1100}}));
    host.segments.clear();
    // The next step falls on sample 100 of a 256-sample block.
    pair.renderSplit(256, host);
    EXPECT_EQ(host.segments, (std::vector<std::pair<int64_t, int32_t>>{{5900, 100}, {6000, 156}}));
    ASSERT_FALSE(host.events.empty());
    EXPECT_EQ(host.events.back().kind, ov::kArpNoteOn);
    EXPECT_EQ(host.position, 256);  // the final dispatch of the block is at its end
    EXPECT_EQ(host.events.back().time, 6000);
}

TEST(ArpClock, EventDueAtTheBlockEndComesWithThatBlock) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().noteOn(60, 1.0f, 0);
    arptest::render(pair, host, 6000, 6000);
    const Times on = host.times(ov::kArpNoteOn);
    EXPECT_EQ(on, (Times{0, 6000}));
    EXPECT_EQ(host.segments.size(), 2u);  // 0..4800, 4800..6000: no empty segment
}

TEST(ArpClock, BothArpsCutTheBlockAndAnIdleArpKeepsItsClock) {
    ov::ArpPair pair;
    Host host;
    pair.prepare(48000.0);
    pair.a().setMode(ov::kArpUp);
    pair.b().setMode(ov::kArpUp);
    pair.b().setRateIndex(2);  // 1/8T: 8000 samples
    pair.a().noteOn(60, 1.0f, 0);
    pair.b().noteOn(72, 1.0f, 0);
    arptest::render(pair, host, 16000, 16000);
    Times starts;
    for (const auto& s : host.segments) starts.push_back(s.first);
    // A: steps 0, 6000, 12000, gate ends 4800, 10800; B: steps 0, 8000, gate end 6400, 14400.
    EXPECT_EQ(starts, (Times{0, 4800, 6000, 6400, 8000, 10800, 12000, 14400}));

    ov::ArpPair single;
    Host h2;
    arptest::startA(single, ov::kArpUp);
    single.a().noteOn(60, 1.0f, 0);
    arptest::render(single, h2, 10000);
    EXPECT_EQ(single.a().clock(), 10000);
    EXPECT_EQ(single.b().clock(), 0);
}

TEST(ArpClock, TempoChangeMidStepKeepsThePhase) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().noteOn(60, 1.0f, 0);
    pair.a().noteOn(64, 1.0f, 0);
    arptest::render(pair, host, 3000);
    pair.a().setTempo(60.0);  // the step now lasts 12000 and is half done
    arptest::render(pair, host, 30000);
    EXPECT_EQ(host.times(ov::kArpNoteOn), (Times{0, 9000, 21000, 33000}));
    // The sounding note's gate is re-timed too (0.8 x 12000 from its start) and
    // capped at the moved boundary; later notes last 0.8 x 12000.
    EXPECT_EQ(host.times(ov::kArpNoteOff), (Times{9000, 18600, 30600}));
    EXPECT_NEAR(pair.a().readUiSnapshot().phase, 0.0f, 1e-6f);
}

TEST(ArpClock, FreeRateMattersOnlyInFreeClock) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().noteOn(60, 1.0f, 0);
    arptest::render(pair, host, 3000);
    pair.a().setFreeRate(4.0);  // SYNC: stored, nothing audible
    arptest::render(pair, host, 3000);
    EXPECT_EQ(host.times(ov::kArpNoteOn), (Times{0, 6000}));
    arptest::render(pair, host, 3000);  // 9000: half of the step from 6000
    pair.a().setRateMode(ov::Arpeggiator::kRateFree);  // 4 Hz = 12000 samples, re-timed at once
    arptest::render(pair, host, 20000);
    EXPECT_EQ(host.times(ov::kArpNoteOn), (Times{0, 6000, 15000, 27000}));
}

TEST(ArpClock, TieAndSlideHoldNotesAcrossTheBoundary) {
    struct Row {
        const char* what;
        uint8_t secondAction;
        uint8_t secondRatchet;
        Times on;
        Times off;
        std::vector<int32_t> notes;
    };
    // Step 0 plays (gate 0.5), step 1 holds on; at 12000 step 0 comes round
    // again and holds into the next TIE or SLIDE, so it is not released yet.
    const Row rows[] = {
        // TIE: no release and no strike at 6000; released by the TIE step's gate (0.5 x 6000).
        {"tie", ov::kArpStepTie, 1, {0, 12000}, {9000}, {60, 60}},
        // TIE with ratchet 2: the first half continues (released at 6000 + 1500),
        // the second half strikes the TIE step's own note.
        {"tie x2", ov::kArpStepTie, 2, {0, 9000, 12000}, {7500, 10500}, {60, 64, 60}},
        // SLIDE: the new note starts before the old one stops, on the same sample.
        {"slide", ov::kArpStepSlide, 1, {0, 6000, 12000}, {6000, 9000}, {60, 64, 60}},
    };
    for (const Row& r : rows) {
        ov::ArpPair pair;
        Host host;
        arptest::startA(pair, ov::kArpUp);
        pair.a().setSeqMode(ov::Arpeggiator::kSeqArp);
        pair.a().setSeqLength(2);
        ov::ArpStep s;
        s.gate = 0.5f;
        pair.a().setSeqStep(0, s);
        s.action = r.secondAction;
        s.ratchet = r.secondRatchet;
        pair.a().setSeqStep(1, s);
        pair.a().noteOn(60, 1.0f, 0);
        pair.a().noteOn(64, 1.0f, 0);
        arptest::render(pair, host, 16000);
        EXPECT_EQ(host.times(ov::kArpNoteOn), r.on) << r.what;
        EXPECT_EQ(host.times(ov::kArpNoteOff), r.off) << r.what;
        EXPECT_EQ(host.notesOn(), r.notes) << r.what;
        if (r.secondAction == ov::kArpStepSlide) {
            // Note-on of the new note, then note-off of the old one.
            EXPECT_EQ(host.events[1].kind, ov::kArpNoteOn);
            EXPECT_EQ(host.events[2].kind, ov::kArpNoteOff);
            EXPECT_EQ(host.events[2].note, 60);
        }
    }
}

// A slide onto the note that already sounds must not end that note.
TEST(ArpClock, SlideOntoTheSameNoteKeepsItSounding) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpUp);
    pair.a().setSeqMode(ov::Arpeggiator::kSeqArp);
    pair.a().setSeqLength(2);
    ov::ArpStep s;
    s.gate = 0.5f;
    pair.a().setSeqStep(0, s);
    s.action = ov::kArpStepSlide;
    pair.a().setSeqStep(1, s);
    pair.a().noteOn(60, 1.0f, 2);  // one note: the slide lands on it
    arptest::render(pair, host, 8000);
    EXPECT_EQ(host.times(ov::kArpNoteOn), (Times{0, 6000}));
    EXPECT_TRUE(host.times(ov::kArpNoteOff).empty());
    EXPECT_EQ(host.sounding[60][3], 2);  // struck twice, released never: still sounding
    arptest::render(pair, host, 2000);   // the slide step's gate ends at 9000
    EXPECT_EQ(host.times(ov::kArpNoteOff), (Times{9000}));
    EXPECT_EQ(pair.a().engineOnCount(), 0);
}

// Sixteen notes sliding onto sixteen others: the voices briefly hold 32, and
// switching off afterwards must still release every one of them.
TEST(ArpClock, SwitchingOffAfterAFullChordSlideReleasesEveryNote) {
    for (uint8_t seqMode : {ov::Arpeggiator::kSeqArp, ov::Arpeggiator::kSeqOnly}) {
        ov::ArpPair pair;
        Host host;
        arptest::startA(pair, ov::kArpChord);
        pair.a().setSeqMode(seqMode);
        pair.a().setSeqLength(2);
        ov::ArpStep s;
        s.gate = 1.0f;
        pair.a().setSeqStep(0, s);
        s.action = ov::kArpStepSlide;
        s.transpose = 1;
        pair.a().setSeqStep(1, s);
        for (int32_t k = 0; k < 16; ++k) pair.a().noteOn(40 + 2 * k, 1.0f, 0);
        arptest::render(pair, host, 6500);
        EXPECT_EQ(host.soundingNotes(), 16);
        pair.a().setMode(ov::kArpOff);
        pair.dispatch(0, host);
        EXPECT_EQ(host.soundingNotes(), 0) << "seq mode " << int(seqMode);
        EXPECT_EQ(pair.a().engineOnCount(), 0);
    }
}

TEST(ArpClock, SwitchingOffQueuesOneNoteOffPerSoundingNote) {
    ov::ArpPair pair;
    Host host;
    arptest::startA(pair, ov::kArpChord);
    for (int32_t k : {60, 64, 67}) pair.a().noteOn(k, 1.0f, 5);
    arptest::render(pair, host, 1000);
    pair.a().setMode(ov::kArpOff);
    EXPECT_EQ(pair.a().samplesToNextEvent(), 0);  // waiting note-offs
    pair.dispatch(0, host);
    EXPECT_EQ(host.times(ov::kArpNoteOff).size(), 3u);
    EXPECT_EQ(host.soundingNotes(), 0);
    pair.dispatch(0, host);
    EXPECT_EQ(host.times(ov::kArpNoteOff).size(), 3u);  // and no second time
}

}  // namespace

}  // namespace arp_clock_test
