#pragma once
// The fat stage's static curves, pure functions of one sample:
//   softSaturate  x (27 + x^2) / (27 + 9 x^2) for |x| < 3, +-1 beyond: a rational tanh stand-in,
//                 unity slope at 0 and flat at the rails (TAPE, TUBE)
//   ironFold      sin(d |d|) / |d| with d clamped to +-sqrt(pi / 2): a transformer core's soft
//                 squeeze, unity slope at 0, flat at the clamp (IRON)
//   squashClip    a - a^3 / 3 for |a| <= 1, +-2/3 beyond, blended toward the hard clip
//                 clamp(a, -2/3, 2/3) by shape (SQUASH)
// A NaN input returns a finite rail or 0. Cost: a few multiplies and one divide (the fold one sin).
#include <algorithm>
#include <cmath>

namespace ov {

inline double softSaturate(double x) {
    if (x >= 3.0) return 1.0;
    if (x <= -3.0) return -1.0;
    if (!(x == x)) return 0.0;
    const double x2 = x * x;
    return x * (27.0 + x2) / (27.0 + 9.0 * x2);
}

inline constexpr double kIronFoldLimit = 1.2533141;  // sqrt(pi / 2)

inline double ironFold(double d) {
    if (!(d == d)) return 0.0;
    const double c = std::clamp(d, -kIronFoldLimit, kIronFoldLimit);
    const double a = std::fabs(c);
    return a < 1e-6 ? c : std::sin(c * a) / a;
}

inline double squashClip(double a, double shape) {
    if (!(a == a)) return 0.0;
    constexpr double kRail = 2.0 / 3.0;
    const double soft = std::fabs(a) <= 1.0 ? a - a * a * a / 3.0 : (a > 0.0 ? kRail : -kRail);
    if (shape <= 0.0) return soft;
    const double hard = std::clamp(a, -kRail, kRail);
    return soft + (hard - soft) * shape;
}

}  // namespace ov
