// One audio block: spans cut at MIDI events, MIDI dispatch and held notes,
// the sidechain mix, output fan-out and scope, and the hand-over of
// parameters, routes, latency, tempo, tuning tables and keyboard notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>

#include "processor_fixture.h"

namespace block_processing_test {

namespace {

using spy::Call;

// Starts a test from a processor whose first block has already taken the initial hand-over, so the
// spy's log holds just the calls the test causes. The helpers below read that log without clearing
// it; a test that runs in several phases has to call spy::reset() between them, or the traces and
// counts add up.
class BlockProcessingTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        prepare();
        block();  // the first block hands over the whole state
        spy::reset();
    }

    // The calls of the last blocks that render or reach the engine's notes,
    // as "N:<samples>" and "<call>:<a>,<b>,<c>".
    static std::vector<std::string> renderAndMidiTrace() {
        // Both kinds of render give the same "render:" text, and calls that are neither render nor
        // MIDI are left out, so parameter or route calls do not disturb a trace. A note-on's
        // velocity lies in the event's f and does not show here. Note 60 on channel 1 ends in
        // ":60,0,0".
        std::vector<std::string> out;
        for (const spy::Event& e : spy::events()) {
            if (e.call == Call::RenderStereo || e.call == Call::RenderMono)
                out.push_back("render:" + std::to_string(e.a));
            else if (spy::isMidiCall(e.call))
                out.push_back("midi:" + std::to_string(static_cast<int>(e.call)) + ":" + std::to_string(e.a) + "," +
                              std::to_string(e.b) + "," + std::to_string(e.c));
        }
        return out;
    }

    // The route calls of the last blocks, and whether they all came before
    // the first parameter call.
    struct RouteTrace {
        std::vector<spy::Event> routes;
        // Stays true when the log has no route call or no parameter call at all, so a test that
        // relies on it must also see to it that both kinds occurred.
        bool beforeParameters = true;
    };
    static RouteTrace routeTrace() {
        RouteTrace t;
        // Latches at the first SetParam; a single route call after that point is enough to clear
        // beforeParameters, whatever came earlier.
        bool paramSeen = false;
        for (const spy::Event& e : spy::events()) {
            if (e.call == Call::SetRoute || e.call == Call::ClearRoute) {
                t.routes.push_back(e);
                if (paramSeen) t.beforeParameters = false;
            }
            if (e.call == Call::SetParam) paramSeen = true;
        }
        return t;
    }

    // One expected route. The order within the list does not matter, as rows are looked up by
    // slot, but a slot outside 0 to 63 would match no call and go unchecked.
    struct SetRoute {
        int slot, source, destination;
    };
    // The whole route table handed over: one call per slot in slot order, SetRoute with its
    // source and destination for the slots in set and ClearRoute for the rest.
    static void expectRouteTable(const RouteTrace& t, std::initializer_list<SetRoute> set) {
        // The size is asserted first because the loop indexes 64 entries. A failed ASSERT leaves
        // just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
        // well.
        ASSERT_EQ(t.routes.size(), 64u);
        for (int s = 0; s < 64; ++s) {
            const spy::Event& e = t.routes[static_cast<size_t>(s)];
            const auto r = std::find_if(set.begin(), set.end(), [s](const SetRoute& x) { return x.slot == s; });
            EXPECT_EQ(e.a, s);
            EXPECT_EQ(e.call, r != set.end() ? Call::SetRoute : Call::ClearRoute) << s;
            // A cleared slot has no row to compare with, and r must not be dereferenced at the end
            // of the list.
            if (r == set.end()) continue;
            EXPECT_EQ(e.b, r->source) << s;
            EXPECT_EQ(e.c, r->destination) << s;
        }
    }
};

TEST_F(BlockProcessingTest, LongBlocksRenderInSpansOfAtMost4096) {
    block(10000);
    std::vector<int> spans;
    for (const spy::Event& e : spy::events(Call::RenderStereo)) spans.push_back(e.a);
    // Two full spans leave 10000 - 2 * 4096 = 1808 samples for the third.
    EXPECT_EQ(spans, (std::vector<int>{4096, 4096, 1808}));
}

