#pragma once
// Four-point, third-order Lagrange interpolation: the value at fraction t (0..1) between x0 and
// x1, from the samples one before (xm1), at (x0), after (x1) and two after (x2) the position.
// Exact at t = 0 (returns x0) and at t = 1 (returns x1); passes any cubic through unchanged.
// Used for fractional reads of delay lines whose delay moves (wow, chorus, glides), where its
// flat passband and mild high-frequency droop are what a modelled transport wants.
// Cost: about 12 multiplies and 8 adds.

namespace ov {

inline float lagrange4(float xm1, float x0, float x1, float x2, float t) {
    const float tp1 = t + 1.0f;
    const float tm1 = t - 1.0f;
    const float tm2 = t - 2.0f;
    const float a = tm1 * tm2;
    const float b = tp1 * t;
    return xm1 * (-t * a * (1.0f / 6.0f)) + x0 * (tp1 * a * 0.5f) + x1 * (-b * tm2 * 0.5f) + x2 * (b * tm1 * (1.0f / 6.0f));
}

}  // namespace ov
