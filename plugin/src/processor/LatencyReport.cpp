#include "processor/LatencyReport.h"

LatencyReport::LatencyReport(juce::AudioProcessor& processor, std::atomic<int32_t>& told)
    : processor_(processor), told_(told) {
    told_.store(processor_.getLatencySamples(), std::memory_order_relaxed);
    startTimer(kPollMs);
}

LatencyReport::~LatencyReport() { stopTimer(); }

void LatencyReport::deliver() {
    const std::lock_guard<std::mutex> hold(deliverLock_);
    const int samples = pending_.load(std::memory_order_relaxed);
    if (samples == processor_.getLatencySamples()) return;
    // The host may ask as soon as it hears of the change: the figure first.
    told_.store(samples, std::memory_order_release);
    processor_.setLatencySamples(samples);
}
