// Load-time math tables and the polynomial sine: every accessor against the library function it
// replaces over its whole domain, at the points where its branch changes, and the tables'
// defining entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>

#include "dsp/exp_inline.h"
#include "dsp/exp_table.h"
#include "dsp/shaper_curve_tables.h"
#include "dsp/sine_turns.h"
#include "dsp/sinh_cosh_table.h"
#include "dsp/softplus_offset.h"
#include "dsp/spectrum_fft_tables.h"
#include "dsp/tanh_log_cosh_table.h"
#include "dsp/triode_tables.h"

namespace math_tables_test {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// log cosh x without the cancellation of either closed form near 0: log1p(cosh x - 1) with
// cosh x - 1 = 2 sinh^2(x/2). Good to a few ulps for |x| < 700.
double logCoshReference(double x) {
    const double s = std::sinh(0.5 * x);
    return std::log1p(2.0 * s * s);
}

// Arguments spread over [lo, hi]: a fine regular sweep whose points fall between grid nodes,
// so every interval of a 1/1024 grid is hit at several fractions.
std::vector<double> sweep(double lo, double hi, int perUnit) {
    std::vector<double> xs;
    const long n = static_cast<long>((hi - lo) * perUnit);
    for (long k = 0; k <= n; ++k) xs.push_back(lo + (hi - lo) * static_cast<double>(k) / static_cast<double>(n));
    return xs;
}

// Values just below and at/above a branch point.
std::vector<double> around(double b) {
    return {std::nextafter(b, -1e300), b, std::nextafter(b, 1e300)};
}

TEST(TanhLogCoshTable, TanhMatchesLibmOverTheWholeLine) {
    const auto& table = ov::TanhLogCoshTable::get();
    double maxAbs = 0.0;
    for (double x : sweep(-25.0, 25.0, 9973)) {
        const double err = std::fabs(table.tanh(x) - std::tanh(x));
        maxAbs = std::max(maxAbs, err);
        if (std::fabs(x) < 0.5 && x != 0.0) {
            EXPECT_LE(err / std::fabs(std::tanh(x)), 1e-13) << x;
        }
    }
    EXPECT_LE(maxAbs, 2e-14);
}

TEST(TanhLogCoshTable, LogCoshMatchesReferenceOverTheWholeLine) {
    const auto& table = ov::TanhLogCoshTable::get();
    for (double x : sweep(-25.0, 25.0, 9973)) {
        const double ref = logCoshReference(x);
        EXPECT_LE(std::fabs(table.logCosh(x) - ref), 1e-14 + 2e-16 * ref) << x;
        // Near 0 the series keeps the relative error small; just above it the interpolation's
        // 4.7e-15 absolute error is 2.4e-12 of log cosh 0.0625 = 0.00195.
        if (x != 0.0 && std::fabs(x) < 1.0) {
            EXPECT_LE(std::fabs(table.logCosh(x) - ref) / ref, 2.5e-12) << x;
        }
        // The plain function is the table's exact reference (absolute accuracy only near 0).
        EXPECT_NEAR(ov::logCosh(x), ref, 1e-15 + 2e-16 * ref) << x;
    }
}

TEST(TanhLogCoshTable, BranchPointsAreSeamless) {
    const auto& table = ov::TanhLogCoshTable::get();
    for (double b : {0.0625, 20.0}) {
        for (double sign : {1.0, -1.0}) {
            for (double x : around(b)) {
                x *= sign;
                EXPECT_NEAR(table.tanh(x), std::tanh(x), 2e-14) << x;
                EXPECT_NEAR(table.logCosh(x), logCoshReference(x), 6e-15) << x;
            }
        }
    }
    // Beyond the grid both are exact in double.
    EXPECT_EQ(table.tanh(20.0), 1.0);
    EXPECT_EQ(table.tanh(-1e300), -1.0);
    EXPECT_EQ(table.logCosh(-20.0), 20.0 - std::numbers::ln2);
    EXPECT_TRUE(std::isnan(table.tanh(kNaN)));
    EXPECT_TRUE(std::isnan(table.logCosh(kNaN)));
    // Odd and even.
    EXPECT_EQ(table.tanh(-3.3), -table.tanh(3.3));
    EXPECT_EQ(table.logCosh(-3.3), table.logCosh(3.3));
}

TEST(TanhLogCoshTable, DefiningEntries) {
    const auto& table = ov::TanhLogCoshTable::get();
    EXPECT_EQ(table.entry(0).tanh, 0.0);
    EXPECT_EQ(table.entry(0).logCosh, 0.0);
    const auto& last = table.entry(ov::TanhLogCoshTable::kSize - 1);
    EXPECT_EQ(ov::TanhLogCoshTable::kSize, 20481);
    EXPECT_EQ(last.tanh, std::tanh(20.0));
    EXPECT_EQ(last.logCosh, ov::logCosh(20.0));
}

TEST(ExpInline, WithinAnUlpOfTheLibraryAndTheLibraryOutsideItsRange) {
    // Dense over the solvers' range, and across the table's steps and the range's ends.
    for (double x : sweep(-40.0, 40.0, 997)) {
        const double e = std::exp(x);
        EXPECT_LE(std::fabs(ov::expInline(x) - e), 3e-16 * e) << x;
    }
    for (double x : sweep(-708.0, 709.0, 13)) {
        const double e = std::exp(x);
        EXPECT_LE(std::fabs(ov::expInline(x) - e), 3e-16 * e) << x;
    }
    EXPECT_EQ(ov::expInline(0.0), 1.0);
    EXPECT_EQ(ov::expInline(-0.0), 1.0);
    EXPECT_EQ(ov::expInline(1.0), std::exp(1.0));
    // Outside -708..709 the library answers: underflow, overflow and NaN as std::exp.
    for (double x : {-708.5, -745.0, -746.0, 709.5, 710.0, -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::infinity()})
        EXPECT_EQ(ov::expInline(x), std::exp(x)) << x;
    EXPECT_TRUE(std::isnan(ov::expInline(kNaN)));
}

TEST(SinhCoshTable, MatchesLibmOverTheDomain) {
    const auto& table = ov::SinhCoshTable::get();
    // Linear interpolation on a 1/1024 grid: relative error at most h^2/8 = 1.19e-7 for
    // functions whose second derivative is the function itself.
    constexpr double bound = 1.2e-7;
    for (double x : sweep(0.0, 20.0, 9973)) {
        const ov::SinhCosh r = table.lookup(x);
        const double s = std::sinh(x);
        const double c = std::cosh(x);
        const double half = std::sinh(0.5 * x);
        EXPECT_LE(std::fabs(r.sinh - s), bound * s + 1e-300) << x;
        EXPECT_LE(std::fabs(r.cosh - c), bound * c) << x;
        EXPECT_LE(std::fabs(r.coshMinus1 - 2.0 * half * half), bound * c) << x;
        if (x < 0.0625) {
            // The series: relative accuracy where the values are tiny.
            EXPECT_NEAR(r.sinh, s, 1e-15 * std::fabs(s)) << x;
            EXPECT_NEAR(r.coshMinus1, 2.0 * half * half, 1e-15 * r.coshMinus1) << x;
        }
    }
}

TEST(SinhCoshTable, BranchPointsAndTheLastInterval) {
    const auto& table = ov::SinhCoshTable::get();
    for (double x : around(0.0625)) {
        const ov::SinhCosh r = table.lookup(x);
        EXPECT_NEAR(r.sinh, std::sinh(x), 1.2e-7 * std::sinh(x)) << x;
        EXPECT_NEAR(r.cosh, std::cosh(x), 1.2e-7) << x;
    }
    // x = 20 and beyond read entries 20479 and 20480, extrapolating that interval.
    const ov::SinhCosh& e0 = table.entry(20479);
    const ov::SinhCosh& e1 = table.entry(20480);
    for (double x : {20.0, 20.5, 21.0}) {
        const double t = x * 1024.0 - 20479.0;
        const ov::SinhCosh r = table.lookup(x);
        EXPECT_DOUBLE_EQ(r.sinh, e0.sinh + t * (e1.sinh - e0.sinh)) << x;
        EXPECT_DOUBLE_EQ(r.cosh, e0.cosh + t * (e1.cosh - e0.cosh)) << x;
        EXPECT_DOUBLE_EQ(r.coshMinus1, e0.coshMinus1 + t * (e1.coshMinus1 - e0.coshMinus1)) << x;
    }
    EXPECT_DOUBLE_EQ(table.lookup(20.0).cosh, std::cosh(20.0));
    // A negative argument is read by magnitude: sinh odd, cosh even.
    EXPECT_EQ(table.lookup(-2.5).sinh, -table.lookup(2.5).sinh);
    EXPECT_EQ(table.lookup(-2.5).cosh, table.lookup(2.5).cosh);
    EXPECT_TRUE(std::isnan(table.lookup(kNaN).cosh));
}

TEST(ExpTable, MatchesLibmOverTheGrid) {
    const auto& table = ov::ExpTable::get();
    for (double x : sweep(-32.0, 24.0, 9973)) {
        if (x <= -32.0 || x >= 24.0) continue;
        const double ref = std::exp(x);
        EXPECT_LE(std::fabs(table.exp(x) - ref), 1.2e-7 * ref) << x;
        const ov::ValueSlope vs = table.expWithSlope(x);
        EXPECT_EQ(vs.value, table.exp(x));
        EXPECT_EQ(vs.slope, vs.value);
    }
}

TEST(ExpTable, EdgesAndFallBacks) {
    const auto& table = ov::ExpTable::get();
    EXPECT_EQ(ov::ExpTable::kSize, 57345);
    EXPECT_EQ(table.entry(0), std::exp(-32.0));
    EXPECT_EQ(table.entry(57344), ov::kExp24);
    volatile double twentyFour = 24.0;
    EXPECT_EQ(ov::kExp24, std::exp(twentyFour));

    // At or below -32: 0 with slope 0.
    for (double x : {-32.0, -40.0, -1e300}) {
        EXPECT_EQ(table.exp(x), 0.0);
        EXPECT_EQ(table.expWithSlope(x).value, 0.0);
        EXPECT_EQ(table.expWithSlope(x).slope, 0.0);
    }
    EXPECT_NEAR(table.exp(std::nextafter(-32.0, 0.0)), std::exp(-32.0), 1e-20);

    // Just below 24 (x + 32 rounds to 56 there) stays on the last interval.
    const double below = std::nextafter(24.0, 0.0);
    EXPECT_NEAR(table.exp(below), ov::kExp24, 1e-7 * ov::kExp24);

    // From 24 on: the value-only lookup is exact, the one with slope continues the tangent.
    for (double x : {24.0, 25.5, 30.0}) {
        EXPECT_EQ(table.exp(x), std::exp(x));
        const ov::ValueSlope vs = table.expWithSlope(x);
        EXPECT_DOUBLE_EQ(vs.value, ov::kExp24 * (x - 23.0));
        EXPECT_EQ(vs.slope, ov::kExp24);
    }
    EXPECT_TRUE(std::isnan(table.exp(kNaN)));
    EXPECT_TRUE(std::isnan(table.expWithSlope(kNaN).value));
}

TEST(TriodeTables, DefiningEntries) {
    const auto& tables = ov::TriodeTables::get();
    // Set 0 at E = 0 (j = 8192): softplus = ln 2, sigmoid = 1/2.
    const float* e0 = tables.softplusEntry(0, 8192);
    EXPECT_FLOAT_EQ(e0[0], static_cast<float>(std::pow(std::numbers::ln2, 1.4)));
    EXPECT_FLOAT_EQ(e0[1], static_cast<float>(0.5 / std::numbers::ln2));
    for (int s = 0; s < ov::kTriodeSetCount; ++s) {
        const ov::TriodeParams& p = ov::kTriodeSets[s];
        const double scale = 2.0 / (std::pow(p.kp, p.ex) * p.kg1);
        EXPECT_FLOAT_EQ(tables.plateEntry(s, 0), static_cast<float>(scale * std::pow(0.5, p.ex)));
        EXPECT_FLOAT_EQ(tables.plateEntry(s, 16000), static_cast<float>(scale * std::pow(800.0, p.ex)));
        // The softplus block's ends: e^-32 deep in cut-off, 32 fully conducting.
        EXPECT_FLOAT_EQ(tables.softplusEntry(s, 0)[0], static_cast<float>(std::pow(std::log1p(std::exp(-32.0)), p.ex)));
        EXPECT_FLOAT_EQ(tables.softplusEntry(s, 16384)[0], static_cast<float>(std::pow(32.0 + std::log1p(std::exp(-32.0)), p.ex)));
    }
}

TEST(TriodeTables, ExactModelDerivativesMatchFiniteDifferences) {
    for (const ov::TriodeParams& p : ov::kTriodeSets) {
        for (double vp : {2.0, 150.0, 300.0}) {
            for (double vg : {-4.0, -1.5, 0.0, 0.8}) {
                const ov::TriodeCurrent r = ov::triodePlateCurrentExact(p, vg, vp);
                constexpr double h = 1e-5;
                const double dVp = (ov::triodePlateCurrentExact(p, vg, vp + h).current -
                                    ov::triodePlateCurrentExact(p, vg, vp - h).current) / (2 * h);
                const double dVg = (ov::triodePlateCurrentExact(p, vg + h, vp).current -
                                    ov::triodePlateCurrentExact(p, vg - h, vp).current) / (2 * h);
                EXPECT_NEAR(r.dVp, dVp, 1e-6 * std::fabs(dVp) + 1e-15) << vg << " " << vp;
                EXPECT_NEAR(r.dVg, dVg, 1e-6 * std::fabs(dVg) + 1e-15) << vg << " " << vp;
            }
        }
    }
    // No plate voltage, no current.
    const ov::TriodeCurrent off = ov::triodePlateCurrentExact(ov::kTriodeSets[0], -1.0, 0.0);
    EXPECT_EQ(off.current, 0.0);
}

TEST(TriodeTables, LookupMatchesTheModel) {
    const auto& tables = ov::TriodeTables::get();
    for (int s = 0; s < ov::kTriodeSetCount; ++s) {
        for (double vp = 0.5; vp <= 800.0; vp += 0.731) {
            for (double vg = -60.0; vg <= 5.0; vg += 0.173) {
                const ov::TriodeCurrent a = tables.plateCurrent(s, vg, vp);
                const ov::TriodeCurrent b = ov::triodePlateCurrentExact(ov::kTriodeSets[s], vg, vp);
                if (b.current < 1e-12) {
                    EXPECT_LE(a.current, 1e-12);  // deep cut-off, tiny either way
                    continue;
                }
                // The plate factor Vp^ex bends most at low Vp, where its linear interpolation
                // is coarsest.
                const double bound = vp >= 10.0 ? 1e-5 : 3e-4;
                EXPECT_LE(std::fabs(a.current - b.current), bound * b.current) << s << " " << vg << " " << vp;
                EXPECT_LE(std::fabs(a.dVg - b.dVg), bound * std::fabs(b.dVg)) << s << " " << vg << " " << vp;
                EXPECT_LE(std::fabs(a.dVp - b.dVp), bound * std::fabs(b.dVp) + 1e-3 * bound * b.dVg)
                    << s << " " << vg << " " << vp;
            }
        }
    }
}

TEST(TriodeTables, FallBacksOutsideTheGrid) {
    const auto& tables = ov::TriodeTables::get();
    const ov::TriodeParams& p = ov::kTriodeSets[1];
    auto same = [](ov::TriodeCurrent a, ov::TriodeCurrent b) {
        return a.current == b.current && a.dVp == b.dVp && a.dVg == b.dVg;
    };
    // Plate voltage outside [0.5, 800] and E >= 32 (strong positive grid): the exact model.
    EXPECT_TRUE(same(tables.plateCurrent(1, -1.0, 0.3), ov::triodePlateCurrentExact(p, -1.0, 0.3)));
    EXPECT_TRUE(same(tables.plateCurrent(1, -1.0, 900.0), ov::triodePlateCurrentExact(p, -1.0, 900.0)));
    EXPECT_TRUE(same(tables.plateCurrent(1, 10.0, 100.0), ov::triodePlateCurrentExact(p, 10.0, 100.0)));
    // E <= -32 (far past cut-off): nothing.
    const ov::TriodeCurrent cut = tables.plateCurrent(1, -200.0, 100.0);
    EXPECT_EQ(cut.current, 0.0);
    EXPECT_EQ(cut.dVp, 0.0);
    EXPECT_EQ(cut.dVg, 0.0);
    // The grid edges themselves are table reads that agree with the model.
    const ov::TriodeCurrent edge = tables.plateCurrent(0, -1.0, 800.0);
    EXPECT_NEAR(edge.current, ov::triodePlateCurrentExact(ov::kTriodeSets[0], -1.0, 800.0).current,
                1e-5 * edge.current);
    // An invalid set index reads set 0.
    EXPECT_TRUE(same(tables.plateCurrent(7, -1.0, 200.0), tables.plateCurrent(0, -1.0, 200.0)));
    EXPECT_TRUE(std::isnan(tables.plateCurrent(0, kNaN, 200.0).current));
}

TEST(SpectrumFftTables, WindowTwiddlesAndBitReversal) {
    const auto& t = ov::SpectrumFftTables::get();
    const float* w = t.window();
    EXPECT_EQ(w[0], 0.0f);
    EXPECT_EQ(w[2047], 0.0f);
    for (int i = 0; i < 2048; ++i) EXPECT_EQ(w[i], w[2047 - i]) << i;
    EXPECT_NEAR(w[1023], 1.0f, 1e-6f);
    // The window's mean is 1/2 (sum over the symmetric 2047-period Hann is 2047/2).
    double sum = 0.0;
    for (int i = 0; i < 2048; ++i) sum += w[i];
    EXPECT_NEAR(sum, 2047.0 / 2.0, 1e-3);

    EXPECT_EQ(t.cosTwiddles()[0], 1.0f);
    EXPECT_EQ(t.sinTwiddles()[0], 0.0f);
    EXPECT_NEAR(t.cosTwiddles()[512], 0.0f, 1e-7f);
    EXPECT_EQ(t.sinTwiddles()[512], -1.0f);  // forward transform: negative angles
    EXPECT_NEAR(t.cosTwiddles()[256], std::sqrt(0.5f), 1e-7f);
    EXPECT_NEAR(t.sinTwiddles()[256], -std::sqrt(0.5f), 1e-7f);

    const std::int32_t* r = t.bitReverse();
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 1024);
    EXPECT_EQ(r[2], 512);
    EXPECT_EQ(r[2047], 2047);
    for (int i = 0; i < 2048; ++i) EXPECT_EQ(r[r[i]], i) << i;  // a permutation, its own inverse
}

