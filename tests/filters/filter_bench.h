#pragma once
// Bench helpers for the filter tests: drive a filter model with a sine (or anything) one
// sample at a time and read its steady-state gain at the drive frequency, the way one would
// on a bench with a generator and a selective voltmeter.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "../dsp/tone_measure.h"
#include "filters/filter_model.h"

namespace bench {

inline float step(ov::FilterModel& f, float x, float octaves = 0.0f) {
    const float in[2] = {x, octaves};
    float out = 0.0f;
    f.process(in, &out);
    return out;
}

inline std::vector<float> run(ov::FilterModel& f, const std::vector<float>& x, float octaves = 0.0f) {
    std::vector<float> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = step(f, x[i], octaves);
    return y;
}

// Steady-state gain in dB at hz: the filter is reset, driven for `settleSeconds`, then measured
// over whole cycles (at least `measureSeconds`).
inline double gainDb(ov::FilterModel& f, double rate, double hz, double amplitude, double settleSeconds = 0.1,
                     double measureSeconds = 0.1) {
    f.reset();
    const double freq = hz / rate;
    const std::size_t settle = static_cast<std::size_t>(settleSeconds * rate);
    const double cycles = std::ceil(measureSeconds * hz);
    const std::size_t count = static_cast<std::size_t>(std::lround(cycles / freq));
    const std::vector<float> x = tone::sine(settle + count, freq, amplitude);
    const std::vector<float> y = run(f, x);
    return tone::db(tone::measure(y, settle, count, freq).amplitude / amplitude);
}

// Frequency in Hz of a steady oscillation in y from `first` on, by its rising zero crossings
// (interpolated); 0 when there are fewer than two.
inline double oscillationHz(const std::vector<float>& y, std::size_t first, double rate) {
    double firstCross = -1.0, lastCross = -1.0;
    int crossings = 0;
    for (std::size_t i = first + 1; i < y.size(); ++i) {
        if (y[i - 1] < 0.0f && y[i] >= 0.0f) {
            const double at = static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]);
            if (firstCross < 0.0) firstCross = at;
            lastCross = at;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (lastCross - firstCross) : 0.0;
}

// Kicks a set-up model (reset first) with one sample of `kick` and listens for `seconds`: it
// rings when the last quarter is still above 1e-3 and holds at least 90 % of the third
// quarter's peak; hz is the frequency of what is left in the second half.
struct Ringing {
    bool rings;
    double hz;
};

inline Ringing listenForRinging(ov::FilterModel& f, double rate, double seconds = 1.0, float kick = 0.1f) {
    f.reset();
    std::vector<float> x(static_cast<std::size_t>(seconds * rate), 0.0f);
    x[0] = kick;
    const std::vector<float> y = run(f, x);
    float third = 0.0f, last = 0.0f;
    for (std::size_t i = y.size() / 2; i < y.size(); ++i) {
        float& p = i < 3 * y.size() / 4 ? third : last;
        p = std::max(p, std::fabs(y[i]));
    }
    return {last > 1e-3f && last >= 0.9f * third, oscillationHz(y, y.size() / 2, rate)};
}

// The lowest resonance from `from` to `to` in steps of `step` at which the set-up model rings
// (listenForRinging), and the frequency it rings at; resonance -1 when it never does.
struct RingingOnset {
    double resonance;
    double hz;
};

inline RingingOnset findRingingOnset(ov::FilterModel& f, double rate, double from, double to, double step) {
    for (double r = from; r <= to; r += step) {
        f.setResonance(static_cast<float>(r));
        const Ringing ringing = listenForRinging(f, rate);
        if (ringing.rings) return {r, ringing.hz};
    }
    return {-1.0, 0.0};
}

inline bool allFinite(const std::vector<float>& y) {
    for (float v : y)
        if (!std::isfinite(v)) return false;
    return true;
}

inline float peak(const std::vector<float>& y, std::size_t first = 0) {
    float p = 0.0f;
    for (std::size_t i = first; i < y.size(); ++i) p = std::max(p, std::fabs(y[i]));
    return p;
}

}  // namespace bench
