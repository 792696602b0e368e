#pragma once
// e^x on a grid of 1024 points per unit over [-32, 24], for the exponential junction laws
// (diodes, transistors) of the effects' circuit solvers.
//
// Entry i holds e^x at x = i / 1024 - 32, i = 0..57344, computed in double; entry 57344 is
// e^24 = kExp24. Readers interpolate linearly (relative error at most h^2/8 = 1.2e-7). Below
// -32 the value is 0 (e^-32 = 1.3e-14 is already below any junction current that matters);
// from 24 on, the value-only lookup returns the exact e^x, the lookup with slope continues the
// tangent line so a Newton solver never sees an overflow.
//
// Built once when the library loads, read-only afterwards from any thread. Size 448 KiB.
// Cost per lookup: one add, one multiply, one floor, two loads, one lerp.
#include <cmath>

namespace ov {

// e^24 in double, the value of the table's last entry.
inline constexpr double kExp24 = 0x1.8ab7fb5475fb7p+34;  // 26489122129.843472

// A value and its derivative with respect to the argument.
struct ValueSlope {
    double value;
    double slope;
};

class ExpTable {
public:
    static constexpr int kPointsPerUnit = 1024;
    static constexpr double kLow = -32.0;
    static constexpr double kHigh = 24.0;
    static constexpr int kSize = 56 * kPointsPerUnit + 1;

    static const ExpTable& get() {
        static const ExpTable table;
        return table;
    }

    // e^x: 0 at or below -32, interpolated up to 24, exact (std::exp) from 24 on. NaN gives NaN.
    double exp(double x) const {
        if (x <= kLow) return 0.0;
        if (x < kHigh) return interpolate(x);
        return std::exp(x);
    }

    // e^x with its derivative (equal to the value inside the grid): 0 and 0 at or below -32;
    // from 24 on the tangent at 24, e^24 (1 + x - 24) with slope e^24.
    ValueSlope expWithSlope(double x) const {
        if (x <= kLow) return {0.0, 0.0};
        if (x < kHigh) {
            const double v = interpolate(x);
            return {v, v};
        }
        return {kExp24 * (1.0 + (x - kHigh)), kExp24};
    }

    double entry(int i) const { return entries_[i]; }

private:
    static constexpr int kLastInterval = kSize - 2;

    ExpTable();

    double interpolate(double x) const {
        // x + 32 can round up to 56 for x just below 24: the last interval then serves it.
        const double p = (x - kLow) * kPointsPerUnit;
        const int i = p < kLastInterval ? static_cast<int>(p) : kLastInterval;  // floor: p > 0
        const double t = p - i;
        const double* e = entries_ + i;
        return e[0] + t * (e[1] - e[0]);
    }

    double entries_[kSize];
};

}  // namespace ov
