#pragma once
// ov::WahSweepTable: the swept range of a band or synthesizer wah, 257 geometric points from
// the heel frequency to the toe frequency (entry j = lo x (hi / lo)^(j / 256)), each with its
// prewarped tuning tan(pi min(0.45 rate, f) / rate). A sweep position 0..1 reads both by linear
// interpolation, so the per-sample glide costs no transcendental.
// Ranges: MU-TRON 200..3200 Hz, MORLEY 300..3000 Hz, the synthesizer models 150..4800 Hz.
// Built in prepare (no allocation: fixed arrays).
#include <cstdint>

namespace ov {

class WahSweepTable {
public:
    static constexpr int32_t kSegments = 256;

    void build(double loHz, double hiHz, double sampleRate);

    struct Point {
        double hz;
        double tuning;
    };
    // The interpolated point at position q (clamped 0..1).
    Point at(double q) const;

    double loHz() const { return hz_[0]; }
    double hiHz() const { return hz_[kSegments]; }

private:
    double hz_[kSegments + 1] = {};
    double tuning_[kSegments + 1] = {};
};

}  // namespace ov
