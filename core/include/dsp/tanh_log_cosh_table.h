#pragma once
// tanh x and log cosh x on a grid of 1024 points per unit over [0, 20], for the per-sample
// circuit solvers and clip curves that would otherwise call tanh, exp and log1p every sample.
//
// Entry i holds (tanh x, log cosh x) at x = i / 1024, i = 0..20480, computed in double.
// Readers interpolate with cubic Hermite: the table carries each column's derivative for free
// (d/dx log cosh = tanh, d/dx tanh = 1 - tanh^2), so 1024 points per unit reach ~1e-14.
// Below |x| = 0.0625 a short Taylor series is used instead (relative accuracy where the values
// are tiny); from |x| = 20 on both are exact in double (tanh = +-1, log cosh = |x| - ln 2).
//
// Built once when the library loads (get() is a function-local static, forced at load by the
// defining file), read-only afterwards from any thread. Size 320 KiB.
// Cost per lookup: one multiply, one floor, two 16-byte loads, a cubic.
#include <cmath>
#include <numbers>

namespace ov {

// log cosh x in the overflow-free form log1p(e^(-2|x|)) + |x| - ln 2 (even in x; the first
// antiderivative of tanh, zero at 0). Exact reference for the table and the clip curves.
inline double logCosh(double x) {
    const double ax = std::fabs(x);
    return std::log1p(std::exp(-2.0 * ax)) + ax - std::numbers::ln2;
}

class TanhLogCoshTable {
public:
    struct Entry {
        double tanh;
        double logCosh;
    };

    static constexpr int kPointsPerUnit = 1024;
    static constexpr double kLimit = 20.0;  // end of the grid; exact forms beyond
    static constexpr int kSize = 20 * kPointsPerUnit + 1;
    static constexpr double kSeriesLimit = 0.0625;

    static const TanhLogCoshTable& get() {
        static const TanhLogCoshTable table;
        return table;
    }

    // tanh x; odd, +-1 from |x| = 20, NaN passes through.
    double tanh(double x) const {
        const double ax = std::fabs(x);
        if (ax < kSeriesLimit) {
            const double u = x * x;
            return x * (1.0 - u * (1.0 / 3.0 - u * (2.0 / 15.0 - u * (17.0 / 315.0 - u * (62.0 / 2835.0)))));
        }
        if (ax < kLimit) {
            const double p = ax * kPointsPerUnit;
            const int i = static_cast<int>(p);  // floor: p >= 0
            const double t = p - i;
            const Entry* e = entries_ + i;
            const double y0 = e[0].tanh;
            const double y1 = e[1].tanh;
            const double y = hermite(y0, y1, 1.0 - y0 * y0, 1.0 - y1 * y1, t);
            return std::copysign(y, x);
        }
        return ax >= kLimit ? std::copysign(1.0, x) : x;
    }

    // log cosh x; even, |x| - ln 2 from |x| = 20, NaN passes through.
    double logCosh(double x) const {
        const double ax = std::fabs(x);
        if (ax < kSeriesLimit) {
            const double u = x * x;
            return u * (0.5 - u * (1.0 / 12.0 - u * (1.0 / 45.0 - u * (17.0 / 2520.0 - u * (31.0 / 14175.0)))));
        }
        if (ax < kLimit) {
            const double p = ax * kPointsPerUnit;
            const int i = static_cast<int>(p);  // floor: p >= 0
            const Entry* e = entries_ + i;
            return hermite(e[0].logCosh, e[1].logCosh, e[0].tanh, e[1].tanh, p - i);
        }
        return ax - std::numbers::ln2;
    }

    const Entry& entry(int i) const { return entries_[i]; }

private:
    TanhLogCoshTable();

    // Cubic Hermite on the grid step h = 1/1024 between values y0, y1 with slopes m0, m1 (per
    // unit of x) at fraction t of the interval.
    static double hermite(double y0, double y1, double m0, double m1, double t) {
        constexpr double h = 1.0 / kPointsPerUnit;
        const double dy = y1 - y0;
        return y0 + t * (h * m0 + t * (3.0 * dy - h * (2.0 * m0 + m1) + t * (h * (m0 + m1) - 2.0 * dy)));
    }

    Entry entries_[kSize];
};

}  // namespace ov
