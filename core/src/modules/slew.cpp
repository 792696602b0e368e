#include "modules/slew.h"

namespace ov {

void Slew::prepare(const double& sampleRate) {
    // A rate that is not positive (an unprepared host) falls back to 48 kHz.
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void Slew::reset() { state_ = 0.0; }

void Slew::process(const float* in, float* out) {
    // Pass-through: the linear and exponential lag laws are not built yet.
    state_ = in[0];
    out[0] = in[0];
}

}  // namespace ov
