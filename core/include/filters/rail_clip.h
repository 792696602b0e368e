#pragma once
// ov::RailClip: a soft clip against two supply rails, the saturation of a CMOS stage's output.
// Linear up to L - k, a quadratic knee of half-width k, flat at L from L + k on; the positive and
// negative sides have their own limit L and half-knee k (quadraticKneeClip, ota_curves.h,
// whose antiderivative is even in x). Besides the clip with its slope it offers its
// antiderivative anti-aliased step between two arguments and a range clamp, which holds a value
// at the end of the knee (L + k), where the clip has already flattened: an integrator state
// held there stays within the clip's reach.
// Pure functions of doubles; cost: a few multiplies.
#include <cmath>

#include "filters/adaa_step.h"
#include "filters/ota_curves.h"

namespace ov {

struct RailClip {
    double limitPos, limitNeg, kneePos, kneeNeg;

    CurvePoint at(double x) const {
        // One side's shape passed for both, so the clip's side choice folds away (a NaN takes
        // the negative side, as in the clip).
        if (x >= 0.0) return quadraticKneeClip(x, KneeShape{limitPos, kneePos}, KneeShape{limitPos, kneePos});
        return quadraticKneeClip(x, KneeShape{limitNeg, kneeNeg}, KneeShape{limitNeg, kneeNeg});
    }
    // The antiderivative anti-aliased clip from b to a: the mean of the clip over [b, a], or the
    // clip at the midpoint when |a - b| <= 1e-6.
    double step(double a, double b) const {
        if (std::fabs(a - b) > kAdaaStepTolerance) return (at(a).F - at(b).F) / (a - b);
        return at(0.5 * (a + b)).f;
    }
    // As fmin / fmax with the bound (a NaN gives the lower bound), written as compares so the
    // clamp stays inline in the solvers' loops instead of a library call.
    double rangeClamp(double x) const {
        if (x >= 0.0) {
            const double top = limitPos + kneePos;
            return x < top ? x : top;
        }
        const double bottom = -(limitNeg + kneeNeg);
        return x > bottom ? x : bottom;
    }
};

}  // namespace ov
