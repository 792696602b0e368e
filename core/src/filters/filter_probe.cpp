/*
 * Readies a filter bank and the buffers for recording and analysing its impulse response, with
 * window and length limits that follow the sample rate.
 */
#include "filters/filter_probe.h"

#include <algorithm>
#include <cmath>

namespace ov {

void FilterProbe::prepare(double rate) {
    // A zero, negative, NaN or infinite rate becomes kFallbackRate.
    rate_ = rate > 0.0 && std::isfinite(rate) ? rate : kFallbackRate;
    bank_.prepare(rate_);
    windowBlocks_ = std::clamp(static_cast<int32_t>(std::ceil(rate_ / 20.0 / kBlock)), 8, 32);
    minLength_ = 2 * kBlock * windowBlocks_;
    maxLength_ = std::clamp(kBlock * static_cast<int32_t>(std::ceil(0.17 * rate_ / kBlock)), 1024, kCapacity);
    impulseResponse_.assign(kCapacity, 0.0);
    goertzelCoefficient_.assign(kMaxPoints, 0.0);
    goertzelState1_.assign(kMaxPoints, 0.0);
    goertzelState2_.assign(kMaxPoints, 0.0);
    prepared_ = true;
}

}  // namespace ov
