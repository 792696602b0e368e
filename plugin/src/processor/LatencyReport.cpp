#include "processor/LatencyReport.h"

LatencyReport::LatencyReport(juce::AudioProcessor& processor) : processor_(processor) { startTimer(kPollMs); }

LatencyReport::~LatencyReport() { stopTimer(); }

void LatencyReport::deliver() {
    const int samples = pending_.load(std::memory_order_relaxed);
    if (samples != processor_.getLatencySamples()) processor_.setLatencySamples(samples);
}
