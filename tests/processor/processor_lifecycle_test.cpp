// The processor's frame: buses and fixed answers, the engine's life across
// prepare and release, the MTS-ESP poll, and the editor's read-backs racing a
// release.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "processor_fixture.h"
#include "support/machine_share.h"

namespace processor_lifecycle_test {

namespace {

using spy::Call;

class ProcessorLifecycleTest : public ProcessorTest {};

TEST_F(ProcessorLifecycleTest, FixedAnswersToTheHost) {
    EXPECT_EQ(proc->getName(), "Orvane");
    EXPECT_EQ(proc->getTailLengthSeconds(), 8.0);
    EXPECT_TRUE(proc->acceptsMidi());
    EXPECT_FALSE(proc->producesMidi());
    EXPECT_TRUE(proc->supportsMPE());
    EXPECT_FALSE(proc->isMidiEffect());
    EXPECT_TRUE(proc->hasEditor());
    EXPECT_EQ(proc->getNumPrograms(), 1);
    EXPECT_EQ(proc->getCurrentProgram(), 0);
    EXPECT_EQ(proc->getProgramName(0), "");
    EXPECT_FALSE(proc->patchFiles().isThreadRunning());  // started by the first patch request

    ASSERT_EQ(proc->getBusCount(false), 1);
    ASSERT_EQ(proc->getBusCount(true), 1);
    EXPECT_EQ(proc->getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(proc->getBus(false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE(proc->getBus(false, 0)->isEnabled());
    EXPECT_EQ(proc->getBus(true, 0)->getName(), "Sidechain");
    EXPECT_EQ(proc->getBus(true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_FALSE(proc->getBus(true, 0)->isEnabled());
}

TEST_F(ProcessorLifecycleTest, AcceptsMonoOrStereoOutputAndAnOptionalMonoOrStereoSidechain) {
    using S = juce::AudioChannelSet;
    struct Row {
        S sidechain, output;
        bool accepted;
    };
    const Row rows[] = {
        {S::disabled(), S::mono(), true},       {S::mono(), S::stereo(), true},
        {S::stereo(), S::stereo(), true},        {S::disabled(), S::stereo(), true},
        {S::disabled(), S::quadraphonic(), false}, {S::create5point1(), S::stereo(), false},
        {S::stereo(), S::disabled(), false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.sidechain.getDescription() + " into " + r.output.getDescription());
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(r.sidechain);
        layout.outputBuses.add(r.output);
        EXPECT_EQ(proc->checkBusesLayoutSupported(layout), r.accepted);
    }
}

TEST_F(ProcessorLifecycleTest, EngineIsCreatedOnceAndReprepareOnlyOnANewRate) {
    EXPECT_FALSE(proc->hasEngine());
    prepare(48000.0);
    prepare(48000.0);
    EXPECT_EQ(spy::count(Call::Create), 1);
    EXPECT_EQ(spy::count(Call::Prepare), 0);
    ASSERT_EQ(spy::events(Call::Create).size(), 1u);
    EXPECT_EQ(spy::events(Call::Create)[0].d, 48000.0);

    block();
    EXPECT_EQ(spy::count(Call::SetParam), OrvaneAudioProcessor::kParamCount);
    proc->setModRouteFromUi(0, 1, 2);
    block();

    spy::reset();
    prepare(96000.0);
    EXPECT_EQ(spy::count(Call::Create), 0);
    ASSERT_EQ(spy::count(Call::Prepare), 1);
    EXPECT_EQ(spy::events(Call::Prepare)[0].d, 96000.0);
    block();  // nothing is handed over again
    EXPECT_EQ(spy::count(Call::SetParam), 0);
    EXPECT_EQ(spy::count(Call::SetRoute) + spy::count(Call::ClearRoute), 0);
}

TEST_F(ProcessorLifecycleTest, ANewEngineAfterReleaseReceivesTheWholeState) {
    prepare();
    proc->setModRouteFromUi(7, 3, 4);
    double table[128];
    for (int n = 0; n < 128; ++n) table[n] = 8.0 * std::pow(2.0, n / 19.0);
    proc->handOverTuningTable(table);
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.5f), 0);
    proc->pushUiNote(64, 1.0f, true);
    block(256, midi);
    EXPECT_TRUE(proc->heldNotes().isHeld(0, 60));
    EXPECT_TRUE(proc->heldNotes().isHeld(16, 64));

    spy::reset();
    proc->releaseResources();
    EXPECT_EQ(spy::count(Call::Destroy), 1);
    EXPECT_FALSE(proc->hasEngine());
    EXPECT_FALSE(proc->heldNotes().isHeld(0, 60));  // channel masks cleared...
    EXPECT_TRUE(proc->heldNotes().isHeld(16, 64));  // ...the keyboard's kept

    prepare();
    block();
    ASSERT_EQ(spy::count(Call::Create), 1);
    const void* fresh = spy::events(Call::Create)[0].engine;
    int params = 0;
    for (const spy::Event& e : spy::events(Call::SetParam)) params += e.engine == fresh ? 1 : 0;
    EXPECT_EQ(params, OrvaneAudioProcessor::kParamCount);
    EXPECT_EQ(spy::count(Call::SetRoute), 1);
    EXPECT_EQ(spy::count(Call::ClearRoute), 63);
    ASSERT_EQ(spy::count(Call::SetTuningTable), 1);
    EXPECT_DOUBLE_EQ(spy::events(Call::SetTuningTable)[0].d, table[69]);
}

// A table the editor hands over before the host first prepares (a tuning
// file loaded while the processor has no engine yet) plays from the first
// block of the first engine.
TEST_F(ProcessorLifecycleTest, ATableHandedOverBeforeTheFirstPrepareIsInstalledOnTheFirstBlock) {
    double table[128];
    for (int n = 0; n < 128; ++n) table[n] = 8.0 * std::pow(2.0, n / 31.0);
    proc->handOverTuningTable(table);
    block();  // no engine yet: nothing to install into
    EXPECT_EQ(spy::count(Call::SetTuningTable), 0);
    prepare();
    EXPECT_EQ(spy::count(Call::SetTuningTable), 0);
    block();
    ASSERT_EQ(spy::count(Call::SetTuningTable), 1);
    EXPECT_EQ(spy::events(Call::SetTuningTable)[0].engine, spy::events(Call::Create)[0].engine);
    EXPECT_DOUBLE_EQ(spy::events(Call::SetTuningTable)[0].d, table[69]);
    auto* engine = static_cast<OvEngine*>(const_cast<void*>(spy::events(Call::Create)[0].engine));
    for (int n = 0; n < 128; n += 9) EXPECT_NEAR(ov_note_to_hz(engine, n) / table[n], 1.0, 1e-12) << n;
    EXPECT_STREQ(ov_tuning_name(engine), "FILE");
}

TEST_F(ProcessorLifecycleTest, OutputSoftClipOnlyInTheStandalone) {
    prepare();
    ASSERT_EQ(spy::events(Call::SetOutputClip).size(), 1u);
    EXPECT_EQ(spy::events(Call::SetOutputClip)[0].a, 0);

    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    proc = std::make_unique<OrvaneAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    spy::reset();
    prepare();
    ASSERT_EQ(spy::events(Call::SetOutputClip).size(), 1u);
    EXPECT_EQ(spy::events(Call::SetOutputClip)[0].a, 1);
}

TEST_F(ProcessorLifecycleTest, WithoutAnEngineBlocksAreSilentAndReadBacksEmpty) {
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    auto out = block(128, midi, [](juce::AudioBuffer<float>& b) {
        for (int c = 0; c < b.getNumChannels(); ++c) juce::FloatVectorOperations::fill(b.getWritePointer(c), 0.7f, 128);
    });
    EXPECT_EQ(out.getMagnitude(0, 128), 0.0f);
    EXPECT_EQ(spy::events().size(), 0u);
    float frame[1200] = {};
    EXPECT_EQ(proc->modSnapshot(frame, 1200), 0);
    EXPECT_EQ(proc->arpState(frame, 1200), 0);
    EXPECT_EQ(proc->fxMeters(frame, 1200), 0);
    EXPECT_EQ(proc->filterResponse(0, frame, 128, nullptr, 0), 0);
    EXPECT_FALSE(proc->readOutputPeaks(frame));
    prepare();
    EXPECT_TRUE(proc->readOutputPeaks(frame));
}

// The editor reads back from the engine on the message thread while the host
// may release (destroy) the engine from another: no read-back may start on,
// or outlive, a destroyed engine.
TEST_F(ProcessorLifecycleTest, ReadBacksNeverTouchAReleasedEngine) {
    spy::setWatchEngineLifetimes(true);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread editor([&] {
        float frame[493];
        while (!done.load()) {
            proc->modSnapshot(frame, 493);
            reads.fetch_add(1);
        }
    });
    // Each cycle is a fresh engine (its tables built anew): a small machine plays fewer.
    const int cycles = ovtest::casesForThisMachine(40, 10);
    for (int cycle = 0; cycle < cycles; ++cycle) {
        prepare();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        proc->releaseResources();
    }
    done.store(true);
    editor.join();
    EXPECT_GT(reads.load(), cycles);
    EXPECT_EQ(spy::lifetimeViolations(), 0);
}

TEST_F(ProcessorLifecycleTest, MtsMasterTableIsInstalledFollowedAndDropped) {
    double master[128];
    for (int n = 0; n < 128; ++n) master[n] = 440.0 * std::pow(2.0, (n - 69) / 24.0);
    spy::setMtsMaster(master);
    prepare();
    block();  // the first block polls at once
    ASSERT_EQ(spy::count(Call::SetTuningTable), 1);
    EXPECT_EQ(spy::events(Call::SetTuningTable)[0].a, 128);
    for (int b = 0; b < 16; ++b) block();  // polled again at block 17: no change, no install
    EXPECT_EQ(spy::count(Call::SetTuningTable), 1);

    master[69] = 432.0;
    for (int b = 0; b < 15; ++b) block();  // the next poll is 16 blocks after the last
    EXPECT_EQ(spy::count(Call::SetTuningTable), 1);
    block();
    ASSERT_EQ(spy::count(Call::SetTuningTable), 2);
    EXPECT_EQ(spy::events(Call::SetTuningTable)[1].d, 432.0);

    spy::setMtsMaster(nullptr);  // the master goes away
    for (int b = 0; b < 16; ++b) block();
    EXPECT_EQ(spy::count(Call::ClearTuning), 1);
    for (int b = 0; b < 32; ++b) block();
    EXPECT_EQ(spy::count(Call::ClearTuning), 1);
}

// A new engine must not play equal temperament under a running master until
// the master's table happens to change: it gets the table on its first block.
TEST_F(ProcessorLifecycleTest, ANewEngineGetsTheRunningMastersTableAtOnce) {
    double master[128];
    for (int n = 0; n < 128; ++n) master[n] = 440.0 * std::pow(2.0, (n - 69) / 17.0);
    spy::setMtsMaster(master);
    prepare();
    for (int b = 0; b < 5; ++b) block();
    ASSERT_EQ(spy::count(Call::SetTuningTable), 1);

    proc->releaseResources();
    prepare();
    block();
    ASSERT_EQ(spy::count(Call::SetTuningTable), 2);
    // The second install went to the new engine, in its first block.
    const auto all = spy::events();
    size_t created = 0, installed = 0, rendered = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].call == Call::Create) created = i;
        if (all[i].call == Call::SetTuningTable) installed = i;
        if (all[i].call == Call::RenderStereo) rendered = i;
    }
    EXPECT_GT(installed, created);
    EXPECT_LT(installed, rendered);
    EXPECT_EQ(all[installed].d, master[69]);
    // ...and is still in force after that block's parameters went in.
    auto* engine = static_cast<OvEngine*>(const_cast<void*>(all[created].engine));
    EXPECT_STREQ(ov_tuning_name(engine), "FILE");
    EXPECT_DOUBLE_EQ(ov_note_to_hz(engine, 81), master[81]);
}

TEST(MtsEspClient, WithoutTheMasterLibraryEveryKeyIsEqualTempered) {
    spy::reset();  // the real client, no stand-in master
    MtsClient* client = mtsClientCreate();
    ASSERT_NE(client, nullptr);
    EXPECT_FALSE(mtsClientHasMaster(client));
    EXPECT_FALSE(mtsClientHasMaster(nullptr));
    EXPECT_DOUBLE_EQ(mtsClientNoteToHz(client, 69, 255), 440.0);
    EXPECT_DOUBLE_EQ(mtsClientNoteToHz(client, 81, 3), 880.0);
    EXPECT_DOUBLE_EQ(mtsClientNoteToHz(client, 200, 255), mtsClientNoteToHz(client, 72, 255));  // key modulo 128
    EXPECT_DOUBLE_EQ(mtsClientNoteToHz(nullptr, 57, 255), 220.0);
    mtsClientDestroy(client);
    mtsClientDestroy(nullptr);
}

}  // namespace

}  // namespace processor_lifecycle_test
