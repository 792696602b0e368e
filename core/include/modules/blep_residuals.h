#pragma once
// Band-limited step and ramp residuals, and the 32-sample ring the oscillators add them into.
//
// Both tables derive from one kernel, a Kaiser-windowed sinc (beta 9.51, 32 samples wide) with
// its cutoff at 0.2375 of the sample rate. The step table holds the kernel's running integral
// minus the ideal unit step, the ramp table the integral of that minus the ideal unit ramp
// max(x, 0): what has to be added to a naive waveform around a jump of height 1 (or a slope
// change of 1 per sample) so that the jump is band-limited. Each table is 32 segments of 65
// points: segment s (s = -16..15) covers offsets x = s .. s + 1 from the event in steps of 1/64.
// Built once on first use (about 2049 Bessel evaluations), read-only afterwards, shared by every
// oscillator of the process.
//
// ResidualRing is an oscillator's pending output: a naive sample enters it, and leaves it 16
// samples later together with every residual added around it. Cost of an event: 32
// interpolated table reads (four at a time where SSE2 is); of a sample: one add and one read.
#include <cstdint>

namespace ov {

inline constexpr int kResidualSegments = 32;
inline constexpr int kResidualPoints = 65;
inline constexpr int kResidualHalfWidth = 16;  // samples each side of an event

using ResidualTable = float[kResidualSegments][kResidualPoints];
// The same values point by point: column k holds point k of every segment, in segment order
// (what ResidualRing::add reads, one point pair for all 32 segments of an event).
using ResidualColumns = float[kResidualPoints][kResidualSegments];

struct ResidualTables {
    ResidualTable step;  // band-limited step minus the ideal step
    ResidualTable ramp;  // band-limited ramp minus the ideal ramp
    ResidualColumns stepColumns;  // step, point by point
    ResidualColumns rampColumns;  // ramp, point by point
};

// The shared tables (built on the first call, thread-safe).
const ResidualTables& residualTables();

// Residual of `table` at offset x (-16 < x < 16) from the event: segment floor(x), linear
// interpolation between the 65 points. 0 outside the table.
double residualAt(const ResidualTable& table, double x);

class ResidualRing {
public:
    static constexpr int kSize = 32;
    static constexpr int kLatency = 16;  // samples from push to output

    void clear();

    // Adds amplitude x residual around an event at `fraction` of the interval that starts at the
    // sample about to be pushed: ring slot (index + i) receives the residual at x = i - fraction
    // for i = -16..15. Events of the previous interval pass a fraction in (-1, 0]. `table` is a
    // residual's columns (ResidualTables::stepColumns or rampColumns).
    void add(const ResidualColumns& table, double amplitude, double fraction);

    // Adds the naive sample to the current slot and returns the slot that is 16 samples old,
    // clearing it for reuse.
    float push(float naive) {
        ring_[index_] += naive;
        const int32_t out = (index_ + kLatency) & (kSize - 1);
        const float y = ring_[out];
        ring_[out] = 0.0f;
        index_ = (index_ + 1) & (kSize - 1);
        return y;
    }

    int32_t index() const { return index_; }
    float slot(int32_t i) const { return ring_[i & (kSize - 1)]; }

private:
    float ring_[kSize] = {};
    int32_t index_ = 0;
};

}  // namespace ov
