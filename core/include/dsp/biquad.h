#pragma once
// Second-order IIR section in transposed direct form II:
//   H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2)
// The feedback coefficients are normalised to a0 = 1 and enter with a minus sign. Owners design
// the coefficients themselves and write them directly; writing z1 = z2 = 0 (or reset()) clears
// the section. A value-initialised section (all zero) outputs 0.
//
// Both state values are cleaned after every step (not finite or below 1e-30 in magnitude -> 0),
// so a decaying tail ends in exact zeros and a NaN input cannot poison later samples. The
// output of a non-finite step is returned as 0, so nothing non-finite leaves the section.
// Cost: 5 multiplies, 4 adds, two state cleans. Plain data, no allocation.
#include <cmath>

#include "dsp/clean_state.h"

namespace ov {

struct Biquad {
    double b0 = 0.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double z1 = 0.0;
    double z2 = 0.0;

    double process(double x) {
        const double y = b0 * x + z1;
        z1 = cleanState(b1 * x - a1 * y + z2);
        z2 = cleanState(b2 * x - a2 * y);
        return std::isfinite(y) ? y : 0.0;
    }

    void reset() {
        z1 = 0.0;
        z2 = 0.0;
    }
};

}  // namespace ov
