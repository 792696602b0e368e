#pragma once
// tan x for the filters' frequency pre-warping, tan(pi f / rate) and its relatives, which the
// ladder evaluates every sample while an envelope or LFO moves its cutoff.
//
// On |x| <= pi/4 a rational form x + x^3 P(x^2)/Q(x^2) (degrees 2 and 4, the classic minimax
// fit for double precision); above, tan x = 1 / tan(pi/2 - x) with pi/2 split in two parts so
// the reduced argument keeps its digits. Domain |x| < 3 pi/4 (the filters stay below pi/2);
// relative error below 5e-16, the library tangent's to within 2 ulp.
//
// prewarpTanFraction gives the tangent as a numerator and a denominator, so a design formula
// that goes on to divide (G = t / (1 + t), f / tan x) folds the tangent's own division into its
// own: one division instead of two or three on the per-sample path.
// Cost: about ten multiply-adds; one division for prewarpTan, none for the fraction.
#include <cmath>

namespace ov {

// tan x = num / den.
struct TanFraction {
    double num;
    double den;
};

inline TanFraction prewarpTanFraction(double x) {
    constexpr double kQuarterPi = 0.78539816339744831;
    constexpr double kHalfPiHi = 1.5707963267948966;     // the double nearest pi/2
    constexpr double kHalfPiLo = 6.123233995736766e-17;  // pi/2 - kHalfPiHi
    const double ax = std::fabs(x);
    const bool reduced = ax > kQuarterPi;
    // pi/2 - |x| is exact for |x| in [pi/4, pi/2] (the operands are within a factor of two).
    const double r = reduced ? (kHalfPiHi - ax) + kHalfPiLo : ax;
    const double z = r * r;
    const double p = (-1.30936939181383777646e4 * z + 1.15351664838587416140e6) * z - 1.79565251976484877988e7;
    const double q = (((z + 1.36812963470692954678e4) * z - 1.32089234440210967447e6) * z + 2.50083801823357915839e7) * z -
                     5.38695755929454629881e7;
    // tan r = r + r z p / q = r (q + z p) / q; above pi/4 the reciprocal.
    const double n = r * (q + z * p);
    const double num = reduced ? q : n;
    const double den = reduced ? n : q;
    return {x < 0.0 ? -num : num, den};
}

inline double prewarpTan(double x) {
    const TanFraction f = prewarpTanFraction(x);
    return f.num / f.den;
}

}  // namespace ov
