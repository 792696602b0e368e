#pragma once
// log cosh x with its slope tanh x to double precision, for the antiderivative anti-aliased
// tanh when it is evaluated "exactly" rather than from the coarse log-cosh grid. It reads the
// shared 1024-points-per-unit table (dsp/tanh_log_cosh_table.h): log cosh is the cubic Hermite
// interpolant of the log cosh column with the tanh column as its slopes (error ~5e-15), and the
// slope returned is that interpolant's derivative (error ~1e-11 against tanh; the antiderivative
// step only feeds it to the Newton solver's derivative and to the rare midpoint case). Below
// |x| = 0.0625 both come from their Taylor series, so differences of nearby small values keep
// their relative accuracy; from |x| = 20 on the forms are exact (|x| - ln 2 and +-1). NaN in,
// NaN out. Cost: about 30 instructions, against about 25 ns for exp + log1p + a division.
#include <cmath>
#include <numbers>

#include "dsp/tanh_log_cosh_table.h"
#include "filters/log_cosh_grid.h"

namespace ov {

inline LogCoshAndSlope exactLogCoshAndTanh(double x) {
    using Table = TanhLogCoshTable;
    const double ax = std::fabs(x);
    if (ax < Table::kSeriesLimit) {
        const double u = x * x;
        const double logCosh = u * (0.5 - u * (1.0 / 12.0 - u * (1.0 / 45.0 - u * (17.0 / 2520.0 - u * (31.0 / 14175.0)))));
        const double tanh = x * (1.0 - u * (1.0 / 3.0 - u * (2.0 / 15.0 - u * (17.0 / 315.0 - u * (62.0 / 2835.0)))));
        return {logCosh, tanh};
    }
    if (!(ax < Table::kLimit)) return {ax - std::numbers::ln2, ax == ax ? std::copysign(1.0, x) : x};
    const double p = ax * Table::kPointsPerUnit;
    const int i = static_cast<int>(p);  // floor: p >= 0
    const Table& table = Table::get();
    const Table::Entry& e0 = table.entry(i);
    const Table::Entry& e1 = table.entry(i + 1);
    const LogCoshAndSlope f =
        hermiteLogCosh<Table::kPointsPerUnit>(e0.logCosh, e1.logCosh, e0.tanh, e1.tanh, p - i);
    return {f.value, std::copysign(f.slope, x)};
}

}  // namespace ov
