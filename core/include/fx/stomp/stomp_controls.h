#pragma once
// What the pedal frame hands its circuits once per base-rate sample: the smoothed controls and
// the variant, and the period's clipping counter that the circuits feed (one evaluation per
// oversampled sample, clipped when any clipping element of the circuit conducts in it).
#include <cstdint>

namespace ov {

struct StompControls {
    double drive;    // 0.02..100
    double tone;     // 0..1
    double cleanup;  // 0..1
    int32_t variant; // 0..2
};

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

}  // namespace ov
