// The ladder's stage-gain table and the exact log cosh it runs on, each against its formula
// evaluated independently in long double over the whole domain the ladder reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "filters/ladder_stage_gain.h"
#include "filters/log_cosh_grid.h"

namespace ladder_stage_gain_test {

namespace {

using Long = long double;
const Long kPi = 3.141592653589793238462643383279502884L;
constexpr double kMaxRatio = 0.45;

// fd / rate for fc / rate = r: the design frequency that puts the loop's -180 degree point on
// fc with the half-sample delay included (tan(pi/4) = 1).
Long designRatio(Long r) { return r / std::tan((kPi - kPi * r) / 4.0L); }

// G = t / (1 + t), t = tan(pi fd / rate), fd clamped to 20 Hz .. 0.45 rate.
Long referenceGain(Long r, Long rate) {
    const Long fd = std::clamp(designRatio(r), 20.0L / rate, static_cast<Long>(kMaxRatio));
    const Long t = std::tan(kPi * fd);
    return t / (1.0L + t);
}

double relativeError(double got, Long want) { return static_cast<double>(std::fabs((got - want) / want)); }

// Every processing rate the ladder can run at: host rates, the doubled internal rate, and the
// 2x and 4x oversampling of the top tiers on top of that.
constexpr double kRates[] = {22050.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0, 1536000.0};

TEST(LadderStageGain, TableAndFormulaMatchTheDesignOverTheCutoffRange) {
    const ov::LadderStageGainTable& table = ov::LadderStageGainTable::get();
    const double clamp = table.clampLog2Ratio();
    const double top = std::log2(kMaxRatio);
    double worstTable = 0.0, worstFormula = 0.0;
    for (const double rate : kRates) {
        const double bottom = std::log2(20.0 / rate);
        // Every cell edge (1/128 octave over the top 2.25 octaves below the clamp point, 1/16
        // octave below that) and the ends of the range, with a few ulp on either side ...
        std::vector<double> edges = {bottom, top};
        for (int k = 0; k <= 288; ++k) edges.push_back(clamp - k / 128.0);
        for (double l = clamp - 2.25; l > bottom; l -= 1.0 / 16.0) edges.push_back(l);
        std::vector<double> points;
        for (const double edge : edges) {
            double below = edge, above = edge;
            points.push_back(edge);
            for (int ulp = 0; ulp < 4; ++ulp) {
                points.push_back(below = std::nextafter(below, -1e9));
                points.push_back(above = std::nextafter(above, 1e9));
            }
        }
        // ... and a dense sweep at a step unrelated to the cells.
        for (double l = bottom; l < top; l += 1.0 / 997.0) points.push_back(l);
        for (const double l : points) {
            if (l < bottom || l > top) continue;
            const Long want = referenceGain(std::exp2(static_cast<Long>(l)), rate);
            const double fromTable = table.gain(l, rate);
            const double fromFormula = ov::ladderStageGain(std::exp2(l), rate);
            worstTable = std::max(worstTable, relativeError(fromTable, want));
            worstFormula = std::max(worstFormula, relativeError(fromFormula, want));
            ASSERT_LT(relativeError(fromTable, want), 1e-13) << "rate " << rate << " log2(fc/rate) " << l;
            ASSERT_LT(relativeError(fromFormula, want), 1e-13) << "rate " << rate << " log2(fc/rate) " << l;
        }
    }
    std::printf("[ bench ] stage gain: table %.3g, double formula %.3g (max relative error)\n", worstTable,
                worstFormula);
}

TEST(LadderStageGain, ClampPointAndTheRangesBeyondTheTable) {
    const ov::LadderStageGainTable& table = ov::LadderStageGainTable::get();
    // The clamp point is where the design frequency reaches 0.45 of the rate; from there on G
    // holds tan(0.45 pi) / (1 + tan(0.45 pi)).
    const double clamp = table.clampLog2Ratio();
    EXPECT_NEAR(static_cast<double>(designRatio(std::exp2(static_cast<Long>(clamp)))), kMaxRatio, 1e-13);
    const Long tTop = std::tan(kPi * kMaxRatio);
    const double gTop = static_cast<double>(tTop / (1.0L + tTop));
    for (const double l : {clamp, clamp + 1e-9, 0.5 * (clamp + std::log2(kMaxRatio)), std::log2(kMaxRatio)})
        EXPECT_NEAR(table.gain(l, 48000.0), gTop, 1e-15 * gTop) << l;
    EXPECT_LT(table.gain(clamp - 1e-6, 48000.0), gTop);

    // Below 2^-20 of the rate (a rate above 20 MHz) the formula takes over: still the design.
    constexpr double kHugeRate = 8.0e7;
    for (double l = std::log2(20.0 / kHugeRate); l < -19.0; l += 0.0625) {
        const Long want = referenceGain(std::exp2(static_cast<Long>(l)), kHugeRate);
        EXPECT_LT(relativeError(table.gain(l, kHugeRate), want), 1e-13) << l;
    }
}

// A cursor carried from lookup to lookup must give exactly the plain lookup, whether it stays
// in its cell, crosses cell and region edges (the last cells of both regions, the clamp
// point) either way, jumps, or the ratio leaves the table at the bottom.
TEST(LadderStageGain, ACursorCarriedAlongGivesThePlainLookup) {
    const ov::LadderStageGainTable& table = ov::LadderStageGainTable::get();
    const double clamp = table.clampLog2Ratio();
    const double fine = clamp - 2.25;  // where the 1/128-octave cells begin
    std::vector<double> path;
    for (double l = -12.0; l < std::log2(kMaxRatio); l += 1.0 / 700.0) path.push_back(l);
    for (double l = std::log2(kMaxRatio); l > -12.0; l -= 1.0 / 300.0) path.push_back(l);
    for (const double edge : {fine, clamp}) {
        double below = edge, above = edge;
        for (int ulp = 0; ulp < 4; ++ulp) {
            path.push_back(below = std::nextafter(below, -1e9));
            path.push_back(above = std::nextafter(above, 1e9));
        }
    }
    for (const double l : {-3.0, clamp + 0.1, -9.0, clamp - 1e-9, -21.0, -20.5, -5.0, fine - 1e-12, fine})
        path.push_back(l);
    ov::LadderStageGainTable::Cursor cursor;
    int moves = 0;
    for (const double l : path) {
        const double* before = cursor.coefs;
        ASSERT_EQ(table.gain(l, 96000.0, cursor), table.gain(l, 96000.0)) << "log2(fc/rate) " << l;
        moves += cursor.coefs != before;
    }
    // The creeping sweeps stay in a cell for many lookups: the cursor is being used.
    EXPECT_LT(moves, static_cast<int>(path.size()) / 4);
}

// log cosh x = log1p(2 sinh^2(x/2)): no cancellation near 0.
Long referenceLogCosh(Long x) {
    const Long s = std::sinh(x / 2.0L);
    return std::log1p(2.0L * s * s);
}

// Bounds: the value within 6e-16 per unit of |x| (at least 6e-16), and within 1e-9 |x|^3 (plus
// its own rounding) in the first grid cell, where log cosh is x^2/2 and a wrong curvature term
// would show as x^2;
// the slope within 3e-13 for |x| <= 2 and 3e-12 beyond, the grid values' rounding divided by
// the cell width. Odd and even symmetry, the exact forms from 20 on, and tiny |x|.
TEST(LogCoshGrid, EvalExactMatchesLogCoshAndTanh) {
    const ov::LogCoshGrid& grid = ov::LogCoshGrid::get();
    std::vector<double> xs;
    for (double x = 0.0; x < 25.0; x += 1.0 / 1013.0) xs.push_back(x);
    for (int i = 0; i <= 20 * 256; i += 17) xs.push_back(i / 256.0);  // grid points
    for (const double x : {1e-150, 1e-20, 1e-8, 1e-4, 1.0 / 512.0, std::nextafter(20.0, 0.0), 20.0, 20.5})
        xs.push_back(x);
    double worstValue = 0.0, worstSlope = 0.0;
    for (const double x : xs) {
        const Long wantValue = referenceLogCosh(x);
        const Long wantSlope = std::tanh(static_cast<Long>(x));
        for (const double sx : {x, -x}) {
            const ov::LogCoshAndSlope got = grid.evalExact(sx);
            const double valueError = static_cast<double>(std::fabs(got.value - wantValue));
            const double slopeError = static_cast<double>(std::fabs(got.slope - (sx < 0 ? -wantSlope : wantSlope)));
            ASSERT_LE(valueError, 6e-16 * std::max(1.0, x)) << "x " << sx;
            ASSERT_LE(slopeError, x <= 2.0 ? 3e-13 : 3e-12) << "x " << sx;
            if (x < 1.0 / 256.0) {
                ASSERT_LE(valueError, 1e-9 * x * x * x + 2.5e-16 * static_cast<double>(wantValue)) << "x " << sx;
            }
            worstValue = std::max(worstValue, valueError / std::max(1.0, x));
            worstSlope = std::max(worstSlope, slopeError / std::max(1.0, x));
        }
    }
    std::printf("[ bench ] evalExact: value %.3g, slope %.3g (abs error per unit of |x| above 1)\n", worstValue,
                worstSlope);
}

}  // namespace

}  // namespace ladder_stage_gain_test
