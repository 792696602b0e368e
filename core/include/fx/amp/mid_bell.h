#pragma once
// The bass models' mid section: a peaking bell whose gain follows `amp_mid`, from the cut in dB
// at 0 through 0 dB at 0.5 to the boost in dB at 1 (linear in dB on each half). With
// A = 10^(g/40) and w = 2 pi min(0.45 R, f) the analog peaking prototype
// (s^2 + s w A / Q + w^2) / (s^2 + s w / (Q A) + w^2) is mapped by the bilinear transform at the
// rate R it runs at (no pre-warping); at 0 dB it passes the signal unchanged. Cost per sample: a
// biquad; design in the setters.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/amp/analog_section.h"

namespace ov {

// The bell's gain in dB at knob m.
inline double midBellGainDb(double m, double cutDb, double boostDb) {
    return m < 0.5 ? (1.0 - 2.0 * m) * cutDb : (2.0 * m - 1.0) * boostDb;
}

class MidBell {
public:
    // values {frequency Hz, Q, cut dB, boost dB}.
    void design(const double (&values)[4], double mid, double rate) {
        const double g = midBellGainDb(mid, values[2], values[3]);
        if (!(values[0] > 0.0) || !(values[1] > 0.0) || g == 0.0 || !std::isfinite(g)) {
            section_.setPassThrough();
            return;
        }
        const double a = std::pow(10.0, g / 40.0);
        const double w = 2.0 * std::numbers::pi * std::min(0.45 * rate, values[0]);
        const double q = values[1];
        const double b[3] = {w * w, w * a / q, 1.0};
        const double d[3] = {w * w, w / (q * a), 1.0};
        section_.design(b, d, 2.0 * rate);
    }
    void reset() { section_.reset(); }
    double process(double x) { return section_.process(x); }

private:
    AnalogSection<2> section_;
};

}  // namespace ov
