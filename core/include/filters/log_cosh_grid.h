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
// Cost per evaluation: one truncation, two 16-byte loads, a cubic and its derivative.
#include <cmath>
#include <numbers>

namespace ov {

struct LogCoshAndSlope {
    double value;  // log cosh x
    double slope;  // d/dx of value, ~tanh x
};

// The cubic Hermite interpolant on one grid interval [x_i, x_i + 1/kPointsPerUnit] through the
// values y0, y1 with slopes m0, m1 (per unit of x), at fraction t of the interval, and its
// derivative with respect to x. Written as y0 + c1 t + c2 t^2 + c3 t^3 summed in two halves, so
// the chain from t to the result is short and the derivative shares the coefficients.
template <int kPointsPerUnit>
inline LogCoshAndSlope hermiteLogCosh(double y0, double y1, double m0, double m1, double t) {
    constexpr double h = 1.0 / kPointsPerUnit;
    const double dy = y1 - y0;
    const double c2 = 3.0 * dy - h * (2.0 * m0 + m1);
    const double c3 = h * (m0 + m1) - 2.0 * dy;
    const double tc3 = t * c3;
    const double value = (y0 + t * (h * m0)) + (t * t) * (c2 + tc3);
    const double slope = m0 + (t * kPointsPerUnit) * (2.0 * c2 + 3.0 * tc3);
    return {value, slope};
}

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
        const Point& a = points_[i];
        const Point& b = points_[i + 1];
        const LogCoshAndSlope f = hermiteLogCosh<kPointsPerUnit>(a.logCosh, b.logCosh, a.tanh, b.tanh, p - i);
        return {f.value, std::copysign(f.slope, x)};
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
