#include "dsp/clip_curves.h"

namespace ov {

double asymRationalClipAd1(double x) {
    if (x >= 0.0) return x - std::log1p(x);
    return -x / 2.5 - std::log1p(-2.5 * x) / 6.25;
}

double asymRationalClipAd2(double x) {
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

double asymAlgebraicClipAd1(double x) {
    // (sqrt(a x^2 + 1) - 1) / a, rewritten as x^2 / (sqrt(a x^2 + 1) + 1): no cancellation.
    const double a = x >= 0.0 ? 2.0 : 10.0;
    return x * x / (std::sqrt(a * x * x + 1.0) + 1.0);
}

double asymAlgebraicClipAd2(double x) {
    const double a = x >= 0.0 ? 2.0 : 10.0;
    const double r = x >= 0.0 ? 1.4142135623730951 : 3.1622776601683795;  // sqrt(a)
    if (std::fabs(r * x) < 0.001) {
        const double x2 = x * x;
        return x * x2 * (1.0 / 6.0 - a * x2 * (1.0 / 40.0 - a * x2 * (1.0 / 112.0)));
    }
    return ((std::asinh(r * x) / r + x * std::sqrt(a * x * x + 1.0)) * 0.5 - x) / a;
}

double sineFoldAd1(double x) {
    if (x > kFoldLimit) return std::sin(kFoldLimit) * (x - kFoldLimit) - std::cos(kFoldLimit);
    if (x < -kFoldLimit) return -std::cos(kFoldLimit) - std::sin(kFoldLimit) * (x + kFoldLimit);
    return -std::cos(x);
}

double kneeClipAd1(double x) {
    const double ax = std::fabs(x);
    if (ax <= 0.6) return 0.5 * x * x;
    const double b = ax - 0.6;
    constexpr double kneeWidthSq = 0.2 * 0.2;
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
