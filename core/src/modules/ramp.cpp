#include "modules/ramp.h"

#include <algorithm>

namespace ov {

void Ramp::updateIncrements() {
    riseInc_ = 1.0 / std::max(static_cast<double>(rise_) * sampleRate_, 1.0);
    fallInc_ = 1.0 / std::max(static_cast<double>(fall_) * sampleRate_, 1.0);
}

void Ramp::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 ? sampleRate : kDefaultRate;
    updateIncrements();
    reset();
}

void Ramp::reset() { value_ = 0.0; }

void Ramp::process(const float*, float* out) {
    // Resting output: the rise, hold, fall and rest stages are not built yet.
    out[0] = static_cast<float>(value_);
}

}  // namespace ov
