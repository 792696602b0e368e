#pragma once
// The effects' setter rule for one raw setting: clamped into its range, a NaN keeps the value
// held, and the caller learns whether the held value moved (so it recomputes only then).
#include <algorithm>
#include <cmath>

namespace ov {

inline bool adoptSetting(float& held, float value, float lo, float hi) {
    if (std::isnan(value)) return false;
    const float v = std::clamp(value, lo, hi);
    if (v == held) return false;
    held = v;
    return true;
}

}  // namespace ov
