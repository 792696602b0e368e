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
double asymRationalClipAd1(double x);
double asymRationalClipAd2(double x);

inline double asymAlgebraicClip(double x) {
    const double a = x >= 0.0 ? 2.0 : 10.0;
    return x / std::sqrt(a * x * x + 1.0);
}
double asymAlgebraicClipAd1(double x);
double asymAlgebraicClipAd2(double x);

inline double sineFold(double x) {
    return std::sin(x > kFoldLimit ? kFoldLimit : (x < -kFoldLimit ? -kFoldLimit : x));
}
// -cos x inside +-3pi/2, continued along the end tangents beyond.
double sineFoldAd1(double x);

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
