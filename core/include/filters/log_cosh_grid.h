#pragma once
// ov::LogCoshGrid: log cosh x and its slope tanh x from a coarse grid, for the antiderivative
// anti-aliased tanh of the ladder and the OTA state-variable filter. 5121 points x_i = i/256
// over [0, 20], each holding (log cosh x_i, tanh x_i). Between points the value is the cubic
// Hermite interpolant of log cosh with the tanh column as its slopes, and the slope returned is
// that interpolant's own derivative, so value and slope are exactly consistent (the Newton
// solvers need F' to be the derivative of F, not a separately rounded tanh). Beyond 20 the
// forms are exact: |x| - ln 2 and +-1.
//
// Built once on first use (thread-safe static), read-only afterwards. 80 KiB.
// Cost per evaluation: one truncation, two 16-byte loads, two cubics.
#include <cmath>
#include <numbers>

namespace ov {

struct LogCoshAndSlope {
    double value;  // log cosh x
    double slope;  // d/dx of value, ~tanh x
};

class LogCoshGrid {
public:
    static constexpr int kPointsPerUnit = 256;
    static constexpr double kLimit = 20.0;
    static constexpr int kSize = 20 * kPointsPerUnit + 1;

    static const LogCoshGrid& get() {
        static const LogCoshGrid grid;
        return grid;
    }

    LogCoshAndSlope eval(double x) const {
        const double ax = std::fabs(x);
        if (!(ax < kLimit)) return {ax - std::numbers::ln2, std::copysign(1.0, x)};
        const double p = ax * kPointsPerUnit;
        const int i = static_cast<int>(p);
        const double t = p - i;
        const double t2 = t * t;
        const double t3 = t2 * t;
        constexpr double h = 1.0 / kPointsPerUnit;
        const Point& a = points_[i];
        const Point& b = points_[i + 1];
        const double value = (2.0 * t3 - 3.0 * t2 + 1.0) * a.logCosh + (t3 - 2.0 * t2 + t) * a.tanh * h +
                             (3.0 * t2 - 2.0 * t3) * b.logCosh + (t3 - t2) * b.tanh * h;
        const double slope =
            kPointsPerUnit * ((6.0 * t2 - 6.0 * t) * a.logCosh + (3.0 * t2 - 4.0 * t + 1.0) * a.tanh * h +
                              (6.0 * t - 6.0 * t2) * b.logCosh + (3.0 * t2 - 2.0 * t) * b.tanh * h);
        return {value, std::copysign(slope, x)};
    }
    double value(double x) const { return eval(x).value; }

private:
    LogCoshGrid();

    struct Point {
        double logCosh;
        double tanh;
    };
    Point points_[kSize];
};

}  // namespace ov
