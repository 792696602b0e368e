// LatencyReport: carries the latency the audio thread works out (FxLatency.h)
// to the host on the message thread. Telling the host runs the framework's
// listeners, which lock and post messages (allocating), so the audio thread
// only stores the figure in an atomic; a timer on the message thread picks it
// up every kPollMs and reports it when it differs from the reported one.
// prepareToPlay reports at once (deliver), on whatever thread the host
// prepares from.
//
// The framework keeps the reported figure as a plain int that the VST3 host
// may read on any thread (IAudioProcessor::getLatencySamples) while a report
// writes it. So the figure the host reads is kept here too, in an atomic
// (`told`, shared with the layer that answers the host: GuardedComponent.h),
// written before the framework's own; reports from the timer and from a
// prepare on another thread are serialised, so that the framework's int and
// its listeners are only ever touched by one report at a time.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <mutex>

class LatencyReport : private juce::Timer {
public:
    static constexpr int kPollMs = 20;

    // Starts the timer: construct on the message thread. `told` receives
    // every figure reported to the host, before the host is told.
    LatencyReport(juce::AudioProcessor& processor, std::atomic<int32_t>& told);
    ~LatencyReport() override;
    LatencyReport(const LatencyReport&) = delete;
    LatencyReport& operator=(const LatencyReport&) = delete;

    // Any thread; no lock, no allocation.
    void post(int samples) noexcept { pending_.store(samples, std::memory_order_relaxed); }
    // Not the audio thread: reports the last posted latency if the host has another.
    void deliver();

private:
    void timerCallback() override { deliver(); }

    juce::AudioProcessor& processor_;
    std::atomic<int32_t>& told_;
    std::mutex deliverLock_;
    std::atomic<int> pending_{0};
};