TEST_F(BlockProcessingTest, MidiEventsCutTheSpansAndTakeEffectAtTheirSample) {
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8{100}), 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 64, juce::uint8{100}), 100);
    // Neither this program change nor the SysEx at 200 may cut a span: the trace below expects 256
    // - 100 = 156 samples in one piece after the second note, not 50, 50 and 56.
    midi.addEvent(juce::MidiMessage::programChange(1, 5), 150);
    const juce::uint8 sysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7};
    midi.addEvent(sysex, 6, 200);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 256);  // at the end: after the block
    block(256, midi);
    const std::string on = "midi:" + std::to_string(static_cast<int>(Call::NoteOn)) + ":";
    const std::string off = "midi:" + std::to_string(static_cast<int>(Call::NoteOff)) + ":";
    EXPECT_EQ(renderAndMidiTrace(),
              (std::vector<std::string>{on + "60,0,0", "render:100", on + "64,0,0", "render:156", off + "60,0,0"}));
}

// A host may stamp an event before its block or past its end: it is taken at
// the block's nearest edge, in its order, never dropped (a lost note-off or
// pedal release would leave a note sounding). A block of no samples takes its
// events too.
TEST_F(BlockProcessingTest, EventsOutsideTheirBlockAreTakenAtItsNearestEdge) {
    // Stamps at the ends of int also reach any arithmetic on the position that could overflow.
    constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    const std::string off = "midi:" + std::to_string(static_cast<int>(Call::NoteOff)) + ":60,0,0";
    // Controller calls carry the channel first, then the controller and its value, so this is
    // controller 64 (the sustain pedal) going to 0 on channel 1.
    const std::string pedalUp = "midi:" + std::to_string(static_cast<int>(Call::Cc)) + ":0,64,0";
    struct Row {
        int length, at;
        std::vector<std::string> trace;
    };
    // A stamp of 255 is still inside a block of 256 and splits it into 255 + 1, while 256 is
    // already past the end and leaves one full span before the events. Blocks of length 0 expect
    // the events without a render.
    const Row rows[] = {
        {256, kMin, {off, pedalUp, "render:256"}},
        {256, -1, {off, pedalUp, "render:256"}},
        {256, 0, {off, pedalUp, "render:256"}},
        {256, 255, {"render:255", off, pedalUp, "render:1"}},
        {256, 256, {"render:256", off, pedalUp}},
        {256, 600, {"render:256", off, pedalUp}},
        {256, 100000, {"render:256", off, pedalUp}},
        {256, kMax, {"render:256", off, pedalUp}},
        {0, 0, {off, pedalUp}},
        {0, 600, {off, pedalUp}},
        {0, -1, {off, pedalUp}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.at) + " in a block of " + std::to_string(r.length));
        juce::MidiBuffer midi;
        // Every row first sounds the note in a block of its own, so that the late or early
        // note-off has something to release. The reset that follows keeps this setup out of the
        // compared trace.
        midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8{100}), 0);
        block(256, midi);
        ASSERT_TRUE(proc->heldNotes().isHeld(0, 60));
        spy::reset();
        midi.clear();
        midi.addEvent(juce::MidiMessage::noteOff(1, 60), r.at);
        // Shares its stamp with the note-off. A MidiBuffer keeps events of equal time in the order
        // they were added, which is why the traces expect the release before the pedal.
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, 0), r.at);
        block(r.length, midi);
        EXPECT_EQ(renderAndMidiTrace(), r.trace);
        EXPECT_FALSE(proc->heldNotes().isHeld(0, 60));
    }
}

TEST_F(BlockProcessingTest, ProgramChangesSysExAndTruncatedMessagesChangeNothing) {
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::programChange(3, 9), 10);
    const juce::uint8 sysex[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0x00, 0x00, 0xF7};
    midi.addEvent(sysex, sizeof(sysex), 20);
    const juce::uint8 clock[] = {0xF8};
    midi.addEvent(clock, 1, 30);
    const juce::uint8 shortNoteOn[] = {0x92, 60};  // a note-on without its velocity byte
    // Unlike the three messages before it, this one does cut the block, giving 40 + 216 samples,
    // yet it reaches the engine as no call at all.
    midi.addEvent(shortNoteOn, 2, 40);
    block(256, midi);
    EXPECT_EQ(renderAndMidiTrace(), (std::vector<std::string>{"render:40", "render:216"}));
    // A mask word covers 32 notes, so note 60 would be bit 28 of word 1; status byte 0x92 means
    // channel index 2.
    EXPECT_EQ(proc->heldNotes().readWord(2, 1), 0u);
}