TEST(ShaperCurveTables, BlocksAndStablePointer) {
    const double* block = ov::shaperCurveTables();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block, ov::shaperCurveTables());
    constexpr int n = ov::kShaperCurvePoints;
    EXPECT_EQ(n, 32769);
    EXPECT_EQ(block[0], 0.0);
    EXPECT_EQ(block[n], 0.0);
    EXPECT_EQ(block[n - 1], ov::logCosh(128.0));
    EXPECT_EQ(block[2 * n - 1], std::tanh(128.0));
    EXPECT_EQ(block[256], ov::logCosh(1.0));
}

TEST(ShaperCurveTables, LogCoshTableMatchesReference) {
    // Cubic Hermite on a 1/256 grid: absolute error below 1.5e-12 everywhere.
    for (double x : sweep(-140.0, 140.0, 1999)) {
        EXPECT_LE(std::fabs(ov::logCoshTable(x) - logCoshReference(x)), 1.5e-12 + 4e-16 * std::fabs(x)) << x;
    }
    // The last interval (entries 32767 and 32768) and the switch to the closed form at 128.
    for (double x : {127.99, std::nextafter(128.0, 0.0), 128.0, 128.5}) {
        EXPECT_NEAR(ov::logCoshTable(x), x - std::numbers::ln2, 1e-13) << x;
        EXPECT_EQ(ov::logCoshTable(-x), ov::logCoshTable(x)) << x;
    }
    EXPECT_EQ(ov::logCoshTable(128.0), ov::logCosh(128.0));
    EXPECT_EQ(ov::logCoshTable(0.0), 0.0);
    EXPECT_TRUE(std::isnan(ov::logCoshTable(kNaN)));
}

