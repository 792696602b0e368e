#include "modules/sample_hold.h"

namespace ov {

void SampleHold::prepare(const double& sampleRate) {
    // A rate that is not positive (an unprepared host) falls back to 48 kHz.
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void SampleHold::reset() {
    held_ = 0.0;
    clockPhase_ = 0.0;
}

void SampleHold::process(const float*, float* out) {
    // Held value only: the clocks, triggering and droop are not built yet.
    out[0] = static_cast<float>(held_);
}

}  // namespace ov
