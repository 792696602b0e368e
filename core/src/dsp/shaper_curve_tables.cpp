/*
 * Samples logCosh and tanh at x = i / kShaperCurvePerUnit into one block, built on the first call
 * and shared by later ones: the logCosh values first, tanh from index kShaperCurvePoints on.
 */
#include "dsp/shaper_curve_tables.h"

#include <memory>

namespace ov {

namespace {

std::unique_ptr<double[]> buildShaperCurveTables() {
    auto block = std::make_unique<double[]>(2 * kShaperCurvePoints);
    for (int i = 0; i < kShaperCurvePoints; ++i) {
        const double x = static_cast<double>(i) / kShaperCurvePerUnit;
        const double lc = logCosh(x);
        const double th = std::tanh(x);
        block[i] = lc;
        block[kShaperCurvePoints + i] = th;
    }
    return block;
}

}  // namespace

const double* shaperCurveTables() {
    static const std::unique_ptr<double[]> block = buildShaperCurveTables();
    return block.get();
}

}  // namespace ov
