/*
 * Tabulates a geometric frequency sweep and its filter tunings, so a lookup needs only linear
 * interpolation.
 */
#include "fx/wah/wah_sweep_table.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ov {

void WahSweepTable::build(double loHz, double hiHz, double sampleRate) {
    for (int32_t j = 0; j <= kSegments; ++j) {
        const double f = loHz * std::pow(hiHz / loHz, static_cast<double>(j) / kSegments);
        hz_[j] = f;
        tuning_[j] = std::tan(std::numbers::pi * std::min(0.45 * sampleRate, f) / sampleRate);
    }
}

WahSweepTable::Point WahSweepTable::at(double q) const {
    const double e = kSegments * std::clamp(q, 0.0, 1.0);
    // At q = 1 the index stays on the last segment with frac 1, which keeps c + 1 inside the
    // arrays.
    const int32_t c = std::min(static_cast<int32_t>(e), kSegments - 1);
    const double frac = e - c;
    return {hz_[c] + (hz_[c + 1] - hz_[c]) * frac, tuning_[c] + (tuning_[c + 1] - tuning_[c]) * frac};
}

}  // namespace ov
