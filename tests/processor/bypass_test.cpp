// Blocks while the host's "Bypass" parameter is on (the VST3 wrapper then
// calls processBlockBypassed): the host hears silence, and once the bypass
// ends no note sounds that the host is not holding, whatever note-offs,
// pedal and latched arpeggiator were left behind when it began.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "processor_fixture.h"

namespace bypass_test {

namespace {

constexpr int kBlock = 512;

class BypassTest : public ProcessorTest {
protected:
    void SetUp() override {
        ProcessorTest::SetUp();
        ASSERT_TRUE(setLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
        prepare(48000.0, kBlock);
        block();
    }

    // One block, bypassed or not, with a loud signal on the sidechain's
    // channels (which share the buffer with the output); the output's peak.
    float run(bool bypassed, juce::MidiBuffer midi = {}) {
        const int channels = std::max(proc->getTotalNumInputChannels(), proc->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer(channels, kBlock);
        for (int c = 0; c < proc->getMainBusNumInputChannels(); ++c)
            for (int i = 0; i < kBlock; ++i) buffer.setSample(c, i, i % 2 == 0 ? 0.5f : -0.5f);
        if (bypassed)
            proc->processBlockBypassed(buffer, midi);
        else
            proc->processBlock(buffer, midi);
        float peak = 0.0f;
        for (int c = 0; c < proc->getMainBusNumOutputChannels(); ++c)
            peak = std::max(peak, buffer.getMagnitude(c, 0, kBlock));
        return peak;
    }
    float runFor(bool bypassed, double seconds) {
        float peak = 0.0f;
        for (int b = 0; b < static_cast<int>(seconds * 48000.0 / kBlock); ++b) peak = std::max(peak, run(bypassed));
        return peak;
    }

    static juce::MidiBuffer notes(std::initializer_list<int> keys, bool on) {
        juce::MidiBuffer midi;
        for (const int k : keys)
            midi.addEvent(on ? juce::MidiMessage::noteOn(1, k, juce::uint8{100}) : juce::MidiMessage::noteOff(1, k), 0);
        return midi;
    }
    static juce::MidiBuffer pedal(bool down) {
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 64, down ? 127 : 0), 0);
        return midi;
    }
};

TEST_F(BypassTest, NothingSoundsAfterABypassThatTheHostIsNotHolding) {
    const auto chord = {60, 64, 67};
    struct Row {
        const char* what;
        std::function<void()> setUp;
        std::vector<juce::MidiBuffer> before;  // one block each, not bypassed
        std::vector<juce::MidiBuffer> during;  // one block each, bypassed
    };
    const Row rows[] = {
        {"a chord released while bypassed", [] {}, {notes(chord, true)}, {notes(chord, false)}},
        {"a chord held by the pedal, the pedal let go while bypassed", [] {},
         {pedal(true), notes(chord, true), notes(chord, false)}, {pedal(false)}},
        {"a chord the arpeggiator latched",
         [this] {
             setPlain("arp_on", 1.0f);
             setPlain("arp_latch", 1.0f);
         },
         {notes(chord, true), notes(chord, false)}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        SetUp();  // a processor of its own
        r.setUp();
        for (const juce::MidiBuffer& m : r.before) run(false, m);
        ASSERT_GT(runFor(false, 0.5), 1e-3f) << "the chord does not sound before the bypass";
        ASSERT_GT(proc->activeVoices(), 0);

        for (const juce::MidiBuffer& m : r.during) EXPECT_EQ(run(true, m), 0.0f);
        EXPECT_EQ(runFor(true, 1.5), 0.0f) << "bypassed, the host hears something (the sidechain, or the chord)";

        // A block or two after the bypass, and well after: nothing sounds.
        const float rightAfter = runFor(false, 0.05);
        const float later = runFor(false, 1.0);
        EXPECT_EQ(proc->activeVoices(), 0);
        EXPECT_LT(rightAfter, 1e-4f);
        EXPECT_LT(later, 1e-4f);
        // A note played after the bypass sounds, and its note-off ends it:
        // no pedal or latch is left over.
        setPlain("arp_on", 0.0f);
        run(false, notes({72}, true));
        EXPECT_GT(runFor(false, 0.2), 1e-3f);
        run(false, notes({72}, false));
        runFor(false, 3.0);
        EXPECT_EQ(proc->activeVoices(), 0) << "the note after the bypass rings on";
    }
}

TEST_F(BypassTest, TheReportedLatencyStaysTheSameWhileBypassed) {
    setPlain("stomp_mix", 0.5f);
    setPlain("stomp_on", 1.0f);
    block();
    ASSERT_TRUE(pumpMessagesUntil([&] { return proc->getLatencySamples() > 0; }));
    const int engaged = proc->getLatencySamples();
    runFor(true, 0.2);
    EXPECT_EQ(reportedLatencyAfterBlocks(engaged), engaged);
}

}  // namespace

}  // namespace bypass_test
