#include "modules/noise.h"

namespace ov {

void Noise::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void Noise::reset() {}

void Noise::process(const float*, float* out) {
    // Silence: the noise colours and their generators are not built yet.
    out[0] = 0.0f;
}

}  // namespace ov
