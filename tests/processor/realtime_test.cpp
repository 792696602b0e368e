// The audio thread in steady state (a host's bypass too) allocates nothing and takes no lock, while
// the editor's side keeps writing routes, keyboard notes, tuning tables and
// parameters (among them the ones that change the latency) and measuring the
// filter curves, and MIDI arrives in every block. Latency changes reach the host from the message thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "processor_fixture.h"
#include "support/machine_share.h"

namespace realtime_test {

namespace {

#if defined(__SANITIZE_THREAD__)
// The race detector slows every access some forty times: fewer blocks, and
// the editor pauses between rounds, since it would otherwise be inside a
// table write most of the time and the audio thread would skip nearly every
// table. The detector judges by the order of accesses, not by their timing,
// so the pause hides no race.
constexpr int kFullCountedBlocks = 40, kMinCountedBlocks = 40;
constexpr auto kEditorPause = std::chrono::microseconds(500);
#else
// A small machine counts fewer blocks: at least two full rounds of the
// cabinet's switching (64 editor rounds each).
constexpr int kFullCountedBlocks = 400, kMinCountedBlocks = 128;
constexpr auto kEditorPause = std::chrono::microseconds(0);
#endif

TEST_F(ProcessorTest, SteadyStateBlocksNeitherAllocateNorLock) {
    const int countedBlocks = ovtest::casesForThisMachine(kFullCountedBlocks, kMinCountedBlocks);
    ASSERT_TRUE(setLayout(juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()));
    prepare(48000.0, 512);
    struct Head : juce::AudioPlayHead {
        juce::Optional<PositionInfo> getPosition() const override {
            PositionInfo info;
            info.setBpm(128.0);
            return info;
        }
    } head;
    proc->setPlayHead(&head);
    setPlain("stomp_mix", 0.5f);  // so that the stomp's switch moves the latency
    // The host hears of latency changes through the processor's listeners
    // (the VST3 wrapper's posts a message): never from the audio thread.
    struct Host : juce::AudioProcessorListener {
        std::atomic<int> latencyCalls{0}, offMessageThread{0};
        void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override {
            if (!details.latencyChanged) return;
            latencyCalls.fetch_add(1);
            if (!juce::MessageManager::getInstance()->isThisTheMessageThread()) offMessageThread.fetch_add(1);
        }
    } host;
    proc->addListener(&host);

    const int latencyBeforeRun = proc->getLatencySamples();
    std::atomic<bool> audioDone{false};
    std::atomic<int> editorRounds{0};
    long allocations = -1, locks = -1;
    std::thread audio([&] {
        juce::AudioBuffer<float> buffer(2, 10000);
        juce::MidiBuffer midi;
        midi.ensureSize(4096);
        auto fillMidi = [&](int b) {
            midi.clear();
            midi.addEvent(juce::MidiMessage::noteOn(1 + b % 16, 36 + b % 60, juce::uint8{100}), 3);
            midi.addEvent(juce::MidiMessage::controllerEvent(2, 74, b % 128), 90);
            midi.addEvent(juce::MidiMessage::pitchWheel(3, (b * 97) % 16384), 200);
            midi.addEvent(juce::MidiMessage::channelPressureChange(4, b % 128), 300);
            midi.addEvent(juce::MidiMessage::noteOff(1 + b % 16, 36 + b % 60), 400);
        };
        for (int b = 0; b < 3; ++b) {  // warm-up: the first blocks hand over everything
            fillMidi(b);
            proc->processBlock(buffer, midi);
        }
        int lastRound = editorRounds.load();
        {
            const spy::CountOnThisThread counting;
            for (int b = 0; b < countedBlocks; ++b) {
                {
                    // The host's buffers, filled before the call; and every
                    // block finds a fresh round of editor changes.
                    const spy::CountOnThisThread::Pause pause;
                    while (editorRounds.load() == lastRound) std::this_thread::yield();
                    lastRound = editorRounds.load();
                    const int n = b % 7 == 0 ? 10000 : 512;  // long blocks split into spans
                    buffer.setSize(2, n, false, false, true);
                    fillMidi(b);
                }
                // Now and then a host's bypass, whose first block cuts every note.
                if (b % 5 >= 3)
                    proc->processBlockBypassed(buffer, midi);
                else
                    proc->processBlock(buffer, midi);
            }
            allocations = spy::allocations();
            locks = spy::mutexLocks();
        }
        audioDone.store(true);
    });

    // The editor side, meanwhile, on this thread.
    double table[128];
    for (int i = 0; !audioDone.load(); ++i) {
        proc->setModRouteFromUi(i % 64, i % 50, i % 216);
        proc->pushUiNote(i % 128, 0.7f, i % 2 == 0);
        for (int n = 0; n < 128; ++n) table[n] = 440.0 * std::pow(2.0, (n - 69 + (i % 3)) / 12.0);
        proc->handOverTuningTable(table);
        setPlain("osc1_fine", static_cast<float>(i % 100) / 100.0f);
        setPlain("fat_mode", static_cast<float>(i % 4));
        // The latency changes with every round; the amplifier and cabinet
        // (whose engaging costs more) now and then.
        setPlain("stomp_on", static_cast<float>(i % 2));
        setPlain("amp_on", static_cast<float>(i / 16 % 2));
        setPlain("cab_on", static_cast<float>(i / 32 % 2));
        // The filter curve's measurement reads the registry the audio thread
        // writes, the filter's quality choice among it.
        setPlain("filter1_quality", static_cast<float>(i % 6));
        float db[128], info[10];
        proc->filterResponse(i % 2, db, 128, info, 10);
        editorRounds.fetch_add(1);
        if (kEditorPause.count() > 0) std::this_thread::sleep_for(kEditorPause);
    }
    audio.join();
    // The message thread ran no timer during the run, so the host hears of the
    // latency only now: leave the chain where its latency differs from the one
    // reported before the run, or a run that happened to end where it began
    // would tell the host nothing and prove nothing.
    auto latencyNow = [&] {
        std::array<float, fxlatency::kParamCount> values{};
        for (int k = 0; k < fxlatency::kParamCount; ++k)
            values[static_cast<size_t>(k)] = proc->readParam(proc->latencyParamIndex(k));
        return fxlatency::latencySamples(values);
    };
    for (const char* id : {"stomp_on", "amp_on", "cab_on"}) {
        if (latencyNow() != latencyBeforeRun) break;
        setPlain(id, param(id).getValue() < 0.5f ? 1.0f : 0.0f);
    }
    block();  // the editor's last round, if it came after the last counted block
    const int finalLatency = latencyNow();
    ASSERT_NE(finalLatency, latencyBeforeRun);
    EXPECT_EQ(reportedLatencyAfterBlocks(finalLatency), finalLatency);
    proc->removeListener(&host);
    proc->setPlayHead(nullptr);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    EXPECT_GT(host.latencyCalls.load(), 0);
    EXPECT_EQ(host.offMessageThread.load(), 0);
    // The editor's changes did reach the engine during the counted blocks.
    EXPECT_GT(spy::count(spy::Call::SetParam), OrvaneAudioProcessor::kParamCount + countedBlocks / 4);
    EXPECT_GT(spy::count(spy::Call::SetTuningTable), countedBlocks / 4);
    EXPECT_GT(spy::count(spy::Call::SetRoute), 64);
}

// The counter sees what it is meant to see: an allocation and a lock on the
// counting thread, nothing from other threads.
TEST(CountingAllocator, SeesAllocationsAndLocksOnTheCountingThreadOnly) {
    std::mutex m;
    std::atomic<bool> go{false};
    std::thread other([&] {
        while (!go.load()) std::this_thread::yield();
        delete new int(3);
        const std::lock_guard<std::mutex> hold(m);
    });
    const spy::CountOnThisThread counting;
    go.store(true);
    other.join();
    EXPECT_EQ(spy::allocations(), 0);
    EXPECT_EQ(spy::mutexLocks(), 0);
    // The compiler may drop an allocation it can see is unused: keep each.
    auto keep = [](const void* p) { asm volatile("" : : "g"(p) : "memory"); };
    int* i = new int(1);
    keep(i);
    delete i;
    void* raw = std::malloc(10);
    keep(raw);
    std::free(raw);
    {
        juce::HeapBlock<float> heap(64);
        keep(heap.get());
    }
    {
        std::vector<int> v(100);
        keep(v.data());
    }
    { const std::lock_guard<std::mutex> hold(m); }
    const long allocations = spy::allocations(), locks = spy::mutexLocks();
    EXPECT_EQ(allocations, 4);
    EXPECT_EQ(locks, 1);
}

}  // namespace

}  // namespace realtime_test
