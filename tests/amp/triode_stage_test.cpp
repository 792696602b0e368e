// The triode stage's kernels: the grid-current law and its step average, and one sample of a
// grounded-cathode and of a cathode-resistor stage against the circuit equations they solve.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#include <limits>

#include "fx/amp/grid_current.h"
#include "fx/amp/grounded_pair.h"
#include "fx/amp/triode_stage.h"

namespace triode_stage_test {

namespace {

using ov::gridCurrent;
using ov::gridCurrentIntegral;
using ov::gridCurrentSlope;

TEST(GridCurrent, ZeroAtAndBelowTheConductionPointAndSmoothAtBothJoins) {
    for (double v : {-0.5, -0.5000001, -1.5, -300.0}) {
        EXPECT_EQ(gridCurrent(v), 0.0) << v;
        EXPECT_EQ(gridCurrentSlope(v), 0.0) << v;
        EXPECT_EQ(gridCurrentIntegral(v), 0.0) << v;
    }
    constexpr double h = 1e-9;
    for (double join : {-0.5, 0.5}) {
        EXPECT_NEAR(gridCurrent(join - h), gridCurrent(join + h), 1e-12) << join;
        EXPECT_NEAR(gridCurrentSlope(join - h), gridCurrentSlope(join + h), 1e-11) << join;
        EXPECT_NEAR(gridCurrentIntegral(join - h), gridCurrentIntegral(join + h), 2.5e-12) << join;  // slope x 2h
    }
    EXPECT_DOUBLE_EQ(gridCurrent(0.5), 0.5 / 2000.0);
    EXPECT_DOUBLE_EQ(gridCurrent(3.0), 3.0 / 2000.0);
}

TEST(GridCurrent, TheIntegralAndTheSlopeAreTheLawsOwn) {
    for (double v : {-0.4, -0.1, 0.0, 0.3, 0.49, 0.7, 2.0, 25.0}) {
        constexpr double h = 1e-6;
        EXPECT_NEAR((gridCurrentIntegral(v + h) - gridCurrentIntegral(v - h)) / (2 * h), gridCurrent(v), 1e-10) << v;
        EXPECT_NEAR((gridCurrent(v + h) - gridCurrent(v - h)) / (2 * h), gridCurrentSlope(v), 1e-9) << v;
    }
}

TEST(GridCurrent, StepAverageIsTheDifferenceQuotientOrTheMidpoint) {
    struct Row {
        double from, to;
    };
    const Row rows[] = {{-2.0, 1.0}, {0.8, -0.2}, {0.1, 0.1 + 2e-7}, {-3.0, -1.0}};
    for (const Row& r : rows) {
        const ov::GridCurrent g = ov::gridCurrentOverStep(r.from, r.to);
        if (std::fabs(r.to - r.from) > 1e-6) {
            EXPECT_NEAR(g.current, (gridCurrentIntegral(r.to) - gridCurrentIntegral(r.from)) / (r.to - r.from), 1e-15);
            // The slope by the end point, against a central difference of the quotient.
            constexpr double h = 1e-7;
            const double up = ov::gridCurrentOverStep(r.from, r.to + h).current;
            const double down = ov::gridCurrentOverStep(r.from, r.to - h).current;
            EXPECT_NEAR(g.slope, (up - down) / (2 * h), 1e-9) << r.from << " -> " << r.to;
        } else {
            const double mid = 0.5 * (r.from + r.to);
            EXPECT_DOUBLE_EQ(g.current, gridCurrent(mid));
            EXPECT_DOUBLE_EQ(g.slope, 0.5 * gridCurrentSlope(mid));
        }
    }
}

// A CLEAN-like first stage at its rest point (100 k against 1 M, -1.5 V, 300 V).
ov::TriodeStage groundedStage() {
    ov::TriodeStage s;
    s.plateResistance = 100000.0 * 1e6 / 1.1e6;
    s.fixedBias = -1.5;
    s.gridVoltage = -1.5;
    s.plateVoltage = 180.0;
    s.quiescentPlate = 180.0;
    return s;
}

// A follower-like cathode stage: 100 k plate, 39 k cathode, grid AC-coupled.
ov::TriodeStage cathodeStage() {
    ov::TriodeStage s;
    s.plateResistance = 100000.0;
    s.cathodeResistance = 39000.0;
    s.gridVoltage = -1.0;
    s.plateCurrent = 5e-5;
    return s;
}

TEST(TriodeStage, GroundedStageSolvesItsLoadLineAndKeepsThePlateInRange) {
    constexpr double kSupply = 300.0;
    const double drives[] = {0.0, 0.4, -0.8, 1.2, 4.0, -40.0, 200.0, -5000.0};
    for (int32_t tier = 0; tier < ov::kStageTierCount; ++tier) {
        ov::TriodeStage s = groundedStage();
        ov::StageStats stats;
        for (double d : drives) {
            const ov::StageOutput out = ov::stageGrounded(s, d, kSupply, ov::kStageTiers[tier], stats);
            ASSERT_GE(s.plateVoltage, 0.5) << "tier " << tier << " drive " << d;
            ASSERT_LE(s.plateVoltage, 2 * kSupply) << "tier " << tier << " drive " << d;
            ASSERT_TRUE(std::isfinite(out.output) && std::isfinite(out.current));
            EXPECT_DOUBLE_EQ(out.output, s.plateVoltage - s.quiescentPlate);
            if (tier == 4) {
                // The full tier lands on the load line B = Vp + Rp Ip(v, Vp), or on a clamp.
                const double ip = s.current(s.gridVoltage, s.plateVoltage).current;
                const double residual = s.plateVoltage + s.plateResistance * ip - kSupply;
                if (s.plateVoltage > 0.5 && s.plateVoltage < 2 * kSupply) {
                    EXPECT_NEAR(residual, 0.0, 1e-4) << "drive " << d;
                }
                EXPECT_NEAR(out.current, ip, 1e-9) << "drive " << d;
            }
        }
        EXPECT_EQ(stats.solved, std::size(drives));
    }
}

TEST(TriodeStage, ANegativeGridNeverReachesTheGridSolver) {
    ov::TriodeStage s = groundedStage();
    ov::StageStats stats;
    for (double d : {0.0, -0.3, -0.99, 0.999}) {
        ov::stageGrounded(s, d, 300.0, ov::kStageTiers[4], stats);
        EXPECT_EQ(s.gridVoltage, d - 1.5) << d;  // exactly the target: no Newton step was taken
    }
    // Past the conduction point the grid current through 100 k holds the grid down.
    ov::stageGrounded(s, 6.5, 300.0, ov::kStageTiers[4], stats);
    EXPECT_GT(s.gridVoltage, 0.0);
    EXPECT_LT(s.gridVoltage, 0.5 * (6.5 - 1.5));
    EXPECT_NEAR(s.gridVoltage + s.gridResistance * ov::gridCurrentOverStep(-0.501, s.gridVoltage).current, 5.0, 0.05);
    EXPECT_EQ(stats.clipped, 1u);
}

TEST(TriodeStage, CathodeStageSolvesBothNodesAndKeepsItsCurrentInRange) {
    constexpr double kSupply = 320.0;
    const double drives[] = {0.0, 2.0, -3.0, 30.0, -300.0, 9000.0};
    for (int32_t tier = 0; tier < ov::kStageTierCount; ++tier) {
        ov::TriodeStage s = cathodeStage();
        ov::StageStats stats;
        const double limit = kSupply / (s.plateResistance + s.cathodeResistance);
        for (double d : drives) {
            for (int repeat = 0; repeat < 40; ++repeat) ov::stageCathode(s, d, kSupply, ov::kStageTiers[tier], stats);
            ASSERT_GE(s.plateCurrent, 0.0) << "tier " << tier << " drive " << d;
            ASSERT_LE(s.plateCurrent, limit) << "tier " << tier << " drive " << d;
            if (tier == 4 && s.plateCurrent > 0.0 && s.plateCurrent < limit) {
                // Held at one drive, the solution settles onto both circuit equations.
                const double vpk = std::max(0.5, kSupply - s.plateCurrent * (s.plateResistance + s.cathodeResistance));
                EXPECT_NEAR(s.plateCurrent, s.current(s.gridVoltage, vpk).current, 1e-9) << "drive " << d;
                EXPECT_NEAR(s.cathodeResistance * s.plateCurrent + s.gridVoltage +
                                s.gridResistance * ov::gridCurrent(s.gridVoltage),
                            d, 1e-3)
                    << "drive " << d;
            }
        }
    }
    // The output taps: plate (inverting) and cathode (following).
    ov::TriodeStage plate = cathodeStage(), follower = cathodeStage();
    follower.cathodeOutput = true;
    ov::StageStats stats;
    const double up = ov::stageCathode(plate, 1.0, kSupply, ov::kStageTiers[4], stats).output;
    const double down = ov::stageCathode(plate, -1.0, kSupply, ov::kStageTiers[4], stats).output;
    EXPECT_LT(up, down);
    const double fUp = ov::stageCathode(follower, 1.0, kSupply, ov::kStageTiers[4], stats).output;
    const double fDown = ov::stageCathode(follower, -1.0, kSupply, ov::kStageTiers[4], stats).output;
    EXPECT_GT(fUp, fDown);
    EXPECT_NEAR(fUp - fDown, 2.0, 0.3);  // a follower's gain is a little below 1
}

TEST(TriodeStage, NonFiniteDrivesLeaveFiniteStates) {
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (bool withCathode : {false, true}) {
        for (double d : bad) {
            ov::TriodeStage s = withCathode ? cathodeStage() : groundedStage();
            ov::StageStats stats;
            const ov::StageOutput out = ov::stageGrounded(s, d, 300.0, ov::kStageTiers[4], stats);
            EXPECT_TRUE(std::isfinite(out.output) && std::isfinite(out.current)) << d;
            EXPECT_TRUE(std::isfinite(s.gridVoltage) && std::isfinite(s.plateVoltage) && std::isfinite(s.plateCurrent));
            const ov::StageOutput next = ov::stageGrounded(s, 0.1, 300.0, ov::kStageTiers[4], stats);
            EXPECT_TRUE(std::isfinite(next.output)) << d;
        }
    }
}

// On a usual rail (2 B finite and at least 0.5; B finite and above 0) the solvers take their
// plain forms: the grounded plate clamped by max then min, the cathode stage's output untested.
// Each must leave every output, current, state and count of the guarded form that any rail
// takes: steps inside and beyond both bounds, a plate past the tables, a cut-off or conducting
// grid, the exact law, non-finite starts and drives, in every tier.
TEST(TriodeStage, PlainRailSolvesKeepTheGuardedSolvesBits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto same = [](const ov::TriodeStage& a, const ov::StageOutput& x, const ov::StageStats& sa,
                         const ov::TriodeStage& b, const ov::StageOutput& y, const ov::StageStats& sb) {
        const double got[] = {x.output, x.current, a.plateVoltage, a.lastPlateStep, a.gridVoltage, a.plateCurrent};
        const double want[] = {y.output, y.current, b.plateVoltage, b.lastPlateStep, b.gridVoltage, b.plateCurrent};
        return std::memcmp(got, want, sizeof got) == 0 && sa.clipped == sb.clipped && std::isfinite(x.output);
    };
    for (int32_t tier = 0; tier < ov::kStageTierCount; ++tier) {
        const ov::StageTier& t = ov::kStageTiers[tier];
        for (const double supply : {300.0, 0.25, 1e9}) {
            for (const bool exact : {false, true}) {
                for (const double grid : {-1.5, -60.0, 0.4}) {
                    for (const double start : {0.5, 180.0, 599.0, 5000.0, nan, inf}) {
                        ov::TriodeStage a = groundedStage();
                        a.gridVoltage = grid;
                        a.exact = exact;
                        ov::TriodeStage b = a;
                        ov::StageStats sa, sb;
                        const ov::StageOutput x = ov::triode_detail::groundedPlate(a, start, supply, t, sa);
                        const ov::StageOutput y = ov::triode_detail::groundedPlateAnyRail(b, start, supply, t, sb);
                        ASSERT_TRUE(same(a, x, sa, b, y, sb))
                            << "grounded, tier " << tier << " supply " << supply << " grid " << grid << " start " << start;
                    }
                }
                for (const double drive : {0.0, 2.0, -50.0, 30.0, nan, inf}) {
                    ov::TriodeStage a = cathodeStage();
                    a.exact = exact;
                    ov::TriodeStage b = a;
                    ov::StageStats sa, sb;
                    const ov::StageOutput x = ov::stageCathode(a, drive, supply, t, sa);
                    const ov::StageOutput y = ov::triode_detail::stageCathodeAnyRail(b, drive, supply, t, sb);
                    ASSERT_TRUE(same(a, x, sa, b, y, sb))
                        << "cathode, tier " << tier << " supply " << supply << " drive " << drive;
                }
            }
        }
    }
}

// The paired solve is the two single solves, bit for bit, in every tier and through the cases
// that leave the vector path: a stage cut off, a plate beyond the tables, a cathode stage, a
// conducting grid, a sagging supply and non-finite drives.
TEST(TriodeStage, APairOfStagesSolvesEachAsTheSingleSolveDoes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double drives[][2] = {{0.0, 0.0},  {0.4, -0.8}, {1.2, 4.0},  {-40.0, 0.3}, {0.2, -40.0}, {200.0, 2.0},
                                {3.0, 900.0}, {-5000.0, 1.0}, {nan, 0.5}, {0.5, nan},   {0.01, -0.02}, {-0.7, 0.7}};
    for (bool cathodeSecond : {false, true}) {
        for (int32_t tier = 0; tier < ov::kStageTierCount; ++tier) {
            ov::TriodeStage a = groundedStage(), b = cathodeSecond ? cathodeStage() : groundedStage();
            b.tube = 2;
            b.plateResistance = 47000.0;
            ov::TriodeStage singleA = a, singleB = b;
            ov::StageStats stats, singleStats;
            double supply = 300.0;
            std::vector<std::array<double, 2>> sequence;
            for (int32_t k = 0; k < 400; ++k) sequence.push_back({3.0 * std::sin(0.37 * k), 2.0 * std::cos(0.23 * k)});
            for (const auto& d : drives) sequence.push_back({d[0], d[1]});
            for (const auto& d : sequence) {
                supply *= 0.999;
                ov::StageOutput outA, outB;
                ov::stageGroundedPair(a, d[0], b, d[1], supply, ov::kStageTiers[tier], stats, outA, outB);
                const ov::StageOutput wantA = ov::stageGrounded(singleA, d[0], supply, ov::kStageTiers[tier], singleStats);
                const ov::StageOutput wantB = ov::stageGrounded(singleB, d[1], supply, ov::kStageTiers[tier], singleStats);
                const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
                ASSERT_TRUE(same(outA.output, wantA.output) && same(outA.current, wantA.current))
                    << "tier " << tier << " drive " << d[0];
                ASSERT_TRUE(same(outB.output, wantB.output) && same(outB.current, wantB.current))
                    << "tier " << tier << " drive " << d[1] << " cathode " << cathodeSecond;
                ASSERT_TRUE(same(a.plateVoltage, singleA.plateVoltage) && same(b.plateVoltage, singleB.plateVoltage) &&
                            same(a.gridVoltage, singleA.gridVoltage) && same(a.lastPlateStep, singleA.lastPlateStep));
            }
            EXPECT_EQ(stats.solved, singleStats.solved);
            EXPECT_EQ(stats.clipped, singleStats.clipped);
        }
    }
}

}  // namespace

}  // namespace triode_stage_test
