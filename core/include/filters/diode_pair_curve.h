#pragma once
// The current law of an anti-parallel diode pair as the filters use it, scaled to unit slope at
// 0: fD(x) = sinh(0.75 x) / 0.75, with antiderivative FD(x) = (cosh(0.75 x) - 1) / 0.5625 and
// slope cosh(0.75 x). Beyond |0.75 x| = 6 (currents some 270 times the small-signal ones) the
// law continues along its tangent, so a large input drives the element hard without
// overflowing: with a = |0.75 x| - 6, fD = sign(x) (sinh 6 + cosh 6 a) / 0.75,
// FD = (cosh 6 - 1 + sinh 6 a + cosh 6 a^2 / 2) / 0.5625, slope cosh 6.
// Returned as a CurvePoint {f, F, f'} for the antiderivative steps of filters/adaa_step.h.
// sinh and cosh - 1 come from one expm1 of half the argument (cosh y - 1 = 2 sinh^2(y/2)), so
// F keeps its relative accuracy near 0, where the difference quotients read it.
// Cost: one expm1, a division.
#include <cmath>

#include "filters/adaa_step.h"

namespace ov {

inline constexpr double kDiodePairScale = 0.75;
inline constexpr double kDiodePairLinearFrom = 6.0;  // |0.75 x| where the tangent takes over
inline constexpr double kSinh6 = 201.71315737027922;
inline constexpr double kCosh6 = 201.71563612245987;

inline CurvePoint sinhCurve(double x) {
    const double y = kDiodePairScale * std::fabs(x);
    constexpr double kInvScale = 1.0 / kDiodePairScale;
    constexpr double kInvScaleSq = 1.0 / (kDiodePairScale * kDiodePairScale);
    if (y > kDiodePairLinearFrom) {
        const double a = y - kDiodePairLinearFrom;
        return {std::copysign((kSinh6 + kCosh6 * a) * kInvScale, x),
                (kCosh6 - 1.0 + kSinh6 * a + 0.5 * kCosh6 * a * a) * kInvScaleSq, kCosh6};
    }
    // sinh(y/2) from e = expm1(y/2): (e^z - e^-z) / 2 = e (e + 2) / (2 (e + 1)).
    const double e = std::expm1(0.5 * y);
    const double sinhHalf = e * (e + 2.0) / (2.0 * (e + 1.0));
    const double coshHalf = 0.5 * ((e + 1.0) + 1.0 / (e + 1.0));
    const double coshMinus1 = 2.0 * sinhHalf * sinhHalf;
    const double sinhY = 2.0 * sinhHalf * coshHalf;
    return {std::copysign(sinhY * kInvScale, x), coshMinus1 * kInvScaleSq, 1.0 + coshMinus1};
}

}  // namespace ov
