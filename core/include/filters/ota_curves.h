#pragma once
// The memoryless curves of the four-stage OTA filters (CASCADE, PRO 3, PRO 2), each returned as a
// CurvePoint {f, F, f'} (value, antiderivative with F(0) = 0, slope) for the antiderivative
// anti-aliased steps of filters/adaa_step.h.
//
//   scaledTanhTriple(x, c)   c tanh(x / c); F = c^2 log cosh(x / c); f' = 1 - tanh^2(x / c).
//                            The slope at 0 is 1 whatever c; the curve limits at +-c.
//   tanhTriple(x)            the same with c = 1.
//   quadraticKneeClip(x, positive, negative)
//                            linear up to L - k, a quadratic knee of half-width k, flat at L
//                            from L + k on (L the limit, k the half-knee of the side of x):
//                            for x >= 0, x | x - (x - L + k)^2 / (4k) | L, slopes 1 |
//                            1 - (x - L + k) / (2k) | 0; negative x mirror the negative side's
//                            shape (f odd in shape, F even).
//   quadraticKneeResidual(x, positive, negative)
//                            the part of the knee clip that departs from the identity,
//                            f(x) - x, with its antiderivative F(x) - x^2 / 2 written without
//                            the cancellation of the difference (0 | -(x - L + k)^3 / (12k) |
//                            -(x - L)^2 / 2 - k^2 / 6 for x >= 0): the curve of the residual
//                            steps (adaaResidualStep), which pass the linear part unaveraged.
//   cemStageClip(x)          PRO 3's stage clip: half-knee 0.15, limit 1.2 / 1.145454534
//                            (1.0476190580952383) for positive x and 1 for negative x.
//   ssmStageClip(x)          the residual of PRO 2's stage-output clip: limit 0.3, half-knee
//                            0.2 for positive x; limit 0.2, half-knee 0.02 for negative x, so a
//                            large positive stage output settles at 0.3 and a negative one at
//                            -0.2 (with the hold of its step).
//
// Pure functions of doubles. The tanh curves read the log-cosh grid's quintic (a few ulp, value
// and slope consistent); the knee clips are polynomials.
#include <cmath>

#include "filters/adaa_step.h"
#include "filters/log_cosh_grid.h"

namespace ov {

inline CurvePoint scaledTanhTriple(double x, double scale, const LogCoshGrid& grid) {
    const LogCoshAndSlope e = grid.evalExact(x / scale);
    return {scale * e.slope, scale * scale * e.value, 1.0 - e.slope * e.slope};
}

inline CurvePoint tanhTriple(double x, const LogCoshGrid& grid) {
    const LogCoshAndSlope e = grid.evalExact(x);
    return {e.slope, e.value, 1.0 - e.slope * e.slope};
}

struct KneeShape {
    double limit;     // L, where the curve flattens
    double halfKnee;  // k, half the width of the quadratic knee around L
};

inline CurvePoint quadraticKneeClip(double x, KneeShape positive, KneeShape negative) {
    // The side's shape as two scalars (a NaN takes the negative side).
    const bool up = x >= 0.0;
    const double limit = up ? positive.limit : negative.limit;
    const double halfKnee = up ? positive.halfKnee : negative.halfKnee;
    const double ax = std::fabs(x);
    const double kneeStart = limit - halfKnee;
    CurvePoint c;
    if (ax <= kneeStart) {
        c = {ax, 0.5 * ax * ax, 1.0};
    } else if (ax < limit + halfKnee) {
        const double q = ax - kneeStart;
        c = {ax - q * q / (4.0 * halfKnee), 0.5 * ax * ax - q * q * q / (12.0 * halfKnee), 1.0 - q / (2.0 * halfKnee)};
    } else {
        const double top = limit + halfKnee;
        c = {limit, 0.5 * top * top - (2.0 / 3.0) * halfKnee * halfKnee + (ax - top) * limit, 0.0};
    }
    if (x < 0.0) c.f = -c.f;
    return c;
}

inline CurvePoint quadraticKneeResidual(double x, KneeShape positive, KneeShape negative) {
    const bool up = x >= 0.0;
    const double limit = up ? positive.limit : negative.limit;
    const double halfKnee = up ? positive.halfKnee : negative.halfKnee;
    const double ax = std::fabs(x);
    const double kneeStart = limit - halfKnee;
    CurvePoint c;
    if (ax <= kneeStart) {
        c = {0.0, 0.0, 0.0};
    } else if (ax < limit + halfKnee) {
        const double q = ax - kneeStart;
        c = {-q * q / (4.0 * halfKnee), -q * q * q / (12.0 * halfKnee), -q / (2.0 * halfKnee)};
    } else {
        const double over = ax - limit;
        c = {-over, -0.5 * over * over - halfKnee * halfKnee / 6.0, -1.0};
    }
    if (x < 0.0) c.f = -c.f;
    return c;
}

// PRO 3's stage clip, asymmetric: the positive limit is the chip's 1.2 over its stage scale.
inline constexpr double kCemStageScale = 1.145454534;
inline constexpr KneeShape kCemStagePositive{1.2 / kCemStageScale, 0.15};
inline constexpr KneeShape kCemStageNegative{1.0, 0.15};

inline CurvePoint cemStageClip(double x) { return quadraticKneeClip(x, kCemStagePositive, kCemStageNegative); }

// PRO 2's stage-output clip (the constants are the circuit's ratios as they round in double).
inline constexpr double kSsmStageHigh = 0.30000000000000004;
inline constexpr double kSsmStageLow = 0.20000000000000004;
inline constexpr KneeShape kSsmStagePositive{kSsmStageHigh, 0.20000000000000004};
inline constexpr KneeShape kSsmStageNegative{kSsmStageLow, 0.020000000000000004};

inline CurvePoint ssmStageClip(double x) { return quadraticKneeResidual(x, kSsmStagePositive, kSsmStageNegative); }

// The residual form of an anti-aliased clip: a plus the anti-aliased step of r(x) = f(x) - x
// (residual: a curve from quadraticKneeResidual), so the clip's linear part is not averaged;
// value a + (R(a) - R(p)) / (a - p), slope 1 + the step's slope (midpoint form with half the
// slope). The value is then held to [low, high], with slope 0 where held.
template <class Residual>
inline AdaaStep adaaResidualStep(const Residual& residual, double a, double p, double rOfP, double low, double high) {
    AdaaStep s = adaaStep(residual, a, p, rOfP, 0.5);
    s.value += a;
    s.slope += 1.0;
    if (s.value > high) {
        s.value = high;
        s.slope = 0.0;
    } else if (s.value < low) {
        s.value = low;
        s.slope = 0.0;
    }
    return s;
}

}  // namespace ov