TEST_F(BlockProcessingTest, MidiMessagesBecomeEngineCallsAndHeldNoteMasks) {
    struct Row {
        std::vector<juce::uint8> bytes;
        Call call;
        int a, b, c;
        float velocity;
    };
    // The meaning of a and b depends on the call: note calls give the note, then the channel, and
    // the others give the channel first. Pitch bend joins its two 7-bit data bytes with the low
    // one first: 0x00 + 0x40 * 128 = 8192, the centre, and 0x7F + 0x7F * 128 = 16383, the top.
    const Row rows[] = {
        {{0x92, 60, 100}, Call::NoteOn, 60, 2, 0, 100.0f / 127.0f},  // channel 3
        {{0x92, 60, 0}, Call::NoteOff, 60, 2, 0, 0},                  // velocity 0 releases
        {{0x82, 61, 64}, Call::NoteOff, 61, 2, 0, 0},
        {{0xB5, 74, 99}, Call::Cc, 5, 74, 99, 0},
        {{0xE0, 0x00, 0x40}, Call::PitchBend, 0, 8192, 0, 0},
        {{0xEF, 0x7F, 0x7F}, Call::PitchBend, 15, 16383, 0, 0},
        {{0xD1, 77}, Call::ChannelPressure, 1, 77, 0, 0},
        {{0xA4, 60, 33}, Call::PolyPressure, 4, 60, 33, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(juce::String::toHexString(r.bytes.data(), static_cast<int>(r.bytes.size())));
        // The processor is not reset between rows, just the log. The second row therefore releases
        // the note the first one left held, while the third releases a note that was never down.
        spy::reset();
        juce::MidiBuffer midi;
        midi.addEvent(r.bytes.data(), static_cast<int>(r.bytes.size()), 0);
        block(64, midi);
        std::vector<spy::Event> midiCalls;
        for (const spy::Event& e : spy::events())
            if (spy::isMidiCall(e.call)) midiCalls.push_back(e);
        ASSERT_EQ(midiCalls.size(), 1u);
        EXPECT_EQ(midiCalls[0].call, r.call);
        EXPECT_EQ(midiCalls[0].a, r.a);
        EXPECT_EQ(midiCalls[0].b, r.b);
        EXPECT_EQ(midiCalls[0].c, r.c);
        if (r.call == Call::NoteOn) {
            EXPECT_EQ(midiCalls[0].f, r.velocity);
            // Channel index 2 and note 60 are fixed here because the table has a single row that
            // expects a NoteOn.
            EXPECT_TRUE(proc->heldNotes().isHeld(2, 60));
            EXPECT_EQ(proc->lastNote(), 60);
        } else if (r.call == Call::NoteOff) {
            EXPECT_FALSE(proc->heldNotes().isHeld(2, r.a));
        }
    }
    // Only the note messages touched the masks: nothing is left held.
    for (int m = 0; m < 17; ++m)
        for (int w = 0; w < 4; ++w) EXPECT_EQ(proc->heldNotes().readWord(m, w), 0u) << m;
}

TEST_F(BlockProcessingTest, HeldNotesAreKeptPerChannel) {
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, juce::uint8{90}), 0);
    midi.addEvent(juce::MidiMessage::noteOn(2, 60, juce::uint8{90}), 0);
    midi.addEvent(juce::MidiMessage::noteOn(16, 127, juce::uint8{90}), 0);
    block(64, midi);
    EXPECT_TRUE(proc->heldNotes().isHeld(0, 60));
    EXPECT_TRUE(proc->heldNotes().isHeld(1, 60));
    // Note 127 is 3 * 32 + 31, so it sits in the top bit of the last word, and channel 16 is index
    // 15.
    EXPECT_EQ(proc->heldNotes().readWord(15, 3), 0x80000000u);
    midi.clear();
    // The same note is down on channels 1 and 2, so a mask shared between channels would lose the
    // second one here.
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
    block(64, midi);
    EXPECT_FALSE(proc->heldNotes().isHeld(0, 60));
    EXPECT_TRUE(proc->heldNotes().isHeld(1, 60));
}

