#pragma once
// Trapezoidal (topology-preserving) one-pole low-pass: k = g / (1 + g), g = tan(pi f / rate),
// with the corner limited to 5 Hz .. 0.45 x rate so the tangent stays finite and the pole stays
// inside the unit circle. Per sample: v = (x - s) k, y = v + s, s = y + v. The state is cleaned
// (not finite or below 1e-30 in magnitude -> 0), so a NaN input cannot stick and decays end in
// exact zeros. A high-pass is the input minus the low-pass output. Cost: 2 multiplies, 3 adds.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"

namespace ov {

inline double onePoleTptCoefficient(double cornerHz, double sampleRate) {
    const double f = std::clamp(cornerHz, 5.0, 0.45 * sampleRate);
    const double g = std::tan(std::numbers::pi * f / sampleRate);
    return g / (1.0 + g);
}

struct OnePoleTpt {
    double s = 0.0;

    double lowPass(double x, double k) {
        const double v = (x - s) * k;
        const double y = v + s;
        s = cleanState(y + v);
        return y;
    }
    void reset() { s = 0.0; }
};

}  // namespace ov
