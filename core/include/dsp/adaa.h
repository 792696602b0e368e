#pragma once
// Antiderivative anti-aliasing (ADAA) rules for a memoryless curve f with antiderivatives F1
// and F2 (dsp/clip_curves.h). Instead of f(x) the output is the mean of f over the segment
// between consecutive inputs, which suppresses the aliasing of the curve's harmonics:
//   first order:  y = (F1(x) - F1(x1)) / (x - x1)                       (delay 1/2 sample)
//   second order: y = 2 (D(x, x1) - D(x1, x2)) / (x - x2),
//                 D(a, b) = (F2(a) - F2(b)) / (a - b)                    (delay 1 sample)
// where x is the new input and x1, x2 the previous two. When the inputs are closer than the
// tolerance the quotients lose every digit, so each form falls back to its limit: the curve
// (or F1) at the midpoint.
//
// These are the stateless rules; a kernel that keeps F at the previous input cached (the
// shapers) applies the same algebra to its own state. Cost: the antiderivative evaluations
// (first order 2, second order up to 6) and one or two divides.
#include <cmath>

namespace ov {

template <class Ad1, class Curve>
double adaaFirstOrder(double x, double x1, double tolerance, Ad1 ad1, Curve curve) {
    const double dx = x - x1;
    if (std::fabs(dx) > tolerance) return (ad1(x) - ad1(x1)) / dx;
    return curve(0.5 * (x + x1));
}

template <class Ad2, class Ad1, class Curve>
double adaaSecondOrder(double x, double x1, double x2, double tolerance, Ad2 ad2, Ad1 ad1, Curve curve) {
    auto divided = [&](double a, double b) {
        const double d = a - b;
        return std::fabs(d) > tolerance ? (ad2(a) - ad2(b)) / d : ad1(0.5 * (a + b));
    };
    const double span = x - x2;
    if (std::fabs(span) > tolerance) return 2.0 * (divided(x, x1) - divided(x1, x2)) / span;
    const double m = 0.5 * (x + x2);
    const double dm = m - x1;
    if (std::fabs(dm) > tolerance) return (2.0 / dm) * (ad1(m) + (ad2(x1) - ad2(m)) / dm);
    return curve(0.5 * (x1 + m));
}

}  // namespace ov
