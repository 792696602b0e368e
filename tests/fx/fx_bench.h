#pragma once
// Bench helpers for the effects tests: sines, single-tone readings by projection, RMS and dB.
// Frequencies are in cycles per sample; a reading is exact when the window holds a whole number
// of cycles of every tone present.
#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

namespace fxbench {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

inline std::vector<float> sine(std::size_t n, double freq, double amplitude) {
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) x[i] = static_cast<float>(amplitude * std::sin(kTwoPi * freq * i));
    return x;
}

// Amplitude of the tone at freq in x[first, first + count).
inline double amplitude(const std::vector<float>& x, std::size_t first, std::size_t count, double freq) {
    double s = 0.0, c = 0.0;
    for (std::size_t i = first; i < first + count; ++i) {
        s += x[i] * std::sin(kTwoPi * freq * i);
        c += x[i] * std::cos(kTwoPi * freq * i);
    }
    return 2.0 * std::hypot(s, c) / count;
}

inline double rms(const std::vector<float>& x, std::size_t first, std::size_t count) {
    double acc = 0.0;
    for (std::size_t i = first; i < first + count; ++i) acc += static_cast<double>(x[i]) * x[i];
    return std::sqrt(acc / count);
}

inline double db(double ratio) { return 20.0 * std::log10(ratio); }

inline bool allFinite(const std::vector<float>& x) {
    for (float v : x)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace fxbench