TEST_F(BlockProcessingTest, StereoOutputAndScopeCarryTheEnginesChannels) {
    spy::setRenderPattern(true);
    const auto out = block(5000);
    ASSERT_EQ(out.getNumChannels(), 2);
    // The block renders as 4096 + 904 samples. Indices 4095 and 4096 lie on either side of that
    // seam, where a span written at the wrong offset would show.
    for (int i : {0, 1, 4095, 4096, 4999}) {
        EXPECT_EQ(out.getSample(0, i), spy::patternLeft(i)) << i;
        EXPECT_EQ(out.getSample(1, i), spy::patternRight(i)) << i;
    }
    float left[2048], right[2048];
    // The scope is expected to hold the newest samples: its first one is number 5000 - 2048 = 2952
    // of the block, so the copied window also runs across the seam at 4096.
    ASSERT_EQ(proc->outputScope().copyLatest(left, right), 2);
    for (int i = 0; i < 2048; ++i) {
        ASSERT_EQ(left[i], spy::patternLeft(5000 - 2048 + i)) << i;
        ASSERT_EQ(right[i], spy::patternRight(5000 - 2048 + i)) << i;
    }
    // Checked on each render call, as the flag is recorded when the engine is entered and not once
    // for the block.
    for (const spy::Event& e : spy::events(Call::RenderStereo)) EXPECT_TRUE(e.flushesDenormals);
}

TEST_F(BlockProcessingTest, MonoOutputRendersMonoAndScopesOneChannel) {
    // The bus layout is changed between releaseResources() and prepare(), since JUCE expects it to
    // stay fixed while a processor is prepared.
    proc->releaseResources();
    ASSERT_TRUE(setLayout(juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono()));
    prepare();
    spy::reset();
    spy::setRenderPattern(true);
    const auto out = block(300);
    EXPECT_EQ(spy::count(Call::RenderStereo), 0);
    EXPECT_EQ(spy::count(Call::RenderMono), 1);
    ASSERT_EQ(out.getNumChannels(), 1);
    // The mono render is expected to produce the pattern that the left channel has in stereo.
    EXPECT_EQ(out.getSample(0, 299), spy::patternLeft(299));
    EXPECT_EQ(proc->outputScope().channels(), 1);
}

TEST_F(BlockProcessingTest, SidechainIsMixedToMonoPerSpanBeforeTheOutputIsWritten) {
    struct Row {
        juce::AudioChannelSet sidechain;
        // Stereo is averaged and mono is passed on at full level.
        float scale;  // of the sum of the channels
    };
    const Row rows[] = {{juce::AudioChannelSet::stereo(), 0.5f}, {juce::AudioChannelSet::mono(), 1.0f}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sidechain.getDescription());
        proc->releaseResources();
        ASSERT_TRUE(setLayout(r.sidechain, juce::AudioChannelSet::stereo()));
        prepare();
        spy::reset();
        spy::setRenderPattern(true);  // output overwrites the shared channels
        // Channel c carries (c + 1) x sample index / 10000.
        juce::MidiBuffer none;
        block(10000, none, [](juce::AudioBuffer<float>& b) {
            for (int c = 0; c < b.getNumChannels(); ++c)
                for (int i = 0; i < b.getNumSamples(); ++i) b.setSample(c, i, (c + 1) * i / 10000.0f);
        });
        const auto renders = spy::events(Call::RenderStereo);
        ASSERT_EQ(renders.size(), 3u);
        // Channel weights are 1 and 2, so stereo sums to 3 and the mix is 0.5 * 3 = 1.5 times the
        // ramp. The second span starts at sample 4096 and must begin with 1.5 * 4096 / 10000 =
        // 0.6144; for mono that is 0.4096.
        const float sumOfWeights = r.sidechain.size() == 2 ? 3.0f : 1.0f;
        // Start of the current span within the block. It advances by the rendered length, so a
        // span fed from the block's beginning again would fail at the second render.
        int from = 0;
        for (const spy::Event& e : renders) {
            ASSERT_TRUE(e.hasInput);
            EXPECT_FLOAT_EQ(e.inputFirst, r.scale * sumOfWeights * from / 10000.0f);
            EXPECT_FLOAT_EQ(e.inputLast, r.scale * sumOfWeights * (from + e.a - 1) / 10000.0f);
            from += e.a;
        }
    }
    // With the sidechain off again the engine renders without an input.
    proc->releaseResources();
    ASSERT_TRUE(setLayout(juce::AudioChannelSet::disabled(), juce::AudioChannelSet::stereo()));
    prepare();
    spy::reset();
    block(64);
    ASSERT_EQ(spy::events(Call::RenderStereo).size(), 1u);
    EXPECT_FALSE(spy::events(Call::RenderStereo)[0].hasInput);
}

