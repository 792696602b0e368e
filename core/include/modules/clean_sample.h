#pragma once
// Output hygiene of the signal modules: a sample that is not finite, or whose magnitude is below
// 1e-30 (float denormals start near 1.2e-38), leaves a module as exact 0. A module applies it to
// what it writes and to what it stores, so a NaN, an infinity or an overflow in one sample can
// neither reach the next module nor stay in the module's state. Cost: a mask and two compares.
#include <cmath>
#include <limits>

namespace ov {

inline constexpr float kSampleFloor = 1e-30f;

inline float cleanSample(float v) {
    // The magnitude by clearing the sign bit (-0 lands below the floor). NaN fails both
    // comparisons.
    const float a = std::fabs(v);
    // (Both tests taken, not short-circuited: the choice compiles to masks, not to branches.)
    const bool keep = (a >= kSampleFloor) & (a <= std::numeric_limits<float>::max());
    return keep ? v : 0.0f;
}

}  // namespace ov
