// The two arpeggiators together: key routing under the dual modes, the
// parameter pull (with the real registry), switching on with held keys and
// back off to the voices, the pedal and all-notes-off.
#include <gtest/gtest.h>

#include <vector>

#include "arp_test_host.h"
#include "params/param_indices.h"
#include "params/params.h"

namespace arp_pair_test {

namespace {

using arptest::Host;
using Notes = std::vector<int32_t>;

// Goes through the published UI snapshot, so it checks the display record as well as the key list.
// Negative entries are empty slots and are dropped. The order is ascending by pitch, not by press:
// keys fed as 67, 60, 64 read back as 60, 64, 67, so expected lists must be written sorted.
Notes heldNotes(ov::Arpeggiator& arp) {
    const ov::ArpSnapshot s = arp.readUiSnapshot();
    Notes held;
    for (int32_t n : s.heldNotes)
        if (n >= 0) held.push_back(n);
    return held;
}

TEST(ArpRouting, DualModesSendKeysWhereTheyBelong) {
    struct Row {
        const char* what;
        bool aOn, bOn;
        uint8_t dual;
        Notes keys;
        Notes a, b;
    };
    const Row rows[] = {
        {"split", true, true, ov::ArpPair::kSplit, {59, 60}, {59}, {60}},
        {"split, A off: B takes all", false, true, ov::ArpPair::kSplit, {40, 59, 60}, {}, {40, 59, 60}},
        {"ping-pong", true, true, ov::ArpPair::kPingPong, {1, 2, 3, 4}, {1, 3}, {2, 4}},
        {"layer", true, true, ov::ArpPair::kLayer, {50, 70}, {50, 70}, {50, 70}},
        {"A alone", true, false, ov::ArpPair::kPingPong, {1, 2, 3}, {1, 2, 3}, {}},
    };
    // A new pair for each row keeps one row's held keys and ping-pong turn out of the next; the
    // first key of a ping-pong row goes to A.
    for (const Row& r : rows) {
        ov::ArpPair pair;
        pair.prepare(48000.0);
        pair.setDualMode(r.dual);
        // The split key itself belongs to the upper half: 59 goes to A and 60 to B. It is set for
        // every row but counts only in split mode; in the ping-pong row all four keys lie below 60
        // and B still gets 2 and 4.
        pair.setSplitKey(60);
        pair.a().setMode(r.aOn ? ov::kArpUp : ov::kArpOff);
        pair.b().setMode(r.bOn ? ov::kArpUp : ov::kArpOff);
        // A true result means an arpeggiator took the key, so the caller must not also start a
        // voice for it.
        for (int32_t k : r.keys) EXPECT_TRUE(pair.noteOn(k, 1.0f, 0));
        EXPECT_EQ(heldNotes(pair.a()), r.a) << r.what;
        EXPECT_EQ(heldNotes(pair.b()), r.b) << r.what;
    }
}

TEST(ArpRouting, ReleasesReachBothAndEachActsOnItsOwnKeys) {
    ov::ArpPair pair;
    pair.prepare(48000.0);
    pair.setDualMode(ov::ArpPair::kPingPong);
    pair.a().setMode(ov::kArpUp);
    pair.b().setMode(ov::kArpUp);
    for (int32_t k : {1, 2, 3, 4}) pair.noteOn(k, 1.0f, 0);
    // The release goes to both arpeggiators. A does not hold 2 and keeps its keys, while B drops
    // it and is left with 4.
    EXPECT_TRUE(pair.noteOff(2));
    EXPECT_EQ(heldNotes(pair.a()), (Notes{1, 3}));
    EXPECT_EQ(heldNotes(pair.b()), (Notes{4}));
    // The alternation is not reset by a change of dual mode.
    pair.setDualMode(ov::ArpPair::kLayer);
    pair.setDualMode(ov::ArpPair::kPingPong);
    pair.noteOn(5, 1.0f, 0);
    EXPECT_EQ(heldNotes(pair.a()), (Notes{1, 3, 5}));
}

// A false result tells the caller that the key or pedal is still the voices' business. The key is
// not remembered either, which is why switching on later has to fetch held keys from the host.
TEST(ArpRouting, BothOffLeavesEverythingToTheVoices) {
    ov::ArpPair pair;
    pair.prepare(48000.0);
    EXPECT_FALSE(pair.noteOn(60, 1.0f, 0));
    EXPECT_FALSE(pair.noteOff(60));
    EXPECT_FALSE(pair.pedal(true));
    EXPECT_EQ(pair.a().heldCount(), 0);
}

TEST(ArpRouting, LayeredPatternsStartOnTheSameNoteOn) {
    ov::ArpPair pair;
    Host host;
    pair.prepare(48000.0);
    pair.setDualMode(ov::ArpPair::kLayer);
    pair.a().setMode(ov::kArpUp);
    pair.b().setMode(ov::kArpDown);
    pair.noteOn(60, 1.0f, 0);
    pair.noteOn(67, 1.0f, 0);
    // 100 samples end well inside the first gate, so the two note-ons are the only events. Both
    // fall on sample 0, and A's comes before B's: UP starts on the low key, DOWN on the high one.
    arptest::render(pair, host, 100);
    ASSERT_EQ(host.events.size(), 2u);
    EXPECT_EQ(host.events[0].note, 60);  // A first
    EXPECT_EQ(host.events[1].note, 67);
    EXPECT_EQ(host.events[0].time, 0);
    EXPECT_EQ(host.events[1].time, 0);
}

TEST(ArpRouting, AllNotesOffForgetsChordsAndQueuesNothing) {
    ov::ArpPair pair;
    Host host;
    pair.prepare(48000.0);
    pair.setDualMode(ov::ArpPair::kLayer);
    pair.a().setMode(ov::kArpUp);
    pair.b().setMode(ov::kArpUp);
    for (int32_t k : {60, 64}) pair.noteOn(k, 1.0f, 0);
    // Stops inside the first notes, which are due to end at sample 4800 (0.8 of a 6000-sample
    // step). The long render after allNotesOff passes that point, so a note-off left in the queue
    // would raise the event count.
    arptest::render(pair, host, 1000);
    const size_t before = host.events.size();
    pair.allNotesOff();
    arptest::render(pair, host, 20000);
    EXPECT_EQ(host.events.size(), before);
    EXPECT_EQ(pair.a().heldCount(), 0);
    EXPECT_FALSE(pair.a().readUiSnapshot().running);
    EXPECT_FALSE(pair.b().readUiSnapshot().running);
    EXPECT_EQ(pair.a().clock(), 21000);  // the clock itself runs on
}

// The parameter pull against the real registry.
struct PullFixture : ::testing::Test {
    // The parameters must be declared before a test sets or pulls one, since the indices in ix
    // refer to that registration. At 48 kHz and 120 bpm a 1/16 step is 6000 samples, the grid
    // these tests count on.
    void SetUp() override {
        ix.declareParams(params);
        pair.prepare(48000.0);
    }
    void set(int32_t index, float value) { params.set(index, value); }
    // The pull applies the settings and reports which arpeggiators were and are on; the switch
    // then acts on that report by feeding held keys or releasing notes through the host. The order
    // matters, because the switch needs the report.
    ov::ArpRunChange pullAndSwitch(bool pedal = false) {
        const ov::ArpRunChange c = pair.pullSettings(params, ix);
        pair.switchRunState(c, pedal, host);
        return c;
    }
    Params params;
    ov::ParamIndices ix;
    ov::ArpPair pair;
    Host host;
};

TEST_F(PullFixture, SettingsArriveConvertedAndClamped) {
    set(ix.pArpOn_, 1.0f);
    set(ix.pArpMode_, 8.0f);      // "CONVERGE"
    set(ix.pArpRate_, 5.4f);      // 1/32
    set(ix.pArpGate_, 0.5f);
    set(ix.pArpSwing_, 0.25f);
    set(ix.pArpSeqMode_, 1.0f);
    set(ix.pArpSeqLength_, 4.0f);
    set(ix.pArpStepSemi_[0], 2.5f);   // ties away from zero
    set(ix.pArpStepSemi_[1], -2.5f);
    set(ix.pArpStepRatchet_[2], 2.0f);  // label "3x"
    set(ix.pArpStepAction_[3], 3.0f);   // SLIDE
    set(ix.pArpDualMode_, 2.0f);
    set(ix.pArpSplitKey_, 47.6f);
    const ov::ArpRunChange c = pullAndSwitch();
    EXPECT_FALSE(c.aWasOn);
    EXPECT_TRUE(c.aIsOn);
    EXPECT_FALSE(c.bIsOn);
    EXPECT_EQ(pair.a().mode(), ov::kArpConverge);
    // A beat is 24000 samples at 120 bpm, so 1/32 is 3000. A swing of 0.25 lengthens the first
    // step of a pair by half that amount, giving 3375.
    EXPECT_DOUBLE_EQ(pair.a().stepSamples(0), 3000.0 * 1.125);  // 1/32, long swing step
    EXPECT_EQ(pair.dualMode(), ov::ArpPair::kSplit);
    // Fractional values are rounded, not cut off: 47.6 becomes 48.
    EXPECT_EQ(pair.splitKey(), 48);
    const ov::ArpSnapshot s = pair.a().readUiSnapshot();
    EXPECT_EQ(s.seqMode, 1);
    EXPECT_EQ(s.seqLength, 4);
    EXPECT_FLOAT_EQ(s.gate, 0.5f);
    EXPECT_EQ(s.stepTranspose[0], 3);
    EXPECT_EQ(s.stepTranspose[1], -3);
    // The parameter counts from zero and the snapshot holds the number of hits, so 2 arrives as 3.
    EXPECT_EQ(s.stepRatchet[2], 3);
    EXPECT_EQ(s.stepAction[3], ov::kArpStepSlide);
    EXPECT_FLOAT_EQ(s.stepGate[5], 1.0f);  // the registry default, not the constructor's 0.8
}

TEST_F(PullFixture, ArpBRunsOnlyOutsideSingleMode) {
    set(ix.pArpOn_, 1.0f);
    set(ix.pArpBOn_, 1.0f);
    // B's own switch is on here, but the dual mode is still the default single, which keeps B off.
    pullAndSwitch();
    EXPECT_FALSE(pair.b().isOn());
    set(ix.pArpDualMode_, 1.0f);  // LAYER
    // Changing the dual mode alone starts B. A was already running from the first pull, hence
    // aWasOn.
    const ov::ArpRunChange c = pullAndSwitch();
    EXPECT_TRUE(c.aWasOn);
    EXPECT_TRUE(pair.b().isOn());
    // Arp B's matrix is never touched by the pull.
    set(ix.pArpStepSemi_[0], 7.0f);
    pullAndSwitch();
    EXPECT_EQ(pair.b().readUiSnapshot().stepTranspose[0], 0);
    // 0.8 is the constructor's gate. A pull that wrote B's matrix would have left the registry
    // default of 1.0 here, as it does for A.
    EXPECT_FLOAT_EQ(pair.b().readUiSnapshot().stepGate[0], 0.8f);
}

TEST_F(PullFixture, SwitchingOnFeedsHeldKeysInPressOrder) {
    host.keys = {{67, 1, 0.5f, 0}, {60, 2, 0.7f, 1}, {64, 1, 0.9f, 2}};  // first-press order
    set(ix.pArpOn_, 1.0f);
    set(ix.pArpMode_, 4.0f);  // AS PLAYED
    pullAndSwitch(true);
    // The voices that were playing the held keys are released once, so the keys do not sound twice
    // when the arpeggiator takes them over.
    EXPECT_EQ(host.releaseAllCalls, 1);
    EXPECT_TRUE(pair.a().pedal());
    arptest::render(pair, host, 18000);
    EXPECT_EQ(host.notesOn(), (Notes{67, 60, 64, 67}));
    EXPECT_FLOAT_EQ(host.events[0].velocity, 0.5f);
    // Key counts match the keyboard: 60 was pressed twice, so one release keeps it.
    pair.pedal(false);
    // The pedal has to be up first, or it would keep the key whatever its count. The release then
    // takes the count of 60 from two to one.
    pair.noteOff(60);
    EXPECT_EQ(heldNotes(pair.a()), (Notes{60, 64, 67}));
}

TEST_F(PullFixture, SplitFeedingRespectsTheSplitKey) {
    host.keys = {{40, 1, 1.0f, 0}, {72, 1, 1.0f, 0}};
    set(ix.pArpOn_, 1.0f);
    set(ix.pArpBOn_, 1.0f);
    set(ix.pArpDualMode_, 2.0f);  // SPLIT at 60
    // Keys fed at switch-on follow the same routing as live ones: 40 is below the split and goes
    // to A, 72 goes to B.
    pullAndSwitch();
    EXPECT_EQ(heldNotes(pair.a()), (Notes{40}));
    EXPECT_EQ(heldNotes(pair.b()), (Notes{72}));
}

TEST_F(PullFixture, SwitchingOffReleasesAtOnceAndHandsKeysBack) {
    set(ix.pArpOn_, 1.0f);
    set(ix.pArpMode_, 11.0f);  // CHORD
    pullAndSwitch(true);
    for (int32_t k : {60, 64, 67}) pair.noteOn(k, 1.0f, 0);
    for (int32_t k : {60, 64, 67}) pair.noteOff(k);  // the pedal keeps them
    // 1000 samples is still inside the gate, so all three chord notes are sounding when the
    // arpeggiator is switched off.
    arptest::render(pair, host, 1000);
    EXPECT_EQ(host.soundingNotes(), 3);
    set(ix.pArpOn_, 0.0f);
    const ov::ArpRunChange c = pullAndSwitch(true);
    EXPECT_TRUE(c.aWasOn);
    EXPECT_FALSE(c.aIsOn);
    EXPECT_EQ(host.soundingNotes(), 0);  // delivered during the switch, not a block later
    EXPECT_EQ(host.position, 0);
    // With no arpeggiator left on, the host is asked once to take the held keys back for its
    // voices.
    EXPECT_EQ(host.takeBackCalls, 1);
    // The arpeggiator drops its pedal state on switching off, even though the pedal passed in is
    // still down.
    EXPECT_FALSE(pair.a().pedal());
    EXPECT_FALSE(pair.anyOn());
}

TEST_F(PullFixture, OneArpStoppingWhileTheOtherRuns) {
    set(ix.pArpOn_, 1.0f);
    set(ix.pArpBOn_, 1.0f);
    set(ix.pArpDualMode_, 1.0f);
    pullAndSwitch();
    pair.noteOn(60, 1.0f, 0);
    arptest::render(pair, host, 1000);
    // In layer mode one key sounds once in each arpeggiator, which makes two notes.
    EXPECT_EQ(host.soundingNotes(), 2);
    set(ix.pArpBOn_, 0.0f);
    pullAndSwitch();
    EXPECT_EQ(host.soundingNotes(), 1);  // B's note released at once; A plays on
    // Keys return to the voices only when the last arpeggiator stops; A still owns them here.
    EXPECT_EQ(host.takeBackCalls, 0);
    EXPECT_TRUE(pair.a().isOn());
}

TEST_F(PullFixture, UnchangedPullsRestartNothing) {
    set(ix.pArpOn_, 1.0f);
    pullAndSwitch();
    pair.noteOn(60, 1.0f, 0);
    pair.noteOn(64, 1.0f, 0);
    // Each step sees several pulls. One that restarted the pattern would add note-ons off the
    // 6000-sample grid or begin again at 60.
    for (int32_t i = 0; i < 20; ++i) {
        arptest::render(pair, host, 1000);
        pullAndSwitch();
    }
    EXPECT_EQ(host.times(ov::kArpNoteOn), (std::vector<int64_t>{0, 6000, 12000, 18000}));
    EXPECT_EQ(host.notesOn(), (Notes{60, 64, 60, 64}));
}

}  // namespace

}  // namespace arp_pair_test
