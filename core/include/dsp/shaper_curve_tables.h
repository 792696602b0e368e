#pragma once
// log cosh x and tanh x on a grid of 256 points per unit over [0, 128], for the shapers' 8x
// TAPE kernel, which evaluates the tanh antiderivative eight times per sample.
//
// shaperCurveTables() returns one block of 2 x 32769 doubles over x = i/256, i = 0..32768:
// block 0 log cosh x, block 1 tanh x. Negative arguments read them at |x|, since log cosh is
// even and the magnitude of its slope is tanh |x|. The block is built on the first call
// (thread-safe static initialisation; the shaper's prepare makes that call, off the audio
// thread) and freed when the library unloads. Size 0.5 MiB.
//
// logCoshTable(x): cubic Hermite between grid points with the tanh column as slope (absolute
// error below 1.5e-12), the exact logCosh from |x| = 128 on and for NaN.
// Cost per lookup: one multiply, one floor, four loads, a cubic.
#include <cmath>

#include "dsp/tanh_log_cosh_table.h"

namespace ov {

inline constexpr int kShaperCurvePoints = 32769;
inline constexpr int kShaperCurvePerUnit = 256;
inline constexpr double kShaperCurveLimit = 128.0;

const double* shaperCurveTables();

// logCoshTable on the block shaperCurveTables() returned (a caller that looks up many values
// fetches the block once).
inline double logCoshTableIn(const double* v, double x) {
    const double ax = std::fabs(x);
    if (!(ax < kShaperCurveLimit)) return logCosh(x);
    const double s = ax * kShaperCurvePerUnit;
    const int i = static_cast<int>(s);  // floor: s >= 0
    const double t = s - i;
    const double* d = v + kShaperCurvePoints;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const double h00 = 2.0 * t3 - 3.0 * t2 + 1.0;
    const double h10 = t3 - 2.0 * t2 + t;
    const double h01 = 3.0 * t2 - 2.0 * t3;
    const double h11 = t3 - t2;
    constexpr double step = 1.0 / kShaperCurvePerUnit;
    return h00 * v[i] + h10 * d[i] * step + h01 * v[i + 1] + h11 * d[i + 1] * step;
}

inline double logCoshTable(double x) { return logCoshTableIn(shaperCurveTables(), x); }

}  // namespace ov
