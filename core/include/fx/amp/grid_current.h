#pragma once
// The grid current of a triode stage: nothing flows until the grid comes within half a volt of
// the cathode, then a square law that meets the grid's 2 kohm forward conduction with the same
// value and slope at +0.5 V.
//
//   i(v) = 0                          v <= -0.5 V
//          2.5e-4 (v + 0.5)^2         -0.5 < v < 0.5
//          v / 2000                   v >= 0.5
//
// The stage solvers average the law over the step from the previous grid voltage t to the
// candidate v (first-order antiderivative anti-aliasing): (I(v) - I(t)) / (v - t) with its
// slope by v, or, for |v - t| <= 1e-6, the law and half its slope at the midpoint. Amperes and
// volts throughout. Inline, no state.
#include "dsp/force_inline.h"

namespace ov {

inline constexpr double kGridConductionVolts = -0.5;

struct GridCurrent {
    double current;  // A
    double slope;    // dI/dv, A/V
};

inline double gridCurrent(double v) {
    if (v <= -0.5) return 0.0;
    if (v < 0.5) return 2.5e-4 * (v + 0.5) * (v + 0.5);
    return v / 2000.0;
}

inline double gridCurrentSlope(double v) {
    if (v <= -0.5) return 0.0;
    if (v < 0.5) return 5e-4 * (v + 0.5);
    return 1.0 / 2000.0;
}

// The antiderivative of gridCurrent, 0 at and below -0.5 V.
inline double gridCurrentIntegral(double v) {
    if (v <= -0.5) return 0.0;
    if (v < 0.5) return 2.5e-4 * v * v * v / 3.0 + 2.5e-4 * v * v / 2.0 + 6.25e-5 * v + 1.0416666666666665e-5;
    return v * v / 4000.0 + 2.0833333333333316e-5;
}

// The law averaged over the step from t to v, and its slope by v.
OV_FORCE_INLINE GridCurrent gridCurrentOverStep(double t, double v) {
    const double d = v - t;
    if (d > 1e-6 || d < -1e-6) {
        const double q = (gridCurrentIntegral(v) - gridCurrentIntegral(t)) / d;
        return {q, (gridCurrent(v) - q) / d};
    }
    const double mid = 0.5 * (v + t);
    return {gridCurrent(mid), 0.5 * gridCurrentSlope(mid)};
}

}  // namespace ov
