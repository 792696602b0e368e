#pragma once
// Sample-rate hygiene shared by the effects chain's prepare routines: a rate that is not above 0
// or not finite is replaced by 48000 before anything is derived from it, and durations become
// whole sample counts of at least 1.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov {

inline constexpr double kFxDefaultRate = 48000.0;

inline double effectRate(double sampleRate) {
    return (sampleRate > 0.0 && std::isfinite(sampleRate)) ? sampleRate : kFxDefaultRate;
}

// max(1, lround(seconds x rate)) for a sanitised rate.
inline int32_t samplesFor(double seconds, double sampleRate) {
    return static_cast<int32_t>(std::max(1L, std::lround(seconds * effectRate(sampleRate))));
}

}  // namespace ov
