#include "modules/lfo.h"

namespace ov {

void Lfo::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void Lfo::reset() {
    phase_ = 0.0;
    rateScale_ = 1.0;
    updateCountdown_ = 8;
}

void Lfo::process(const float*, float* out) {
    // Silence: the LFO shapes, random streams and chaos integration are not built yet.
    out[0] = 0.0f;
}

}  // namespace ov
