#include "modules/adsr.h"

namespace ov {

void Adsr::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void Adsr::reset() {
    stage_ = kIdle;
    output_ = 0.0;
}

void Adsr::process(const float*, float* out) {
    // Idle output: the envelope contours and personalities are not built yet.
    out[0] = static_cast<float>(output_);
}

}  // namespace ov
