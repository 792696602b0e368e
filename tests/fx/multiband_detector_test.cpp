// The compressor's three-band detector on the bench: a flat sum with nothing changing the bands,
// the crossover limits, the downward and upward curves of a band around the detector threshold,
// and the unlinked channels of a pair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "fx/comp/multiband_detector.h"
#include "fx/comp_fixture.h"
#include "fx/fx_bench.h"

namespace multiband_detector_test {

namespace {

using compbench::dcAt;
using compbench::kRate;

TEST(MultibandDetector, BandsSumFlatWhenNothingChangesThem) {
    // Depth 0 and user gains 0: low (through the all-pass at f2) + mid + high is an all-pass.
    for (double rate : {44100.0, 48000.0, 96000.0}) {
        ov::MultibandDetector d;
        d.prepare(rate);
        d.setDepth(0.0f);
        double lo = 1e9, hi = -1e9;
        for (double hz = 20.0; hz < 0.45 * rate; hz *= 1.25) {
            const double f = 4.0 * std::round(hz / 4.0) / rate;  // whole cycles in a quarter second
            const auto n = static_cast<size_t>(rate / 4.0);
            const std::vector<float> x = fxbench::sine(2 * n, f, 0.5);
            std::vector<float> y(x.size());
            for (size_t i = 0; i < x.size(); ++i) y[i] = d.process(x[i]);
            const double g = fxbench::db(fxbench::amplitude(y, n, n, f) / 0.5);
            lo = std::min(lo, g);
            hi = std::max(hi, g);
        }
        EXPECT_LT(hi - lo, 0.001) << rate;
        EXPECT_LT(std::fabs(hi), 0.001) << rate;
        std::printf("flat-sum ripple at %.0f Hz: %.2e dB (from %.2e to %.2e dB)\n", rate, hi - lo, lo, hi);
    }
}

TEST(MultibandDetector, CrossoversStayInTheirRangesAndBelowTheDesignLimit) {
    struct Row {
        double rate, f1, f2;
        double expectF1, expectF2;
    };
    const Row rows[] = {{48000.0, 200.0, 2500.0, 200.0, 2500.0},   {48000.0, 10.0, 50000.0, 40.0, 12000.0},
                        {48000.0, 900.0, 700.0, 800.0, 800.0},      {16000.0, 200.0, 12000.0, 200.0, 7200.0},
                        {1000.0, 600.0, 900.0, 450.0, 450.0}};
    for (const Row& r : rows) {
        ov::MultibandDetector d;
        d.prepare(r.rate);
        d.setCrossovers(r.f1, r.f2);
        EXPECT_EQ(d.crossoverLow(), r.expectF1) << r.rate << " " << r.f1;
        EXPECT_EQ(d.crossoverHigh(), r.expectF2) << r.rate << " " << r.f2;
        float y = 0.0f;
        for (int i = 0; i < 1000; ++i) y = d.process(std::sin(0.1f * static_cast<float>(i)));
        EXPECT_TRUE(std::isfinite(y));
    }
    ov::MultibandDetector fresh;
    fresh.prepare(kRate);
    EXPECT_EQ(fresh.crossoverLow(), 200.0);
    EXPECT_EQ(fresh.crossoverHigh(), 2500.0);
}

TEST(MultibandDetector, ABandIsPushedDownAboveAndLiftedAtMostEighteenDbBelow) {
    // A constant level lives in the low band alone (the others settle to exact silence), so the
    // output over the input is that band's change. Around the detector threshold T: 6:1 down
    // above T - 18, up to +18 dB below T - 42 (0.75 dB per dB), knees of 4 (VCA), 12 (OPTO) and
    // 1 (FET) dB, all times the depth.
    struct Row {
        int32_t model;
        double belowThresholdDb;  // input level relative to T
        double changeDb;          // at depth 1
    };
    const Row rows[] = {
        {0, 0.0, -(18.0 - 2.0) * 5.0 / 6.0},      // 6:1 above the knee
        {0, -10.0, -(8.0 - 2.0) * 5.0 / 6.0},
        {0, -17.0, -(5.0 / 6.0) * 0.5 * 1.0 / 4.0},  // inside the knee
        {1, -12.0, -(5.0 / 6.0) * 0.5 * 36.0 / 12.0},
        {2, -15.0, -(3.0 - 0.5) * 5.0 / 6.0},
        {0, -30.0, 0.0},                          // between the curves
        {0, -43.0, 0.75 * 0.5 * 1.0 / 4.0},       // upward, inside the knee
        {0, -50.0, (8.0 - 2.0) * 0.75},
        {0, -66.0, (24.0 - 2.0) * 0.75},
        {0, -90.0, 18.0},                         // the cap
        {1, -100.0, 18.0},
    };
    double worst = 0.0;
    for (const Row& r : rows) {
        for (float depth : {1.0f, 0.6f}) {
            ov::MultibandDetector d;
            d.prepare(kRate);
            d.setTimes(10.0, 100.0, r.model);
            d.setThreshold(-10.0f);
            d.setDepth(depth);
            const float x = dcAt(-10.0 + r.belowThresholdDb);
            float y = 0.0f;
            for (int32_t i = 0; i < 3 * 48000; ++i) y = d.process(x);
            const double measured = fxbench::db(y / x);
            worst = std::max(worst, measured);
            EXPECT_NEAR(measured, r.changeDb * depth, 0.005)
                << "model " << r.model << " at T" << r.belowThresholdDb << " dB, depth " << depth;
            EXPECT_NEAR(d.changeDb(0), measured, 0.005);
        }
    }
    EXPECT_LE(worst, ov::MultibandDetector::kMaxUpwardDb + 0.005);
}

TEST(MultibandDetector, ThePairsChannelsAreNotLinked) {
    // The right channel of a multiband pair sounds the same whatever the left one does.
    const auto change = [](ov::CompSettings& s) {
        s.multiband = true;
        s.thresholdDb = -40.0f;
        s.autoMakeup = false;
    };
    auto busy = compbench::preparedComp(change);
    auto alone = compbench::preparedComp(change);
    const std::vector<float> loud = fxbench::sine(9600, 0.004, 0.95);
    const std::vector<float> quiet = fxbench::sine(9600, 0.031, 0.0003);  // -70 dBFS
    double leftDb = 0.0;
    for (size_t i = 0; i < loud.size(); ++i) {
        float l = loud[i], r = quiet[i];
        busy->processStereo(l, r);
        float l2 = 0.0f, r2 = quiet[i];
        alone->processStereo(l2, r2);
        ASSERT_EQ(r, r2) << i;
        leftDb = std::min(leftDb, double(busy->detector(0).changeDb(0)));
    }
    EXPECT_LT(leftDb, -6.0) << "the left channel was compressed";
    EXPECT_GT(busy->detector(1).changeDb(1), 0.0f) << "the quiet right band was lifted";
}

}  // namespace

}  // namespace multiband_detector_test
