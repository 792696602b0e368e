#pragma once
// Hygiene for recursive state: a value that is not finite, or whose magnitude is below 1e-30
// (-600 dB, long before double denormals), is stored as 0. Feedback paths that decay towards
// silence therefore land on exact zero instead of grinding through denormals, and a NaN or inf
// that got in once cannot circulate. Cost: a mask and two compares.
#include <cmath>
#include <limits>

namespace ov {

inline constexpr double kStateFloor = 1e-30;

inline double cleanState(double v) {
    // The magnitude by masking the sign; NaN fails both comparisons.
    const double a = std::fabs(v);
    // (Both tests taken, not short-circuited: the choice compiles to masks, not to branches.)
    const bool keep = (a >= kStateFloor) & (a <= std::numeric_limits<double>::max());
    return keep ? v : 0.0;
}

}  // namespace ov