TEST_F(BlockProcessingTest, OnlyChangedParametersAreHandedOver) {
    block();
    EXPECT_EQ(spy::count(Call::SetParam), 0);
    // Set in another order than the one expected below: the hand-over goes by parameter index, not
    // by time of change. The second of the two blocks must add nothing to the three calls.
    setPlain("fat_mode", 3.0f);
    setPlain("osc1_oct", -2.0f);
    setPlain("divide", 1.0f);
    block();
    block();
    const auto sets = spy::events(Call::SetParam);
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].a, indexOf("osc1_oct"));
    EXPECT_EQ(sets[0].f, -2.0f);
    EXPECT_EQ(sets[1].a, indexOf("divide"));
    EXPECT_EQ(sets[1].f, 1.0f);
    EXPECT_EQ(sets[2].a, indexOf("fat_mode"));
    EXPECT_EQ(sets[2].f, 3.0f);

    // The first and last parameters and both sides of a 64-parameter boundary, in index order;
    // one set back to the value handed over is not handed over again.
    const auto& params = proc->getParameters();
    const int last = params.size() - 1;
    // Deliberately out of order, so that the sorted result must come from the hand-over itself.
    for (const int i : {last, 64, 0, 63}) {
        auto* p = params[i];
        // Jumps to the far end of the range, which differs from the current value wherever that
        // lies; a parameter left at its old value would not be handed over.
        p->setValueNotifyingHost(p->getValue() > 0.5f ? 0.0f : 1.0f);
    }
    setPlain("divide", 0.0f);
    setPlain("divide", 1.0f);
    spy::reset();
    block();
    block();
    std::vector<int32_t> handed;
    for (const spy::Event& e : spy::events(Call::SetParam)) handed.push_back(e.a);
    EXPECT_EQ(handed, (std::vector<int32_t>{0, 63, 64, last}));
}

TEST_F(BlockProcessingTest, LatencyFollowsTheEngagedStagesPerEffectBus) {
    EXPECT_EQ(proc->getLatencySamples(), 0);
    setPlain("stomp_on", 1.0f);
    setPlain("stomp_mix", 0.5f);
    setPlain("amp_on", 1.0f);
    block();
    // With both stages on one bus their delays add up: 70 for the stomp and 81 for the amp.
    EXPECT_EQ(reportedLatencyAfterBlocks(151), 151);
    // On separate buses the longer path counts, so the total falls from 151 to 81, the larger of
    // 70 and 81.
    setPlain("amp_fx_bus", 1.0f);
    block();
    EXPECT_EQ(reportedLatencyAfterBlocks(81), 81);
    setPlain("cab_on", 1.0f);  // on bus A with the stomp: 70 + 128
    prepare();                 // also reported at prepare, before any block
    // Bus A now takes 70 + 128 = 198, more than the 81 of the amp's bus, so it sets the total.
    EXPECT_EQ(proc->getLatencySamples(), 198);
}

