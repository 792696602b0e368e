#pragma once
// The fat stage's linear designs: the first-order shelf that tilts (colour) and emphasises
// (TAPE), and the DC blocker after its curves. Peaking sections come from the cookbook design
// (fx/cabinet/cabinet_filter_designs.h).
//
// setFatShelf(section, f, a, c, rate): gain a at DC and c at half the rate, corner f limited to
// 0.45 x rate; K = tan(pi f / rate), u = sqrt(c / a), v = sqrt(a / c), n = u K + 1:
// b0 = (v K + 1) c / n, b1 = (v K - 1) c / n, a1 = (u K - 1) / n.
// FatDcBlocker: y = (x - x_prev) + (1 - c) y_prev with c the one-pole coefficient of its corner
// (5 Hz). States cleaned. Plain data.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "fx/first_order_section.h"

namespace ov {

inline void setFatShelf(FirstOrderSection& s, double cornerHz, double dcGain, double topGain, double sampleRate) {
    const double k = std::tan(std::numbers::pi * std::min(0.45 * sampleRate, cornerHz) / sampleRate);
    const double u = std::sqrt(topGain / dcGain);
    const double v = std::sqrt(dcGain / topGain);
    const double n = u * k + 1.0;
    s.b0 = (v * k + 1.0) * topGain / n;
    s.b1 = (v * k - 1.0) * topGain / n;
    s.a1 = (u * k - 1.0) / n;
}

// 1 - exp(-2 pi f / rate), f limited to 0.45 x rate.
inline double fatOnePoleCoef(double hz, double sampleRate) {
    return 1.0 - std::exp(-2.0 * std::numbers::pi * std::min(0.45 * sampleRate, hz) / sampleRate);
}

struct FatDcBlocker {
    double retain = 1.0;  // 1 - the corner's coefficient
    double x1 = 0.0;
    double y1 = 0.0;

    double process(double x) {
        const double y = (x - x1) + retain * y1;
        x1 = cleanState(x);
        y1 = cleanState(y);
        return y1;
    }
    void reset() { x1 = y1 = 0.0; }
};

}  // namespace ov
