#pragma once
// Constants the engine's parts share: angles in radians, and the physical figures of the
// acoustic models (the cabinet and its room, the reverb's rooms).
#include <numbers>

namespace ov {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;
inline constexpr double kHalfPi = std::numbers::pi / 2.0;

inline constexpr double kSpeedOfSound = 343.0;  // m/s
inline constexpr double kMetresPerInch = 0.0254;

}  // namespace ov