TEST_F(BlockProcessingTest, TempoIsHandedOverWhenTheHostsChanges) {
    struct Head : juce::AudioPlayHead {
        double bpm = 120.0;
        juce::Optional<PositionInfo> getPosition() const override {
            PositionInfo info;
            info.setBpm(bpm);
            return info;
        }
    } head;
    block();
    EXPECT_EQ(spy::count(Call::SetTempo), 0);  // no play head
    proc->setPlayHead(&head);
    // Two blocks at the same tempo must give one call. With the change to 93.5 that makes two in
    // the whole test.
    block();
    block();
    head.bpm = 93.5;
    block();
    // The play head is a local of this test while the processor belongs to the fixture, so the
    // pointer is withdrawn before the head goes away.
    proc->setPlayHead(nullptr);
    const auto tempos = spy::events(Call::SetTempo);
    ASSERT_EQ(tempos.size(), 2u);
    EXPECT_EQ(tempos[0].d, 120.0);
    EXPECT_EQ(tempos[1].d, 93.5);
}

TEST_F(BlockProcessingTest, RouteEditsApplyOnceInTheNextBlockWithTheFinalTable) {
    const uint32_t before = proc->routesGeneration();
    proc->setModRouteFromUi(3, 1, 2);
    proc->setModRouteFromUi(5, 4, 6);
    // Slot 3 was set and cleared again before a block ran, so the engine must see just the clear.
    // Both edits still count towards the generation: set, set and clear make three steps.
    proc->clearModRouteFromUi(3);
    proc->setModRouteFromUi(64, 1, 1);  // out of range: no change at all
    proc->clearModRouteFromUi(-1);
    EXPECT_EQ(proc->routesGeneration(), before + 3);
    // Gives the block a parameter to hand over; without one, the check of routes before parameters
    // would pass with nothing to compare.
    setPlain("mod1_depth", 0.5f);
    block();
    const RouteTrace t = routeTrace();
    ASSERT_NO_FATAL_FAILURE(expectRouteTable(t, {{5, 4, 6}}));
    EXPECT_GT(spy::count(Call::SetParam), 0);
    EXPECT_TRUE(t.beforeParameters);
    spy::reset();
    block();
    EXPECT_EQ(spy::count(Call::SetRoute) + spy::count(Call::ClearRoute), 0);
}

// A restored state publishes its whole route table at once: one generation
// step, and one re-apply in the next block, before the restored parameters.
TEST_F(BlockProcessingTest, AStateLoadAppliesItsRoutesOnceBeforeItsParameters) {
    juce::MemoryBlock blob;
    float depthValue = 0.0f;
    {
        OrvaneAudioProcessor saved;
        saved.setModRouteFromUi(9, 3, 46);
        saved.setModRouteFromUi(63, 49, 215);
        juce::RangedAudioParameter& depth = *saved.parameters().getParameter("mod10_depth");
        depth.setValueNotifyingHost(depth.convertTo0to1(0.5f));
        // Read back from the processor instead of assuming 0.5, since the conversion to the
        // normalised range and back may not return exactly that number, and the comparison below
        // is exact.
        depthValue = saved.readParam(depth.getParameterIndex());
        saved.getStateInformation(blob);
    }
    // Drops whatever was logged while the second processor was set up and saved, so that the block
    // after the load is judged alone.
    spy::reset();
    const uint32_t before = proc->routesGeneration();
    proc->setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
    EXPECT_EQ(proc->routesGeneration(), before + 1);
    block();
    const RouteTrace t = routeTrace();
    ASSERT_NO_FATAL_FAILURE(expectRouteTable(t, {{9, 3, 46}, {63, 49, 215}}));
    // A depth of zero would prove little, as it could not be told from a value that was never
    // restored.
    ASSERT_NE(depthValue, 0.0f);
    // The load may hand over many parameters, so the depth is searched for among them and not
    // expected at a fixed place.
    const auto depths = spy::events(Call::SetParam);
    EXPECT_TRUE(std::any_of(depths.begin(), depths.end(), [&](const spy::Event& e) {
        return e.a == indexOf("mod10_depth") && e.f == depthValue;
    })) << "the restored depth did not reach the engine";
    EXPECT_TRUE(t.beforeParameters);
    spy::reset();
    block();
    EXPECT_EQ(spy::count(Call::SetRoute) + spy::count(Call::ClearRoute), 0);
}

