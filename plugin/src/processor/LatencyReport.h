// LatencyReport: carries the latency the audio thread works out (FxLatency.h)
// to the host on the message thread. Telling the host runs the framework's
// listeners, which lock and post messages (allocating), so the audio thread
// only stores the figure in an atomic; a timer on the message thread picks it
// up every kPollMs and reports it when it differs from the reported one.
// prepareToPlay, already on the message thread, reports at once (deliver).
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

class LatencyReport : private juce::Timer {
public:
    static constexpr int kPollMs = 20;

    // Starts the timer: construct on the message thread.
    explicit LatencyReport(juce::AudioProcessor& processor);
    ~LatencyReport() override;
    LatencyReport(const LatencyReport&) = delete;
    LatencyReport& operator=(const LatencyReport&) = delete;

    // Any thread; no lock, no allocation.
    void post(int samples) noexcept { pending_.store(samples, std::memory_order_relaxed); }
    // Message thread: reports the last posted latency if the host has another.
    void deliver();

private:
    void timerCallback() override { deliver(); }

    juce::AudioProcessor& processor_;
    std::atomic<int> pending_{0};
};
