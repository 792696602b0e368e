#pragma once
// One first-order antiderivative anti-aliased step of a memoryless curve, with the slope the
// filter models' Newton solvers need. From the previous argument p (whose antiderivative F(p)
// the caller keeps) to a new argument a, the step's value is the curve's mean over [p, a],
//   value = (F(a) - F(p)) / (a - p),
// and its slope with respect to a is (f(a) - value) / (a - p). When |a - p| <= 1e-6 that
// quotient has lost its digits: the value is the curve at the midpoint, f((a + p) / 2), and the
// slope f' there times midpointSlope (1/2 is the step's own derivative; a circuit's solver may
// use the full slope instead).
//
// Curve: a callable x -> CurvePoint {f(x), F(x), f'(x)}, evaluated once per step (at a, or at
// the midpoint). The step reports F(a) when it evaluated there, so the caller can keep it as
// the next step's F(p). Cost: one curve evaluation and two divisions.
#include <cmath>

namespace ov {

inline constexpr double kAdaaStepTolerance = 1e-6;

struct CurvePoint {
    double f;      // the curve
    double F;      // its antiderivative
    double slope;  // its derivative
};

struct AdaaStep {
    double value;
    double slope;     // d value / d a
    double F;         // F(a) when atArgument
    bool atArgument;  // false: the midpoint form was used
};

template <class Curve>
inline AdaaStep adaaStep(const Curve& curve, double a, double p, double fOfP, double midpointSlope) {
    const double d = a - p;
    if (std::fabs(d) > kAdaaStepTolerance) {
        const CurvePoint c = curve(a);
        const double inv = 1.0 / d;
        const double value = (c.F - fOfP) * inv;
        return {value, (c.f - value) * inv, c.F, true};
    }
    const CurvePoint m = curve(0.5 * (a + p));
    return {m.f, midpointSlope * m.slope, 0.0, false};
}

}  // namespace ov
