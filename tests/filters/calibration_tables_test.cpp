// Calibration tables: the caches (one table per kind and exact rate, built in prepare), the
// grid lookup, and every entry checked against the circuit condition it was solved for, by an
// independent evaluation of that linearised circuit at the entry's frequency.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>

#include "filters/filter_bank.h"
#include "filters/filter_calibration.h"
#include "filters/lowpass_gate.h"
#include "support/allocation_counter.h"

namespace calibration_tables_test {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;
constexpr double kHalfPower = 0.7071067811865476;

Complex unitDelay(double f, double rate) { return std::polar(1.0, -2.0 * kPi * f / rate); }
Complex bilinearStage(double g, Complex z) { return g * (1.0 + z) / (2.0 * (1.0 - z) + g * (1.0 + z)); }

TEST(CalibrationTables, OneTablePerKindAndRate) {
    const ov::CalTable160x2* a = ov::lpgCalTable(48000.0);
    EXPECT_EQ(ov::lpgCalTable(48000.0), a);
    const ov::CalTable160x2* b = ov::lpgCalTable(44100.0);
    EXPECT_NE(b, a);
    EXPECT_EQ(ov::lpgCalTable(44100.0), b);
    // Rates are told apart to 0.01 Hz: one bit away is the same rate, 0.02 Hz away another.
    EXPECT_EQ(ov::lpgCalTable(std::nextafter(48000.0, 1e9)), a) << "a rate one bit away shares the table";
    EXPECT_NE(ov::lpgCalTable(48000.02), a) << "a rate 0.02 Hz away is another rate";
    EXPECT_NE(ov::sallenKeyCalTable(48000.0)->row(0)[0], 0.0) << "kinds do not share entries";
    EXPECT_EQ(ov::lpgCalTable(0.0), &ov::zeroCalTable<ov::CalTable160x2>());
    // Two gates prepared at the same rate read one table.
    ov::LowpassGate g1, g2;
    g1.prepare(48000.0);
    g2.prepare(48000.0);
    EXPECT_EQ(g1.tableRow(), a->row(0));
    EXPECT_EQ(g2.tableRow(), a->row(0));
    EXPECT_EQ(ov::diodeCalTable(std::numeric_limits<double>::quiet_NaN()), &ov::zeroCalTable<ov::CalTable160>());
}

// The engine's internal rate is the host rate or twice it. A host prepare reaches fresh banks
// (the engine builds its voices anew) and must leave the tables for both ready; the switch
// between them re-prepares the same banks on the audio thread and must only find them.
TEST(CalibrationTables, HostPreparesBuildBothCandidateRatesAndSwitchesOnlyFindThem) {
    auto built = [](double rate) { return ov::calibrationTablesBuilt(rate); };
    // Rates nobody else uses in this program.
    constexpr double kHost = 37000.0;
    constexpr double kTopHost = 39000.0;  // a host prepare that starts in the top tier
    ASSERT_FALSE(built(kHost) || built(2.0 * kHost) || built(4.0 * kHost));
    ASSERT_FALSE(built(kTopHost) || built(2.0 * kTopHost));

    ov::FilterBank bank;
    bank.prepare(kHost);
    EXPECT_TRUE(built(kHost));
    EXPECT_TRUE(built(2.0 * kHost)) << "the doubled internal rate";
    EXPECT_TRUE(built(0.5 * kHost));
    ov::FilterBank top;
    top.prepare(2.0 * kTopHost);
    EXPECT_TRUE(built(kTopHost)) << "the host rate itself";

    {
        // Up to the doubled rate and back, and down from it: found, nothing built.
        ovtest::AllocationScope scope;
        bank.prepare(2.0 * kHost);
        bank.prepare(kHost);
        top.prepare(kTopHost);
        EXPECT_EQ(scope.count(), 0u);
    }
    EXPECT_FALSE(built(4.0 * kHost));
    EXPECT_FALSE(built(0.5 * kTopHost));
    EXPECT_EQ(bank.ladder().sampleRate(), kHost);

    // The host moves from kHost to twice it, whose tables exist from the first prepare: the new
    // banks still build the tables of the rate the top tier would switch them to.
    ov::FilterBank moved;
    moved.prepare(2.0 * kHost);
    EXPECT_TRUE(built(4.0 * kHost)) << "the doubled rate after a host-rate change";
    {
        ovtest::AllocationScope scope;
        moved.prepare(4.0 * kHost);
        EXPECT_EQ(scope.count(), 0u);
    }

    // Before prepare a model reads the all-zero table.
    ov::LowpassGate lpg;
    for (int i = 0; i < ov::CalTable160x2::kColumns; ++i) EXPECT_EQ(lpg.tableRow()[i], 0.0);
}

TEST(CalibrationTables, LookupClampsToTheGrid) {
    constexpr double rate = 48000.0;
    constexpr int n = 160;
    const double logMin = std::log(20.0), fMax = 0.45 * rate, span = std::log(fMax) - logMin;
    const ov::CalPosition high = ov::calPosition(30000.0, 20.0, fMax, logMin, span, n);
    EXPECT_EQ(high.index, n - 2);
    EXPECT_DOUBLE_EQ(high.t, 1.0);
    const ov::CalPosition low = ov::calPosition(5.0, 20.0, fMax, logMin, span, n);
    EXPECT_EQ(low.index, 0);
    EXPECT_EQ(low.t, 0.0);
    const ov::CalPosition nan = ov::calPosition(std::numeric_limits<double>::quiet_NaN(), 20.0, fMax, logMin, span, n);
    EXPECT_EQ(nan.index, 0);
    // A grid frequency reads its own column exactly.
    const ov::CalPosition on = ov::calPosition(ov::calGridFrequency(57, n, rate), 20.0, fMax, logMin, span, n);
    EXPECT_NEAR(on.index + on.t, 57.0, 1e-9);
    const double row[3] = {1.0, 3.0, 7.0};
    EXPECT_DOUBLE_EQ(ov::calInterpolate(row, {1, 0.25}), 4.0);

    EXPECT_DOUBLE_EQ(ov::calGridFrequency(0, 192, rate), 20.0);
    EXPECT_NEAR(ov::calGridFrequency(191, 192, rate), 0.45 * rate, 1e-9);
}

TEST(CalibrationTables, FourStageLoopTablesPutMinus180DegreesOnTheGrid) {
    struct Kind {
        const char* name;
        const ov::CalTable192x2* (*table)(double);
        double loopGain;
        double lastStageRatio;
    };
    const Kind kinds[] = {
        {"cem3320", ov::cem3320CalTable, 0.9960099401945455, 1.0},
        {"rolandOta", ov::rolandOtaCalTable, 1.0, 1.0},
        {"ssm2040", ov::ssm2040CalTable, 1.0, 1.018609206660137},
    };
    for (double rate : {44100.0, 96000.0}) {
        for (const Kind& k : kinds) {
            const ov::CalTable192x2& t = *k.table(rate);
            auto phase = [&](double g, double f) {
                const Complex z = unitDelay(f, rate);
                return 3.0 * std::arg(bilinearStage(g, z)) + std::arg(bilinearStage(k.lastStageRatio * g, z)) +
                       std::arg(0.5 * (1.0 + z));
            };
            int reachable = 0, capped = 0;
            for (int i = 0; i < 192; ++i) {
                const double f = ov::calGridFrequency(i, 192, rate);
                const double g = t.row(0)[i];
                ASSERT_LE(g, 3.0) << k.name << " " << i;
                if (phase(3.0, f) < -kPi) {
                    EXPECT_EQ(g, 3.0) << k.name << " column " << i << ": -180 degrees out of reach";
                    ++capped;
                    continue;
                }
                ++reachable;
                EXPECT_NEAR(phase(g, f), -kPi, 1e-9) << k.name << " " << i;
                // Feedback per unit resonance: loop gain 1 at resonance 4.
                const Complex z = unitDelay(f, rate);
                const Complex s = bilinearStage(g, z);
                const double loop =
                    k.loopGain * std::abs(s * s * s * bilinearStage(k.lastStageRatio * g, z) * 0.5 * (1.0 + z));
                EXPECT_NEAR(4.0 * t.row(1)[i] * loop, 1.0, 1e-9) << k.name << " " << i;
            }
            std::printf("[ bench    ] %s table at %.0f Hz: %d of 192 columns out of reach (gain 3)\n", k.name, rate,
                        capped);
            EXPECT_GT(reachable, 150) << k.name;
            EXPECT_GT(capped, 0) << k.name << ": the top of the grid is beyond the loop's reach";
        }
    }
}

TEST(CalibrationTables, DiodeLadderEntriesAreItsMinus3dBStageGains) {
    constexpr double rate = 48000.0;
    const ov::CalTable160& t = *ov::diodeCalTable(rate);
    auto gain = [&](double g, double f) {
        const Complex z = unitDelay(f, rate);
        const Complex w = 1.0 + 0.3 * g - 2.0 * z / (1.0 + z);
        const Complex c = 0.5 * g * (1.0 + z);
        Complex m[4][4] = {{2.0 * c + w, -c, 0, 0}, {-c, 2.0 * c + w, -c, 0}, {0, -c, 2.0 * c + w, -c},
                           {0, 0, -c, c + w}};
        Complex v[4] = {c, 0, 0, 0};
        EXPECT_TRUE(ov::solveComplex4(m, v));
        return std::abs(v[3]);
    };
    // The DC gain does not depend on g, and the target is that gain over sqrt 2.
    EXPECT_NEAR(gain(0.3, 1e-3), 0.12747323487514425 * std::sqrt(2.0), 1e-6);
    EXPECT_NEAR(gain(50.0, 1e-3), 0.12747323487514425 * std::sqrt(2.0), 1e-6);
    double previous = 0.0;
    int capped = 0;
    for (int i = 0; i < 160; ++i) {
        const double g = t.value[i];
        ASSERT_GE(g, 1e-6);
        ASSERT_LE(g, 200.0);
        EXPECT_GE(g, previous) << "a higher cutoff needs a larger stage gain";
        previous = g;
        const double f = ov::calGridFrequency(i, 160, rate);
        if (g < 199.0) {
            EXPECT_NEAR(gain(g, f), 0.12747323487514425, 1e-9) << i;
        } else {
            // Near the top of the grid even the largest gain stays below -3 dB: the search
            // ends at the top of its bracket.
            EXPECT_LT(gain(200.0, f), 0.12747323487514425) << i;
            ++capped;
        }
    }
    std::printf("[ bench    ] diode table at 48 kHz: %d of 160 columns at the top of the bracket\n", capped);
    EXPECT_LT(capped, 16);
}

TEST(CalibrationTables, SallenKeyEntriesPutEachStageMinus3dBOnTheGrid) {
    constexpr double rate = 44100.0;
    const ov::CalTable160x2& t = *ov::sallenKeyCalTable(rate);
    for (int i = 0; i < 160; ++i) {
        const double f = ov::calGridFrequency(i, 160, rate);
        const Complex z = unitDelay(f, rate);
        auto stage = [&](double g) {
            const double m = g / (1.0 + g);
            return m * (1.0 + z) / (1.0 + (2.0 * m - 1.0) * z);
        };
        const double lp = t.row(0)[i], hp = t.row(1)[i];
        ASSERT_TRUE(lp >= 1e-6 && lp <= 500.0 && hp >= 1e-6 && hp <= 500.0) << i;
        if (lp < 499.0) {
            EXPECT_NEAR(std::abs(stage(lp) * stage(lp) * 0.5 * (1.0 + z)), kHalfPower, 1e-9) << i;
        }
        if (hp < 499.0) {
            EXPECT_NEAR(std::abs(1.0 - stage(hp)), kHalfPower, 1e-9) << i;
        }
    }
}

TEST(CalibrationTables, LowpassGateEntriesAreTheCellResistanceForMinus3dB) {
    for (double rate : {48000.0, 96000.0}) {
        const ov::CalTable160x2& t = *ov::lpgCalTable(rate);
        for (int row = 0; row < 2; ++row) {
            const double cb = row == 0 ? 0.0 : 4.7e-9;
            double previous = 1e9;
            for (int i = 0; i < 160; ++i) {
                const double lnR = t.row(row)[i];
                ASSERT_GE(lnR, 0.0);
                ASSERT_LE(lnR, std::log(1e9));
                EXPECT_LT(lnR, previous) << "a higher cutoff needs a smaller resistance";
                previous = lnR;
                const double f = ov::calGridFrequency(i, 160, rate);
                const double rc = std::exp(lnR);
                // Nodal analysis of the RC network at s: middle node C2 (+ Cb), output node
                // C1 with the 5 Mohm load, both fed through rc.
                const Complex z = unitDelay(f, rate);
                const Complex s = 2.0 * rate * (1.0 - z) / (1.0 + z);
                const double ra = 5e6;
                const Complex yMid = s * (2.2e-10 + cb) + 2.0 / rc, yOut = s * 1e-9 + 1.0 / rc + 1.0 / ra;
                const Complex h = (1.0 / rc) * (1.0 / rc) / (yMid * yOut - 1.0 / (rc * rc));
                const double dc = ra / (2.0 * rc + ra);
                EXPECT_NEAR(std::abs(h) / dc, kHalfPower, 1e-9) << rate << " row " << row << " column " << i;
            }
        }
    }
}

TEST(CalibrationTables, CombEntriesAreAllpassCoefficientsForTheRowDelay) {
    constexpr double rate = 48000.0;
    const ov::CombCalTable& t = *ov::combCalTable(rate);
    int ends = 0;
    for (int r = 0; r < 9; ++r) {
        const double tau = 0.2 + 0.225 * r;
        for (int j = 0; j < 64; ++j) {
            const double a = t.row(r)[j];
            ASSERT_LE(std::fabs(a), 0.999);
            const double w = 2.0 * kPi * ov::calGridFrequency(j, 64, rate) / rate;
            if (std::fabs(a) == 0.999) {
                ++ends;
                continue;
            }
            // Phase delay of (a + z^-1)/(1 + a z^-1), evaluated as a complex response.
            const Complex z = std::polar(1.0, -w);
            const double delay = -std::arg((a + z) / (1.0 + a * z)) / w;
            EXPECT_NEAR(delay, tau, 1e-9) << r << " " << j;
        }
    }
    EXPECT_GT(ends, 0) << "short delays at low frequencies are out of a first-order allpass's reach";
    EXPECT_NEAR(ov::allpassPhaseDelay(0.3, 0.0), 1.0, 1e-12) << "a = 0 is a unit delay";
}

TEST(CalibrationTables, ComplexSolverSolvesAndRefusesSingularSystems) {
    Complex m[4][4] = {{0, 2, 0, 0}, {1, 0, 0, Complex(0, 1)}, {0, 0, 3, 0}, {0, 1, 0, 1}};
    const Complex expected[4] = {Complex(1, -1), 2, Complex(0, 4), -1};
    Complex rhs[4];
    for (int r = 0; r < 4; ++r) {
        rhs[r] = 0;
        for (int c = 0; c < 4; ++c) rhs[r] += m[r][c] * expected[c];
    }
    ASSERT_TRUE(ov::solveComplex4(m, rhs));  // the zero first pivot forces a row swap
    for (int r = 0; r < 4; ++r) EXPECT_LT(std::abs(rhs[r] - expected[r]), 1e-12) << r;

    Complex singular[4][4] = {{1, 2, 0, 0}, {2, 4, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    Complex b[4] = {1, 1, 1, 1};
    EXPECT_FALSE(ov::solveComplex4(singular, b));
}

}  // namespace

}  // namespace calibration_tables_test
