#pragma once
// Hygiene for recursive state: a value that is not finite, or whose magnitude is below 1e-30
// (-600 dB, long before double denormals), is stored as 0. Feedback paths that decay towards
// silence therefore land on exact zero instead of grinding through denormals, and a NaN or inf
// that got in once cannot circulate. Cost: two compares.
#include <limits>

namespace ov {

inline constexpr double kStateFloor = 1e-30;

inline double cleanState(double v) {
    const double a = v < 0.0 ? -v : v;
    // NaN fails both comparisons.
    return (a >= kStateFloor && a <= std::numeric_limits<double>::max()) ? v : 0.0;
}

}  // namespace ov
