#include "modules/filter_bank.h"

namespace ov {

void FilterBank::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    reset();
}

void FilterBank::reset() { ++resetCount_; }

void FilterBank::process(const float* in, float* out) {
    // Pass-through: the fourteen filter models are not built yet.
    out[0] = in[0];
}

}  // namespace ov
