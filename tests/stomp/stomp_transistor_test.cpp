// What KLON and FACE add to the pedal: the fuzz's operating points, its start at rest on a
// variant change, its two linear solvers, the input capacitor's law, KLON's limiters, and the
// Newton statistics against the drive.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "fx/stomp/linear_solve.h"
#include "stomp_rig.h"

namespace stomp_transistor_test {

namespace {

using namespace stomptest;
using ov::StompSettings;

// Operating points measured at 23.3 degrees (v1..v4 in volts, iterations):
// WORN 0.0727 0.1392 0.1000 8.0919 (65), GE 0.0617 0.3649 0.2991 6.4153 (32),
// SI 0.5919 1.3017 0.6806 4.5669 (96).
TEST(StompFace, BiasSettlesAtAnOrderedOperatingPointForEachVariant) {
    auto p = pedal(record(StompSettings::kFace));
    for (int32_t v = 0; v < 3; ++v) {
        SCOPED_TRACE(ov::kFaceVariants[v].label);
        const ov::FaceOperatingPoint& op = p->faceOperatingPoint(v);
        EXPECT_LT(op.iterations, 400);
        EXPECT_LT(op.residual, 1e-15);
        EXPECT_GT(op.v[0], 0.0);
        EXPECT_LT(op.v[2], op.v[1]) << "second emitter below its base";
        EXPECT_LT(op.v[1], op.v[3]);
        EXPECT_LT(op.v[3], 9.0);
        // The emitter network is 1 k at DC, and the collector current leaves the output node's drop.
        EXPECT_NEAR(op.v[2] / 1000.0 + (op.v[2] - op.v[0]) / 100000.0, op.emitterCurrent, 1e-9);
        EXPECT_NEAR(op.outputVolts, 9.0 - op.collectorCurrent * ov::kFaceVariants[v].supplyOhm, 1e-12);
        char figure[96];
        std::snprintf(figure, sizeof figure, "%.4f %.4f %.4f %.4f (%d)", op.v[0], op.v[1], op.v[2], op.v[3],
                      op.iterations);
        RecordProperty(ov::kFaceVariants[v].label, figure);
    }
}

// Largest circuit output after the change (controls settled), measured: WORN 3.9e-14 V,
// GE and SI below 1e-10 V.
TEST(StompFace, AVariantChangeStartsTheCircuitAtRest) {
    for (int32_t to = 0; to < 3; ++to) {
        StompSettings s = record(StompSettings::kFace, 50.0f, 0.5f, (to + 1) % 3);
        auto p = settledPedal(s);
        ++s.primeClears;  // the record the pedal holds
        run(*p, sine(150.0, 0.5, 4000));
        s.variant = to;
        ++s.variantChanges;
        p->setSettings(s);
        p->takeMeterReading();
        run(*p, std::vector<float>(2000, 0.0f));
        const float largest = p->takeMeterReading().circuitPeak;
        EXPECT_LT(largest, 1e-9f) << ov::kFaceVariants[to].label;
        char figure[32];
        std::snprintf(figure, sizeof figure, "%.3g", largest);
        RecordProperty(ov::kFaceVariants[to].label, figure);
    }
}

// Largest difference measured between the two solvers' renders: 0 (or a few ulps).
TEST(StompFace, GeneralSolverMatchesBlockElimination) {
    const std::vector<float> x = sine(180.0, 0.6, 6000);
    for (int32_t v = 0; v < 3; ++v) {
        auto blocks = pedal(record(StompSettings::kFace, 30.0f, 0.3f, v));
        auto general = pedal(record(StompSettings::kFace, 30.0f, 0.3f, v));
        general->setForceGeneralSolver(true);
        const std::vector<float> a = run(*blocks, x), b = run(*general, x);
        double worst = 0.0;
        for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, static_cast<double>(std::fabs(a[i] - b[i])));
        EXPECT_LT(worst, 1e-5) << ov::kFaceVariants[v].label;
        EXPECT_GT(blocks->solverStats().solved, 0u);
    }
}

TEST(StompFace, LinearSolversAgreeAndRefuseASingularSystem) {
    const double a[4][4] = {{4, 1, 0, 2}, {1, 5, 1, 0}, {0, 2, 6, 1}, {3, 0, 1, 7}};
    const double want[4] = {1.0, -2.0, 0.5, 3.0};
    double b[4];
    for (int r = 0; r < 4; ++r) b[r] = a[r][0] * want[0] + a[r][1] * want[1] + a[r][2] * want[2] + a[r][3] * want[3];
    double x[4], y[4];
    ASSERT_TRUE(ov::solve4(a, b, x));
    ASSERT_TRUE(ov::solve4Blocks(a, b, y));
    for (int r = 0; r < 4; ++r) {
        EXPECT_NEAR(x[r], want[r], 1e-12);
        EXPECT_NEAR(y[r], want[r], 1e-12);
    }
    // The last column empty: singular. Both leave x as it was.
    const double s[4][4] = {{1, 2, 3, 0}, {2, 1, 0, 0}, {1, 0, 3, 0}, {0, 1, 1, 0}};
    double keep[4] = {7, 7, 7, 7};
    EXPECT_FALSE(ov::solve4(s, b, keep));
    EXPECT_FALSE(ov::solve4Blocks(s, b, keep));
    for (double k : keep) EXPECT_EQ(k, 7.0);
}

TEST(StompFace, InputCapacitorFollowsTheTone) {
    struct Row {
        double tone, farad;
    };
    const Row rows[] = {{0.0, 3.3e-6}, {0.25, 2.2e-6 * std::sqrt(1.5)}, {0.5, 2.2e-6}, {1.0, 2.2e-7}, {-1.0, 3.3e-6}};
    for (const Row& r : rows) EXPECT_NEAR(ov::FaceCircuit::inputCapFarad(r.tone), r.farad, 1e-9 * r.farad) << r.tone;
}

TEST(StompKlon, LimitersPassTheirRangeAndApproachTheRails) {
    ov::StompMath math;
    struct Row {
        double in, low, high;
    };
    const Row gain[] = {{2.5, 2.5, 2.5}, {-2.6, -2.6, -2.6}, {3.0, 2.6, 3.0}, {100.0, 2.99, 3.0}, {-100.0, -3.0, -2.99}};
    for (const Row& r : gain) {
        const double y = ov::klonGainLimit(r.in, math);
        EXPECT_GE(y, r.low) << r.in;
        EXPECT_LE(y, r.high) << r.in;
    }
    const Row out[] = {{7.9, 7.9, 7.9}, {-8.0, -8.0, -8.0}, {1e3, 10.19, 10.2}, {-1e3, -11.6, -11.59}};
    for (const Row& r : out) {
        const double y = ov::klonOutputLimit(r.in, math);
        EXPECT_GE(y, r.low) << r.in;
        EXPECT_LE(y, r.high) << r.in;
    }
    // The circuit at full scale and top drive, one polarity at a time: the output amplifier
    // passes 8 V and stays inside +10.2 / -11.6 V.
    for (double sign : {1.0, -1.0}) {
        ov::KlonCircuit klon;
        klon.prepare(kRate);
        ov::StompClipCounts clips;
        ov::StompSolverStats stats;
        double high = 0.0, low = 0.0;
        for (int32_t i = 0; i < 9600; ++i) {
            const double x = sign * std::max(0.0, std::sin(2.0 * std::numbers::pi * 110.0 * i / kRate));
            klon.process(x, {100.0, 1.0, 0.0, 1}, math, clips, stats);
            high = std::max(high, klon.amplifierOutput());
            low = std::min(low, klon.amplifierOutput());
        }
        EXPECT_LE(high, 10.2) << "polarity " << sign;
        EXPECT_GE(low, -11.6) << "polarity " << sign;
        EXPECT_GT(std::max(high, -low), 8.0) << "polarity " << sign;
    }
}

// A moderate signal (the fuzz's is ten times quieter: it is far more sensitive): the top drive
// clips and flags more of the oversampled samples than the lowest.
TEST(StompTransistorCircuits, ClippingAndFlaggedSamplesRiseWithDrive) {
    struct Row {
        int32_t circuit;
        double amplitude;
    };
    for (const Row& r : {Row{StompSettings::kKlon, 0.025}, Row{StompSettings::kFace, 0.002}}) {
        const std::vector<float> x = sine(220.0, r.amplitude, 4800);
        double clipped[2], flagged[2];
        for (int32_t k = 0; k < 2; ++k) {
            auto p = settledPedal(record(r.circuit, k == 0 ? 0.02f : 100.0f));
            run(*p, x);
            clipped[k] = p->takeMeterReading().clipping;
            flagged[k] = p->solverStats().flaggedShare();
            EXPECT_EQ(p->solverStats().solved, 16u * (x.size() + 1)) << circuitName(r.circuit);
            EXPECT_LE(p->solverStats().meanIterations(), 8.0);
        }
        EXPECT_GT(clipped[1], clipped[0] + 0.3) << circuitName(r.circuit);
        EXPECT_GT(flagged[1], flagged[0] + 0.05) << circuitName(r.circuit);
    }
}

}  // namespace

}  // namespace stomp_transistor_test
