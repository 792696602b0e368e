#pragma once
// A bench's tone measurements on a recorded signal: the amplitude of one frequency (Goertzel)
// and the power of a band around a pitch with where in it the power sits (a Hann-windowed scan
// in 1-cent steps). Shared by tests and benchmarks.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace ovtest {

// Amplitude of the tone at hz in y[first, first + count), optionally Hann-windowed.
inline double toneLevel(const std::vector<float>& y, size_t first, size_t count, double hz, double rate,
                        bool hann = false) {
    const double w = 2.0 * std::numbers::pi * hz / rate;
    const double k = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double g = hann ? 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (static_cast<double>(i) + 0.5) /
                                                        static_cast<double>(count))
                              : 1.0;
        windowSum += g;
        const double s0 = g * y[first + i] + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double re = s1 - s2 * std::cos(w);
    const double im = s2 * std::sin(w);
    return 2.0 * std::hypot(re, im) / windowSum;
}

// The power of y[first, first + count) within +-spanCents of centreHz (Hann-windowed levels in
// 1-cent steps, squared and summed) and its power-weighted mean offset in cents. A grain pitch
// shifter spreads a held tone into lines at the grain rate around the shifted pitch; the mean
// offset is where that cluster sits.
struct Band {
    double power = 0.0;
    double centroidCents = 0.0;
};

inline Band bandAround(const std::vector<float>& y, size_t first, size_t count, double centreHz, double rate,
                       int spanCents = 100) {
    Band b;
    double moment = 0.0;
    for (int c = -spanCents; c <= spanCents; ++c) {
        const double l = toneLevel(y, first, count, centreHz * std::exp2(c / 1200.0), rate, true);
        b.power += l * l;
        moment += c * l * l;
    }
    b.centroidCents = b.power > 0.0 ? moment / b.power : 0.0;
    return b;
}

}  // namespace ovtest
