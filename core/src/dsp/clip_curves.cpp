/*
 * Closed-form antiderivatives of two clipping curves, their constants chosen so neighbouring
 * pieces meet without a step.
 */
#include "dsp/clip_curves.h"

namespace ov {

double kneeClipAd1(double x) {
    const double ax = std::fabs(x);
    if (ax <= 0.6) return 0.5 * x * x;
    const double b = ax - 0.6;
    constexpr double kneeWidthSq = 0.2 * 0.2;
    // The 0.18 is 0.5 x 0.6 x 0.6, the first branch's value at the knee.
    return kneeWidthSq * logCosh(b / 0.2) + 0.6 * b + 0.18;
}

double diodeKneeAd1(double x, double a, double b) {
    if (x <= a) return 0.0;
    const double w = b - a;
    if (x <= b) {
        const double d = x - a;
        return d * d * d / (6.0 * w);
    }
    const double d = x - b;
    return 0.5 * d * d + w * w / 6.0 + 0.5 * w * d;
}

}  // namespace ov
