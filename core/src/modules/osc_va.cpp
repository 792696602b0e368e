#include "modules/osc_va.h"

namespace ov {

void OscVA::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void OscVA::reset() {}

void OscVA::process(const float*, float* out) {
    // Silence: the waveform cores, FM and sync are not built yet.
    out[0] = 0.0f;
    out[1] = 0.0f;
}

}  // namespace ov
