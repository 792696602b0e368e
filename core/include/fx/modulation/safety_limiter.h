#pragma once
// ov::SafetyLimiter: the modulation slot's last guard against runaway feedback. A peak above
// 4.9 pulls the gain down at once to 4.9 / peak; otherwise the gain recovers towards 1 with an
// 80 ms one-pole (coefficient 1 - exp(-1 / (0.08 x rate))), and never above 4.9 / peak, so no
// sample leaves above the ceiling, not even on the step where the release resumes.
// The gain is snapped to exactly 1 once it is within 1e-6 of it, so an owner that waits for a
// gain of exactly 1 (the chain's sleep test) is not kept awake forever. It is kept in double: in
// single precision gain += (1 - gain) x coefficient stalls where the step falls below half a unit
// in the last place, about 1.1e-4 below 1 at 48 kHz, which no 1e-6 snap would ever reach.
// A peak that is not finite counts as no peak. Cost: a compare, a divide only while limiting.
#include <cmath>

namespace ov {

struct SafetyLimiter {
    static constexpr double kCeiling = 4.9;
    static constexpr double kSnap = 1e-6;
    static constexpr double kReleaseSeconds = 0.08;

    double gain = 1.0;
    double releaseCoefficient = 0.0;

    void prepare(double sampleRate) {
        releaseCoefficient = 1.0 - std::exp(-1.0 / (kReleaseSeconds * sampleRate));
        gain = 1.0;
    }
    void reset() { gain = 1.0; }

    // The gain for a sample whose peak magnitude is `peak`.
    double step(double peak) {
        const double ceilingGain = peak > kCeiling && std::isfinite(peak) ? kCeiling / peak : 1.0;
        if (ceilingGain < gain) {
            gain = ceilingGain;
            return gain;
        }
        gain += (1.0 - gain) * releaseCoefficient;
        if (1.0 - gain <= kSnap) gain = 1.0;
        if (gain > ceilingGain) gain = ceilingGain;
        return gain;
    }
};

}  // namespace ov