TEST(SineTurns, MatchesLibmOverTurnsAndRadians) {
    // Phases as the oscillators keep them ([0, 1) turns, [0, 2 pi] radians) and beyond, with the
    // fold's edges (the nearest-integer step at 1/2, the mirrors at 1/4 and 3/4) on both sides.
    std::vector<double> turns = sweep(-3.0, 3.0, 99991);
    for (double edge : {0.25, 0.5, 0.75, 1.0}) {
        for (double sign : {-1.0, 1.0}) {
            turns.push_back(sign * std::nextafter(edge, 0.0));
            turns.push_back(sign * edge);
            turns.push_back(sign * std::nextafter(edge, 2.0));
        }
    }
    for (double p : turns) {
        // The reference's own argument 2 pi p is rounded, by up to about 1e-15 |p|.
        const double reference = std::sin(2.0 * std::numbers::pi * p);
        ASSERT_NEAR(ov::sineTurns(p), reference, 1e-15 + 2e-15 * std::fabs(p)) << p;
        ASSERT_EQ(ov::sineTurns(-p), -ov::sineTurns(p)) << p;
        ASSERT_NEAR(ov::sineRadians(2.0 * std::numbers::pi * p), reference, 2e-15 + 2e-15 * std::fabs(p)) << p;
    }
    EXPECT_EQ(ov::sineTurns(0.0), 0.0);
    EXPECT_EQ(ov::sineTurns(0.5), 0.0);
    EXPECT_EQ(ov::sineTurns(0.25), 1.0);
    EXPECT_EQ(ov::sineTurns(0.75), -1.0);
}

TEST(SoftplusOffset, EqualsTheSinglePrecisionSoftplusAtMinusOne) {
    volatile float minusOne = -1.0f;
    EXPECT_EQ(ov::kSoftplusNeg1, std::log(1.0f + std::exp(static_cast<float>(minusOne))));
    EXPECT_NEAR(ov::kSoftplusNeg1, std::log1p(std::exp(-1.0)), 1e-7);
}

}  // namespace

}  // namespace math_tables_test
