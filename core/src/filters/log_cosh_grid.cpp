#include "filters/log_cosh_grid.h"

#include "dsp/tanh_log_cosh_table.h"

namespace ov {

LogCoshGrid::LogCoshGrid() {
    auto point = [](int i) {
        const double x = static_cast<double>(i) / kPointsPerUnit;
        return LogCoshAndSlope{ov::logCosh(x), std::tanh(x)};
    };
    constexpr double h = 1.0 / kPointsPerUnit;
    LogCoshAndSlope a = point(0);
    for (int i = 0; i + 1 < kSize; ++i) {
        const LogCoshAndSlope b = point(i + 1);
        // The quintic with the value, slope and curvature (times powers of h) of log cosh at
        // both ends: c0 and c1 from the left end, c3..c5 from what the left end's Taylor
        // polynomial misses at the right end.
        const double c1 = h * a.slope;
        const double c2 = 0.5 * h * h * (1.0 - a.slope * a.slope);
        const double slope1 = h * b.slope;
        const double curve1 = h * h * (1.0 - b.slope * b.slope);
        const double dA = b.value - (a.value + c1 + c2);
        const double dB = slope1 - (c1 + 2.0 * c2);
        const double dC = curve1 - 2.0 * c2;
        Cell& cell = cells_[i];
        cell.logCosh0 = a.value;
        cell.tanh0 = a.slope;
        cell.c2 = c2;
        cell.c3 = 10.0 * dA - 4.0 * dB + 0.5 * dC;
        cell.c4 = -15.0 * dA + 7.0 * dB - dC;
        cell.c5 = 6.0 * dA - 3.0 * dB + 0.5 * dC;
        cell.logCosh1 = b.value;
        cell.tanh1 = b.slope;
        a = b;
    }
}

}  // namespace ov
