#include "modules/osc_wt.h"

namespace ov::wt {

void OscWt::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void OscWt::reset() {}

void OscWt::process(const float*, float* out) {
    // Silence: the wavetable playback is not built yet.
    out[0] = 0.0f;
    out[1] = 0.0f;
}

}  // namespace ov::wt