TEST_F(BlockProcessingTest, KeyboardNotesPlayInOrderAndAFullRingDropsTheRest) {
    // The ring takes 128 notes. The 129th push is note 128 % 128 = 0 again; had it displaced an
    // older one or been kept, the order below or the last note of 127 would differ.
    for (int i = 0; i < 129; ++i) proc->pushUiNote(i % 128, 0.5f, true);
    proc->pushUiNote(128, 1.0f, true);  // no such note
    block();
    const auto ons = spy::events(Call::NoteOn);
    ASSERT_EQ(ons.size(), 128u);
    for (int i = 0; i < 128; ++i) {
        EXPECT_EQ(ons[static_cast<size_t>(i)].a, i);
        EXPECT_EQ(ons[static_cast<size_t>(i)].b, 0);  // channel 1
        EXPECT_EQ(ons[static_cast<size_t>(i)].f, 0.5f);
    }
    EXPECT_EQ(proc->lastNote(), 127);
    // Keyboard notes are held in mask 16, apart from the sixteen MIDI channels, although the
    // engine receives them on channel index 0. Four full words are 4 * 32 = 128 notes.
    for (int w = 0; w < 4; ++w) EXPECT_EQ(proc->heldNotes().readWord(16, w), 0xFFFFFFFFu);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(proc->heldNotes().readWord(0, w), 0u);

    spy::reset();
    // Note 40 is still down from the first part, so this release has a bit to clear. It also shows
    // that the ring accepts notes again once a block has emptied it.
    proc->pushUiNote(40, 3.0f, false);
    proc->pushUiNote(41, 7.0f, true);  // velocity clamped to 1
    block();
    ASSERT_EQ(spy::count(Call::NoteOff), 1);
    EXPECT_EQ(spy::events(Call::NoteOff)[0].a, 40);
    ASSERT_EQ(spy::count(Call::NoteOn), 1);
    EXPECT_EQ(spy::events(Call::NoteOn)[0].f, 1.0f);
    EXPECT_FALSE(proc->heldNotes().isHeld(16, 40));
}

TEST_F(BlockProcessingTest, TuningTablesAreInstalledOnceAndRetriedWhenRefused) {
    double table[128];
    for (int n = 0; n < 128; ++n) table[n] = 440.0 * std::pow(2.0, (n - 69) / 31.0);
    // Marks the table: the formula gives 440 for entry 69, so seeing 431 in the recorded call
    // shows that this entry came through unchanged.
    table[69] = 431.0;
    proc->handOverTuningTable(table);
    block();
    block();
    ASSERT_EQ(spy::count(Call::SetTuningTable), 1);
    EXPECT_EQ(spy::events(Call::SetTuningTable)[0].d, 431.0);

    // The spy counts attempts, refused ones included: one earlier install and two blocks of
    // retries make 3.
    table[3] = std::nan("");  // the engine refuses it, so every block tries again
    proc->handOverTuningTable(table);
    block();
    block();
    EXPECT_EQ(spy::count(Call::SetTuningTable), 3);
    // A usable table replaces the refused one and ends the retries: the first block installs it
    // for a count of 4, and the second adds none.
    table[3] = 9.0;
    proc->handOverTuningTable(table);
    block();
    block();
    EXPECT_EQ(spy::count(Call::SetTuningTable), 4);
}

TEST_F(BlockProcessingTest, EmptyBlocksStillTakeTheTuningTableButRenderNothing) {
    double table[128];
    for (int n = 0; n < 128; ++n) table[n] = 100.0 + n;
    proc->handOverTuningTable(table);
    // A pending route edit beside the pending table shows the difference: the table is taken in a
    // block of no samples, whereas no route is set there.
    proc->setModRouteFromUi(1, 1, 1);
    block(0);
    EXPECT_EQ(spy::count(Call::SetTuningTable), 1);
    EXPECT_EQ(spy::count(Call::SetRoute) + spy::count(Call::RenderStereo), 0);
}

}  // namespace

}  // namespace block_processing_test
