// Oscillator support: the wavetable FFT's twiddle table and the per-step jitter hash.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "modules/step_jitter.h"
#include "modules/wavetable_fft.h"

namespace oscillator_support_test {

namespace {

TEST(WavetableFftTwiddles, CosinesThenSinesOfPositiveAngles) {
    const ov::wt::FftTwiddleTable t = ov::wt::fftTwiddles();
    EXPECT_EQ(t[0], 1.0);
    EXPECT_EQ(t[1024], 0.0);
    EXPECT_NEAR(t[512], 6.123e-17, 1e-20);  // cos(pi/2) in double is not 0
    EXPECT_EQ(t[1024 + 512], 1.0);
    for (int k = 0; k < 1024; ++k) {
        const long double a = 2.0L * std::numbers::pi_v<long double> * k / 2048.0L;
        ASSERT_NEAR(t[k], static_cast<double>(std::cos(a)), 4e-16) << k;
        ASSERT_NEAR(t[1024 + k], static_cast<double>(std::sin(a)), 4e-16) << k;
    }
    EXPECT_GT(t[1024 + 256], 0.0);  // positive angle: sin(pi/4) > 0
    EXPECT_EQ(ov::wt::sharedFftTwiddles(), t);
    EXPECT_EQ(&ov::wt::sharedFftTwiddles(), &ov::wt::sharedFftTwiddles());  // built once
}

// Hash values from an independent big-integer implementation of the same finaliser.
TEST(StepJitter, GoldenDraws) {
    const struct {
        std::uint32_t seed, counter;
        float r;
    } cases[] = {
        {0u, 0u, 0.0f},
        {1u, 0u, -0.31150150299072266f},
        {0x12345678u, 7u, -0.7351605892181396f},
        {0xffffffffu, 0xffffffffu, -0.5873920917510986f},
        {42u, 1000u, -0.5905327200889587f},
    };
    for (const auto& c : cases) {
        ov::StepJitter j{1.0f, c.seed, c.counter};
        EXPECT_EQ(ov::drawJitter(j), c.r) << c.seed << "/" << c.counter;
        EXPECT_EQ(j.counter, c.counter + 1u);  // wraps at 2^32
        ov::StepJitter k{0.5f, c.seed, c.counter};
        EXPECT_EQ(ov::jitterStep(k, 2.0), 2.0 + c.r * 0.5f * 0.02);
    }
}

TEST(StepJitter, OffLeavesHeightAndCounterAlone) {
    for (float amount : {0.0f, -1.0f, std::nanf("")}) {
        ov::StepJitter j{amount, 77u, 5u};
        EXPECT_EQ(ov::jitterStep(j, 0.123456789), 0.123456789);
        EXPECT_EQ(j.counter, 5u);
    }
}

TEST(StepJitter, BoundedCenteredAndReproducible) {
    ov::StepJitter a{1.0f, 0xC0FFEEu, 0u}, b{1.0f, 0xC0FFEEu, 0u};
    double sum = 0.0, lo = 0.0, hi = 0.0;
    const int n = 100000;
    for (int i = 0; i < n; ++i) {
        const double d = ov::jitterStep(a, 1.0) - 1.0;
        ASSERT_EQ(ov::jitterStep(b, 1.0) - 1.0, d);  // same seed and counter, same nudge
        ASSERT_LE(std::fabs(d), 0.02);
        sum += d;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    EXPECT_NEAR(sum / n, 0.0, 2e-4);  // 3 sigma of a uniform +-0.02 mean over 1e5 draws is ~1e-4
    EXPECT_LT(lo, -0.0199);
    EXPECT_GT(hi, 0.0199);
    ov::StepJitter other{1.0f, 0xC0FFEFu, 0u};
    EXPECT_NE(ov::jitterStep(other, 1.0), ov::jitterStep(b = {1.0f, 0xC0FFEEu, 0u}, 1.0));
}

}  // namespace

}  // namespace oscillator_support_test
