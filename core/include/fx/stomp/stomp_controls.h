#pragma once
// What the pedal frame hands its circuits once per base-rate sample: the smoothed controls and
// the variant, the period's clipping counter that the circuits feed (one evaluation per
// oversampled sample, clipped when any clipping element of the circuit conducts in it), and the
// solver statistics of the Newton-solved circuits.
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov {

struct StompControls {
    double drive;    // 0.02..100
    double tone;     // 0..1
    double cleanup;  // 0..1
    int32_t variant; // 0..2
};

// The wiper position of a log-taper drive pot (KLON's gain, FACE's fuzz): the drive's place
// between 0.02 and 100 on a log scale, kept inside [0.001, 0.999] so neither section of the pot
// reaches 0 ohm.
inline double drivePotPosition(double drive) {
    return std::clamp(std::log(std::max(drive, 0.02) / 0.02) / std::log(5000.0), 0.001, 0.999);
}

struct StompClipCounts {
    uint32_t clipped = 0;
    uint32_t evaluated = 0;

    void add(bool clipping) {
        ++evaluated;
        if (clipping) ++clipped;
    }
    // Clipped evaluations / all evaluations, 0 when none were counted.
    float fraction() const { return evaluated > 0 ? static_cast<float>(clipped) / static_cast<float>(evaluated) : 0.0f; }
};

// The Newton-solved circuits' statistics (KLON, FACE): oversampled samples solved, samples
// flagged (the iteration did not settle, or a limiter or an out-of-range operating point was
// met) and Newton iterations taken. Kept until cleared.
struct StompSolverStats {
    uint64_t solved = 0;
    uint64_t flagged = 0;
    uint64_t iterations = 0;

    double meanIterations() const { return solved > 0 ? static_cast<double>(iterations) / solved : 0.0; }
    double flaggedShare() const { return solved > 0 ? static_cast<double>(flagged) / solved : 0.0; }
};

}  // namespace ov
