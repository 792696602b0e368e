#pragma once
// ov::LogCoshGrid: log cosh x and its slope tanh x from a coarse grid, for the antiderivative
// anti-aliased tanh of the ladder and the OTA state-variable filter. 5121 points x_i = i/256
// over [0, 20], each holding (log cosh x_i, tanh x_i). Between points the value is the cubic
// Hermite interpolant of log cosh with the tanh column as its slopes, and the slope returned is
// that interpolant's own derivative, so value and slope are exactly consistent (the Newton
// solvers need F' to be the derivative of F, not a separately rounded tanh). Beyond 20 the
// forms are exact: |x| - ln 2 and +-1.
//
// The points are stored per cell, both ends together with the cell's quintic coefficients (for
// evalExact), 64 bytes aligned: an evaluation of either kind reads one cache line.
//
// Built once on first use (thread-safe static), read-only afterwards. 320 KiB.
// Cost per evaluation: one truncation, one cache line, a cubic or quintic and its derivative.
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
        const Cell& c = cells_[i];
        const LogCoshAndSlope f = hermiteLogCosh<kPointsPerUnit>(c.logCosh0, c.logCosh1, c.tanh0, c.tanh1, p - i);
        return {f.value, std::copysign(f.slope, x)};
    }
    double value(double x) const { return eval(x).value; }

    // log cosh x and tanh x from the same points: the quintic Hermite interpolant, which also
    // matches the second derivative of log cosh, 1 - tanh^2, at both ends of the interval; the
    // slope is its derivative. The value is within 6e-16 per unit of |x| (a few ulp); the slope
    // within 3e-13 up to |x| = 2 and about 2e-12 beyond, the rounding of the grid's values divided by
    // the cell width. In the first cell the error vanishes like x^3 (below 1e-9 x^3), so ratios
    // of small differences keep their relative accuracy. From |x| = 20 on: |x| - ln 2 and +-1.
    // Cost: about 20 flops on coefficients stored with the cell.
    LogCoshAndSlope evalExact(double x) const {
        const double ax = std::fabs(x);
        if (!(ax < kLimit)) return {ax - std::numbers::ln2, std::copysign(1.0, x)};
        const double p = ax * kPointsPerUnit;
        const int i = static_cast<int>(p);
        const double t = p - i;
        const Cell& c = cells_[i];
        // p(t) = y0 + c1 t + c2 t^2 + c3 t^3 + c4 t^4 + c5 t^5; c1 = tanh0 / kPointsPerUnit (exact).
        const double c1 = c.tanh0 * (1.0 / kPointsPerUnit);
        const double t2 = t * t;
        const double value = (c.logCosh0 + t * c1) + t2 * ((c.c2 + t * c.c3) + t2 * (c.c4 + t * c.c5));
        const double slope =
            c.tanh0 + kPointsPerUnit * t * ((2.0 * c.c2 + 3.0 * t * c.c3) + t2 * (4.0 * c.c4 + 5.0 * t * c.c5));
        return {value, std::copysign(slope, x)};
    }

private:
    LogCoshGrid();

    // One grid interval [x_i, x_i+1]: log cosh and tanh at both ends, and the coefficients c2..c5
    // of the quintic in the cell fraction t that also matches 1 - tanh^2 at both ends.
    struct alignas(64) Cell {
        double logCosh0, tanh0;
        double c2, c3, c4, c5;
        double logCosh1, tanh1;
    };
    Cell cells_[kSize - 1];
};

}  // namespace ov
