// Chaotic LFO kernels: RK4 order, the orbit tables, placement on the orbit, the per-sample
// schedule, runaway detection and output scaling.
#include "modules/chaos_integrators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace chaos_integrators_test {

namespace {

using StepFn = void (*)(double&, double&, double&, double);

ov::ChaosState integrate(StepFn step, ov::ChaosState s, double time, int n) {
    for (int i = 0; i < n; ++i) step(s.x, s.y, s.z, time / n);
    return s;
}

double distance(const ov::ChaosState& a, const ov::ChaosState& b) {
    return std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
}

bool same(const ov::ChaosState& a, const ov::ChaosState& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(ChaosIntegrators, StepsAreFourthOrderRungeKutta) {
    for (StepFn step : {ov::lorenzStep, ov::rosslerStep}) {
        const ov::ChaosState start{1.0, 2.0, 20.0};
        const ov::ChaosState exact = integrate(step, start, 0.4, 40000);
        // Halving the step must cut the error by ~2^4.
        const double e1 = distance(integrate(step, start, 0.4, 10), exact);
        const double e2 = distance(integrate(step, start, 0.4, 20), exact);
        EXPECT_GT(e1 / e2, 13.0);
        EXPECT_LT(e1 / e2, 19.0);
    }
    double x = 1.0, y = 1.0, z = 1.0;
    ov::lorenzStep(x, y, z, 0.0);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(y, 1.0);
    EXPECT_EQ(z, 1.0);
}

TEST(ChaosOrbits, CalibrationRowsAndFlowBetweenRows) {
    struct Row {
        const ov::ChaosOrbit* table;
        int entry;
        ov::ChaosState value;
    };
    const Row rows[] = {
        {&ov::kLorenzOrbit, 0, {2.5969739014, 2.445533018, 20.4118505718}},
        {&ov::kLorenzOrbit, 1, {0.4174142633, 0.942801151, 16.0312522223}},
        {&ov::kLorenzOrbit, 127, {9.3778274076, 4.0856973502, 33.6273418757}},
        {&ov::kRosslerOrbit, 0, {1.6099498144, 3.4820124409, 0.0624230021}},
        {&ov::kRosslerOrbit, 1, {-4.7530276246, -1.2997912685, 0.0189943016}},
        {&ov::kRosslerOrbit, 127, {3.5540271979, 0.6542982007, 0.0870132492}},
    };
    for (const Row& r : rows) EXPECT_TRUE(same((*r.table)[r.entry], r.value)) << "entry " << r.entry;

    // Each row is the previous one carried 2.344 time units along the flow (printed to 1e-10,
    // so the check allows the rounding amplified over one row). The Lorenz table's last row is
    // a fixed calibration point, not reachable from its start at double precision.
    for (int k = 0; k + 1 < ov::kChaosOrbitPoints; ++k) {
        const ov::ChaosState lorenz = integrate(ov::lorenzStep, ov::kLorenzOrbit[k], 2.344, 2344);
        if (k + 1 < 127) {
            EXPECT_LT(distance(lorenz, ov::kLorenzOrbit[k + 1]), 1e-7) << "Lorenz row " << k + 1;
        }
        const ov::ChaosState rossler = integrate(ov::rosslerStep, ov::kRosslerOrbit[k], 2.344, 2344);
        EXPECT_LT(distance(rossler, ov::kRosslerOrbit[k + 1]), 1e-7) << "Roessler row " << k + 1;
    }
}

TEST(ChaosPlacement, EntryChoiceAndStepCount) {
    ov::ChaosState s;
    // u = 0: exactly entry 0, no integration.
    ov::placeLorenz(s.x, s.y, s.z, ov::kLorenzOrbit, 0.0);
    EXPECT_TRUE(same(s, ov::kLorenzOrbit[0]));

    // u just below 1: entry 127 carried ~2.34375 time units in 47 equal steps (each <= 0.05).
    const double u = std::nextafter(1.0, 0.0);
    ov::placeRossler(s.x, s.y, s.z, ov::kRosslerOrbit, u);
    const double rest = 300.0 * u - 127 * 2.34375;
    EXPECT_TRUE(same(s, integrate(ov::rosslerStep, ov::kRosslerOrbit[127], rest, 47)));
    EXPECT_LT(distance(s, integrate(ov::rosslerStep, ov::kRosslerOrbit[127], rest, 20000)), 1e-6);

    // At 0.05 time units past an entry the count goes from one step to two (no double u makes
    // 300 u exactly 0.05, so the boundary is checked from both sides).
    double above = 0.05 / 300.0;
    while (300.0 * above < 0.05) above = std::nextafter(above, 1.0);
    while (300.0 * std::nextafter(above, 0.0) >= 0.05) above = std::nextafter(above, 0.0);
    const double below = std::nextafter(above, 0.0);
    ov::placeLorenz(s.x, s.y, s.z, ov::kLorenzOrbit, above);
    EXPECT_TRUE(same(s, integrate(ov::lorenzStep, ov::kLorenzOrbit[0], 300.0 * above, 2)));
    ov::placeLorenz(s.x, s.y, s.z, ov::kLorenzOrbit, below);
    EXPECT_TRUE(same(s, integrate(ov::lorenzStep, ov::kLorenzOrbit[0], 300.0 * below, 1)));

    // Mid-table: entry 64 plus the remainder.
    ov::placeLorenz(s.x, s.y, s.z, ov::kLorenzOrbit, 0.5);
    EXPECT_TRUE(same(s, integrate(ov::lorenzStep, ov::kLorenzOrbit[64], 150.0 - 64 * 2.34375, 1)));
}

TEST(ChaosSchedule, StepsPerSample) {
    struct Case {
        double phaseIncrement;
        double time;  // attractor time advanced
        int steps;
    };
    const Case lorenz[] = {
        {0.0, 0.0, 0},
        {0.01, 0.007517, 1},
        {-0.01, 0.007517, 1},        // direction does not matter
        {0.1, 0.07517, 2},
        {0.5, 0.37585, 8},           // 1 + trunc(7.517)
        {0.6, 0.4, 8},               // capped: 8 x 0.05
        {1e9, 0.4, 8},
    };
    for (const Case& c : lorenz) {
        ov::ChaosState s = ov::kLorenzOrbit[3];
        ov::advanceLorenz(s, c.phaseIncrement);
        const ov::ChaosState expected =
            c.steps == 0 ? ov::kLorenzOrbit[3] : integrate(ov::lorenzStep, ov::kLorenzOrbit[3], c.time, c.steps);
        EXPECT_LT(distance(s, expected), 1e-12) << "d = " << c.phaseIncrement;
    }
    ov::ChaosState r = ov::kRosslerOrbit[5];
    ov::advanceRossler(r, 0.02);  // e = 0.117122: 3 steps
    EXPECT_LT(distance(r, integrate(ov::rosslerStep, ov::kRosslerOrbit[5], 0.02 * 5.8561, 3)), 1e-12);
}

TEST(ChaosSchedule, LongRunStaysOnTheAttractorAndRepeatsBitExactly) {
    auto run = [] {
        ov::ChaosState l, r;
        ov::placeLorenz(l.x, l.y, l.z, ov::kLorenzOrbit, 0.3172);
        ov::placeRossler(r.x, r.y, r.z, ov::kRosslerOrbit, 0.8411);
        double sum = 0.0;
        for (int i = 0; i < 200000; ++i) {
            const double d = i < 100000 ? 2.0 / 48000.0 : 0.9;  // a 2 Hz LFO, then an audio-rate one
            ov::advanceLorenz(l, d);
            ov::advanceRossler(r, d);
            EXPECT_FALSE(ov::chaosRunaway(l));
            EXPECT_FALSE(ov::chaosRunaway(r));
            const double a = ov::lorenzOutput(l), b = ov::rosslerOutput(r);
            if (!(a >= -1.0 && a <= 1.0 && b >= -1.0 && b <= 1.0)) ADD_FAILURE() << "output out of range";
            sum += a + 3.0 * b;
        }
        return sum;
    };
    const double first = run();
    EXPECT_EQ(run(), first);
}

TEST(ChaosSchedule, RunawayAndOutputScaling) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(ov::chaosRunaway({2400.0, -2400.0, 0.0}));
    EXPECT_TRUE(ov::chaosRunaway({0.0, 2400.5, 0.0}));
    EXPECT_TRUE(ov::chaosRunaway({0.0, 0.0, nan}));
    EXPECT_TRUE(ov::chaosRunaway({-std::numeric_limits<double>::infinity(), 0.0, 0.0}));

    EXPECT_DOUBLE_EQ(ov::lorenzOutput({10.0, 0.0, 0.0}), 0.5);
    EXPECT_EQ(ov::lorenzOutput({-35.0, 0.0, 0.0}), -1.0);
    EXPECT_EQ(ov::rosslerOutput({1.1638, 0.0, 0.0}), 0.0);
    EXPECT_NEAR(ov::rosslerOutput({1.1638 + 5.225, 0.0, 0.0}), 0.5, 1e-15);
    EXPECT_EQ(ov::rosslerOutput({20.0, 0.0, 0.0}), 1.0);
}

}  // namespace

}  // namespace chaos_integrators_test
