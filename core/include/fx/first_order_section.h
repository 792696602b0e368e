#pragma once
// First-order IIR section y = b0 x + b1 x1 - a1 y1 in double precision, the shelves and one-poles
// of the effects. A constructed section passes its input (b0 = 1). The stored previous input and
// output are set to 0 when not finite or below 1e-30 in magnitude, so a NaN or a denormal never
// latches; a non-finite result is returned as 0.
// highShelf(): the bilinear first-order high shelf with unity gain at DC and gain g at half the
// rate, t = tan(pi f / rate): b0 = (t + g)/(t + 1), b1 = (t - g)/(t + 1), a1 = (t - 1)/(t + 1).
// Cost: 3 multiplies, 2 adds, two state cleans. Plain data.
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"

namespace ov {

struct FirstOrderSection {
    double b0 = 1.0;
    double b1 = 0.0;
    double a1 = 0.0;
    double x1 = 0.0;
    double y1 = 0.0;

    double process(double x) {
        const double y = b0 * x + b1 * x1 - a1 * y1;
        x1 = cleanState(x);
        y1 = cleanState(y);
        return std::isfinite(y) ? y : 0.0;
    }

    void reset() {
        x1 = 0.0;
        y1 = 0.0;
    }

    // Corner f in Hz (the caller limits it below half the rate), linear gain g at half the rate.
    void setHighShelf(double cornerHz, double gain, double sampleRate) {
        const double t = std::tan(std::numbers::pi * cornerHz / sampleRate);
        b0 = (t + gain) / (t + 1.0);
        b1 = (t - gain) / (t + 1.0);
        a1 = (t - 1.0) / (t + 1.0);
    }
};

}  // namespace ov
