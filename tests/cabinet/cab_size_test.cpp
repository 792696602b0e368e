// The size stage and the box's reflections: an identity at size 1, the driver comb per cabinet,
// every response feature moving as 1 / size, the stage stopping after its glide back to 1, a
// cabinet change without ramps, and the six reflections at their delays.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>

#include "cabinet/cabinet_fixture.h"
#include "fx/cabinet/cab_size_stage.h"
#include "fx/cabinet/enclosure_reflections.h"

namespace cab_size_test {

namespace {

constexpr double kRate = 48000.0;

std::vector<float> noise(size_t n) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> u(-0.5f, 0.5f);
    std::vector<float> x(n);
    for (float& v : x) v = u(rng);
    return x;
}

TEST(CabSize, AtSizeOneTheStageIsAnIdentityAndTheCombsCancel) {
    const int32_t combTaps[ov::kCabinetModelCount] = {0, 0, 1, 3, 0, 0, 0, 3, 0, 3};
    const std::vector<float> x = noise(4000);
    for (int32_t m = 0; m < ov::kCabinetModelCount; ++m) {
        ov::CabSizeStage stage;
        stage.prepare(kRate);
        EXPECT_FALSE(stage.active());
        stage.update(1.0f, m);
        EXPECT_FALSE(stage.active()) << m;  // a ratio of 1 does not create the stage
        stage.update(2.0f, m);  // created, built at ratio 1
        stage.update(1.0f, m);  // and asked back before anything ran: nothing to do
        ASSERT_TRUE(stage.active()) << m;
        EXPECT_FALSE(stage.running()) << m;
        EXPECT_EQ(stage.combTaps(), combTaps[m]) << m;
        EXPECT_EQ(stage.currentRatio(), 1.0f);
        for (double hz : {40.0, 200.0, 1000.0, 4000.0, 15000.0}) {
            const double w = 2.0 * std::numbers::pi * hz / kRate;
            EXPECT_NEAR(20.0 * std::log10(std::abs(stage.cascadeResponse(w))), 0.0, 0.02) << m << " at " << hz;
            const std::complex<double> ref = stage.driverCombResponse(w, true);
            const std::complex<double> cur = stage.driverCombResponse(w, false);
            EXPECT_NEAR(std::abs(cur - ref), 0.0, 1e-6) << m << " at " << hz;
        }
        double worst = 0.0;
        for (float v : x) worst = std::max(worst, static_cast<double>(std::fabs(stage.process(v) - v)));
        EXPECT_LT(worst, 2e-4) << m;
    }
}

// The cabinet's response at a settled size: the loudest frequency within loHz..hiHz of the
// impulse response through convolution and size stage.
double loudestHz(int32_t cabinet, float size, double loHz, double hiHz) {
    ov::CabSettings s = cabtest::cabOn();
    s.ir = cabinet;
    ++s.irRequests;
    s.size = size;
    auto cab = cabtest::preparedCab(kRate, s);
    for (int32_t i = 0; i < 9000; ++i) cab->process(0.0f);  // crossfade, glide and ramps end
    EXPECT_FALSE(cab->isBusy());
    cab->reset();
    std::vector<float> y(32768);
    for (size_t i = 0; i < y.size(); ++i) y[i] = cab->process(i == 0 ? 1.0f : 0.0f);
    return cabtest::loudestHz(y, kRate, loHz, hiHz);
}

// The loudest peak between 300 Hz and 10 kHz at size 1, found again within a third of an octave
// of where a size of 2 or 0.5 should put it.
TEST(CabSize, ResponsePeaksMoveAsOneOverTheSize) {
    for (int32_t m = 0; m < ov::kCabinetModelCount; ++m) {
        const double one = loudestHz(m, 1.0f, 300.0, 10000.0);
        for (float size : {2.0f, 0.5f}) {
            const double expected = one / size;
            const double third = std::pow(2.0, 1.0 / 3.0);
            const double cents = 1200.0 * std::log2(loudestHz(m, size, expected / third, expected * third) / expected);
            EXPECT_LT(std::fabs(cents), 10.0) << "cabinet " << m << " size " << size << " peak " << one;
        }
    }
}

TEST(CabSize, BackAtOneTheStageStopsWithinItsSettleTimeAfterTheGlide) {
    ov::CabSettings s = cabtest::cabOn();
    s.size = 2.0f;
    auto cab = cabtest::preparedCab(kRate, s);
    const std::vector<float> x = noise(48000);
    for (int32_t i = 0; i < 4000; ++i) cab->process(x[static_cast<size_t>(i)]);
    ASSERT_TRUE(cab->sizeStage().running());
    s.size = 1.0f;
    cab->setSettings(s);
    int32_t glide = 0;
    while (cab->sizeStage().moving() && glide < 48000) cab->process(x[static_cast<size_t>(glide++)]);
    EXPECT_GT(glide, 100);
    EXPECT_FALSE(cab->isBusy());
    int32_t after = 0;
    while (cab->sizeStage().running() && after < 48000) cab->process(x[static_cast<size_t>(after++)]);
    EXPECT_LE(after, 12000);  // lround(0.25 x 48000)
    EXPECT_GT(after, 11000);
    EXPECT_TRUE(cab->sizeStage().active());
    // A size of 10 or 0.1 clamps.
    s.size = 10.0f;
    cab->setSettings(s);
    EXPECT_EQ(cab->sizeStage().targetRatio(), 4.0f);
    s.size = 0.1f;
    cab->setSettings(s);
    EXPECT_EQ(cab->sizeStage().targetRatio(), 0.25f);
}

TEST(CabSize, ACabinetChangeRebuildsTheRunningStageWithoutRamps) {
    ov::CabSettings s = cabtest::cabOn();
    s.size = 1.5f;
    auto cab = cabtest::preparedCab(kRate, s);
    for (int32_t i = 0; i < 2000; ++i) cab->process(0.1f);
    EXPECT_EQ(cab->sizeStage().builtFor(), 0);
    s.ir = 7;
    ++s.irRequests;
    cab->setSettings(s);
    EXPECT_EQ(cab->sizeStage().builtFor(), 7);
    EXPECT_EQ(cab->sizeStage().rampLeft(), 0);
    EXPECT_EQ(cab->sizeStage().combTaps(), 3);
}

TEST(CabReflections, NoResonanceAddsNothingAndAnyResonanceAddsTheSixReflections) {
    ov::CabSettings s = cabtest::cabOn();
    s.ir = 4;
    ++s.irRequests;
    auto plain = cabtest::preparedCab(kRate, s);
    s.sizeReso = 0.8f;
    auto reso = cabtest::preparedCab(kRate, s);
    for (ov::Cab* c : {plain.get(), reso.get()}) {
        for (int32_t i = 0; i < 6000; ++i) c->process(0.0f);
        EXPECT_FALSE(c->isBusy());
        c->reset();
    }
    EXPECT_FALSE(plain->reflections().running());
    ASSERT_TRUE(reso->reflections().running());
    const std::vector<float> x = noise(8000);
    std::vector<float> a(x.size()), b(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        a[i] = plain->process(x[i]);
        b[i] = reso->process(x[i]);
    }
    // b = a + 1.25 x 0.8 x sum g_k a[n - d_k], the delays fractional (linear interpolation).
    double worst = 0.0;
    for (size_t n = 1000; n < x.size(); ++n) {
        double sum = 0.0;
        for (int32_t k = 0; k < ov::EnclosureReflections::kTaps; ++k) {
            const double d = reso->reflections().delay(k);
            EXPECT_EQ(reso->reflections().delay(k), reso->reflections().targetDelay(k));
            const auto whole = static_cast<size_t>(d);
            const double f = d - static_cast<double>(whole);
            sum += ov::EnclosureReflections::kGains[k] * (a[n - whole] + (a[n - whole - 1] - a[n - whole]) * f);
        }
        worst = std::max(worst, std::fabs(b[n] - (a[n] + 1.0 * sum)));
    }
    EXPECT_LT(worst, 1e-5);
    // The delays: twice the width, depth and the sealed box's air depth, and their doubles.
    const double width = 22.0 * 0.0254;
    EXPECT_NEAR(reso->reflections().delay(0), 2.0 * width * kRate / 343.0, 1e-3);
    EXPECT_NEAR(reso->reflections().delay(1), 4.0 * width * kRate / 343.0, 1e-3);
    // Back to 0: the reflections fade and stop.
    s.sizeReso = 0.0f;
    reso->setSettings(s);
    for (int32_t i = 0; i < 4800 && reso->reflections().running(); ++i) reso->process(0.0f);
    EXPECT_FALSE(reso->reflections().running());
}

}  // namespace

}  // namespace cab_size_test
