#pragma once
// The cabinet's 4 ms one-pole glide for a float setting. It arrives within 1e-4 of its target,
// or where a step no longer moves the float (a one-pole on a float near 2 would otherwise stall a
// few ulps short of its target and never report itself settled).
#include <cmath>

namespace ov {

inline void cabGlide(float& v, float target, float coef) {
    const float next = v + (target - v) * coef;
    v = (next == v || std::fabs(target - next) < 1e-4f) ? target : next;
}

}  // namespace ov
