#pragma once
// Memoryless clip curves f with their first antiderivatives F1 (F1(0) = 0) and, for the
// curves that the second-order shapers use, second antiderivatives F2 (F2(0) = 0). The
// shapers, the filters' drive characters and the mixer's drive run them through
// antiderivative anti-aliasing (dsp/adaa.h). All are pure functions of one double (softClip3:
// one float), allocation-free, safe on any thread.
//
//   curve             f(x)                                              limits
//   asymRationalClip  x/(1 + x), x >= 0;  x/(1 - 2.5x), x < 0           +1, -0.4   (TUBE)
//   tanh              tanh x                                            +-1        (TAPE)
//   asymAlgebraicClip x/sqrt(a x^2 + 1), a = 2 (x >= 0), 10 (x < 0)    1/sqrt2, -1/sqrt10 (DIODE)
//   sineFold          sin(clamp(x, -3pi/2, 3pi/2))                      flat +-1 beyond (FOLD)
//   kneeClip          x to |x| = 0.6, then 0.6 + 0.2 tanh((|x| - 0.6)/0.2)  +-0.8
//   softClip3         x to |x| = 3, then 3 + 2 tanh((|x| - 3)/2)        +-5 (float)
//   diodeKnee         0 below a, (x - a)^2 / (2(b - a)) on the knee, x - (a + b)/2 above b
//
// Antiderivatives are written in forms that avoid cancellation (log1p, x^2 / (sqrt + 1));
// the second antiderivatives switch to their Taylor series near 0, where the closed forms
// cancel. Cost: a log1p, sqrt, asinh or cos each; logCosh for the knee.
#include <cmath>

#include "dsp/tanh_log_cosh_table.h"

namespace ov {

// 3 pi / 2, where the sine fold stops folding.
inline constexpr double kFoldLimit = 4.71238898038469;

inline double asymRationalClip(double x) {
    return x >= 0.0 ? x / (1.0 + x) : x / (1.0 - 2.5 * x);
}
inline double asymRationalClipAd1(double x) {
    if (x >= 0.0) return x - std::log1p(x);
    return -x / 2.5 - std::log1p(-2.5 * x) / 6.25;
}
inline double asymRationalClipAd2(double x) {
    // a is the curve's knee factor on this side; b the sign-adjusted factor of its series.
    const double a = x >= 0.0 ? 1.0 : 2.5;
    const double ax = a * x;
    if (std::fabs(ax) < 0.001) {
        const double b = x >= 0.0 ? -a : a;
        const double bx = b * x;
        const double x3 = x * x * x;
        return x3 * (1.0 / 6.0 +
                     bx * (1.0 / 12.0 +
                           bx * (1.0 / 20.0 +
                                 bx * (1.0 / 30.0 +
                                       bx * (1.0 / 42.0 + bx * (1.0 / 56.0 + bx * (1.0 / 72.0 + bx * (1.0 / 90.0))))))));
    }
    const double a3 = a * a * a;
    if (x >= 0.0) {
        // u ln u - u + 1 with u = 1 + a x, the logarithm taken as log1p(a x).
        const double u = 1.0 + ax;
        return x * x / (2.0 * a) - (u * std::log1p(ax) - ax) / a3;
    }
    const double u = 1.0 - ax;
    return (u * std::log1p(-ax) + ax) / a3 - x * x / (2.0 * a);
}

inline double asymAlgebraicClip(double x) {
    const double a = x >= 0.0 ? 2.0 : 10.0;
    return x / std::sqrt(a * x * x + 1.0);
}
inline double asymAlgebraicClipAd1(double x) {
    // (sqrt(a x^2 + 1) - 1) / a, rewritten as x^2 / (sqrt(a x^2 + 1) + 1): no cancellation.
    const double a = x >= 0.0 ? 2.0 : 10.0;
    return x * x / (std::sqrt(a * x * x + 1.0) + 1.0);
}
inline double asymAlgebraicClipAd2(double x) {
    const double a = x >= 0.0 ? 2.0 : 10.0;
    const double r = x >= 0.0 ? 1.4142135623730951 : 3.1622776601683795;  // sqrt(a)
    if (std::fabs(r * x) < 0.001) {
        const double x2 = x * x;
        return x * x2 * (1.0 / 6.0 - a * x2 * (1.0 / 40.0 - a * x2 * (1.0 / 112.0)));
    }
    return ((std::asinh(r * x) / r + x * std::sqrt(a * x * x + 1.0)) * 0.5 - x) / a;
}

inline double sineFold(double x) {
    return std::sin(x > kFoldLimit ? kFoldLimit : (x < -kFoldLimit ? -kFoldLimit : x));
}
// -cos x inside +-3pi/2, continued along the end tangents beyond.
inline double sineFoldAd1(double x) {
    if (x > kFoldLimit) return std::sin(kFoldLimit) * (x - kFoldLimit) - std::cos(kFoldLimit);
    if (x < -kFoldLimit) return -std::cos(kFoldLimit) - std::sin(kFoldLimit) * (x + kFoldLimit);
    return -std::cos(x);
}

inline double kneeClip(double x) {
    const double ax = std::fabs(x);
    if (ax <= 0.6) return x;
    return std::copysign(0.6 + 0.2 * std::tanh((ax - 0.6) / 0.2), x);
}
double kneeClipAd1(double x);

// Single precision; the sign of the input (also of -0.0) is kept.
inline float softClip3(float x) {
    const float ax = std::fabs(x);
    if (ax <= 3.0f) return x;
    return std::copysign(3.0f + 2.0f * std::tanh((ax - 3.0f) * 0.5f), x);
}

// The ring modulator's diode: current and its antiderivative for x >= 0, knee from a to b
// (0 <= a < b). The modulator applies them to |x| and restores the sign.
inline double diodeKneeCurrent(double x, double a, double b) {
    if (x <= a) return 0.0;
    if (x <= b) return (x - a) * (x - a) / (2.0 * (b - a));
    return x - b + 0.5 * (b - a);
}
double diodeKneeAd1(double x, double a, double b);

}  // namespace ov
