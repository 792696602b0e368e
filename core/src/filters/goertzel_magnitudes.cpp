/*
 * Measures the probe's impulse response at n frequencies with the Goertzel recurrence and writes
 * the levels in dB. Each point's coefficient and final state also stay in the probe's arrays.
 */
#include "filters/goertzel_magnitudes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "filters/filter_response_status.h"

namespace ov {

void goertzelMagnitudes(FilterProbe& probe, float* outDb, int32_t n, int32_t length) {
    constexpr double kImpulseScale = 999.999952502551;  // 1 / 0.001f
    // The limit matches the size prepare gives those arrays.
    n = std::clamp(n, 0, FilterProbe::kMaxPoints);
    length = std::clamp(length, 0, static_cast<int32_t>(probe.impulseResponse().size()));
    const double* x = probe.impulseResponse().data();
    double* coefficient = probe.goertzelCoefficient().data();
    double* state1 = probe.goertzelState1().data();
    double* state2 = probe.goertzelState2().data();
    for (int32_t i = 0; i < n; ++i) {
        const double f = filterResponseFrequency(i, n);
        const double c = 2.0 * std::cos(2.0 * std::numbers::pi * f / probe.rate());
        double s1 = 0.0, s2 = 0.0;
        for (int32_t k = 0; k < length; ++k) {
            const double s0 = c * s1 + x[k] - s2;
            s2 = s1;
            s1 = s0;
        }
        coefficient[i] = c;
        state1[i] = s1;
        state2[i] = s2;
        // This is the squared magnitude, found without complex arithmetic; rounding can push it
        // slightly below zero, which would break the square root.
        const double power = std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2);
        const double magnitude = std::sqrt(power) * kImpulseScale;
        // Zero has no logarithm, so it reads as the floor. A magnitude of 0.5 gives about -6 dB.
        const double db = magnitude > 0.0 ? 20.0 * std::log10(magnitude) : -120.0;
        outDb[i] = static_cast<float>(std::clamp(db, -120.0, 60.0));
    }
}

}  // namespace ov
