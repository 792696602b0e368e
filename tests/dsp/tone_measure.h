#pragma once
// Bench helpers for the DSP tests: sine generation and single-tone measurement by projection.
// Frequencies are in cycles per sample. For an exact reading the window should hold a whole
// number of cycles of the measured tone and of any other tone present.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace tone {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline std::vector<float> sine(std::size_t n, double freq, double amplitude, double phase = 0.0) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::sin(kTwoPi * freq * i + phase));
    return x;
}

struct Reading {
    double amplitude;
    double phase;  // of the sine: x[i] ~ amplitude * sin(2 pi f i + phase)
};

// Projection of x[first, first + count) onto a sine and cosine of freq, with the time origin at
// sample 0 of the whole signal (so phases of different signals compare directly).
inline Reading measure(const std::vector<float>& x, std::size_t first, std::size_t count, double freq) {
    double s = 0.0, c = 0.0;
    for (std::size_t i = first; i < first + count; ++i) {
        s += x[i] * std::sin(kTwoPi * freq * i);
        c += x[i] * std::cos(kTwoPi * freq * i);
    }
    s *= 2.0 / count;
    c *= 2.0 / count;
    return {std::hypot(s, c), std::atan2(c, s)};
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

inline double rms(const std::vector<float>& x, std::size_t first, std::size_t count) {
    double acc = 0.0;
    for (std::size_t i = first; i < first + count; ++i) acc += static_cast<double>(x[i]) * x[i];
    return std::sqrt(acc / count);
}

}  // namespace tone
