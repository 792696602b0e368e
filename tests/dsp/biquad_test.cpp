// Biquad section: magnitude response measured with sines against the analog prototype, state
// hygiene (no denormals, exact zeros) and NaN recovery.
#include "dsp/biquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tone_measure.h"

namespace biquad_test {

namespace {

constexpr double kRate = 48000.0;

// Second-order Butterworth low-pass by the bilinear transform (prewarped at fc).
ov::Biquad butterworthLowpass(double fc) {
    const double w0 = 2.0 * std::numbers::pi * fc / kRate;
    const double alpha = std::sin(w0) / std::sqrt(2.0);
    const double c = std::cos(w0);
    const double a0 = 1.0 + alpha;
    ov::Biquad b;
    b.b0 = (1.0 - c) / 2.0 / a0;
    b.b1 = (1.0 - c) / a0;
    b.b2 = (1.0 - c) / 2.0 / a0;
    b.a1 = -2.0 * c / a0;
    b.a2 = (1.0 - alpha) / a0;
    return b;
}

TEST(Biquad, DefaultIsSilentAndUnitFeedForwardIsTransparent) {
    ov::Biquad zero{};
    EXPECT_EQ(zero.process(0.7), 0.0);
    ov::Biquad wire{};
    wire.b0 = 1.0;
    for (double x : {0.25, -1.0, 1e-3, 3.5}) EXPECT_EQ(wire.process(x), x);
}

// The bilinear transform maps the analog Butterworth exactly onto the tangent-warped axis:
// |H(f)|^2 = 1 / (1 + (tan(pi f / fs) / tan(pi fc / fs))^4).
TEST(Biquad, ButterworthMagnitudeMatchesThePrototypeWithin0p01dB) {
    const double fc = 1000.0;
    for (double f : {50.0, 300.0, 1000.0, 2000.0, 5000.0, 12000.0}) {
        ov::Biquad b = butterworthLowpass(fc);
        const double cyc = f / kRate;
        const std::vector<float> x = tone::sine(96000, cyc, 0.5);
        std::vector<float> y;
        for (float v : x) y.push_back(static_cast<float>(b.process(v)));
        const double measured = tone::db(tone::measure(y, 48000, 48000, cyc).amplitude / 0.5);
        const double ratio = std::tan(std::numbers::pi * f / kRate) / std::tan(std::numbers::pi * fc / kRate);
        const double expected = -10.0 * std::log10(1.0 + std::pow(ratio, 4.0));
        EXPECT_NEAR(measured, expected, 0.01) << f << " Hz";
    }
}

// A resonant impulse response decays to exact zero state; no state value is ever a denormal or
// anything below 1e-30.
TEST(Biquad, DecayEndsInExactZeroState) {
    ov::Biquad b = butterworthLowpass(200.0);
    b.process(1.0);
    int n = 0;
    while ((b.z1 != 0.0 || b.z2 != 0.0) && n < 1000000) {
        b.process(0.0);
        for (double z : {b.z1, b.z2}) ASSERT_TRUE(z == 0.0 || std::fabs(z) >= 1e-30);
        ++n;
    }
    EXPECT_LT(n, 1000000);
    EXPECT_EQ(b.process(0.0), 0.0);
}

// A NaN (or inf) input must not reach the output or the state: the sample comes out as 0, both
// states are dropped, and the next finite input is processed from a clean section.
TEST(Biquad, NonFiniteInputIsContained) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        ov::Biquad b = butterworthLowpass(3000.0);
        for (int i = 0; i < 10; ++i) b.process(0.5);
        EXPECT_EQ(b.process(bad), 0.0);
        EXPECT_EQ(b.z1, 0.0);
        EXPECT_EQ(b.z2, 0.0);
        EXPECT_EQ(b.process(0.25), b.b0 * 0.25);
        for (int i = 0; i < 1000; ++i) ASSERT_TRUE(std::isfinite(b.process(i % 2 ? 1.0 : -1.0)));
    }
}

TEST(Biquad, ResetClearsStateAndKeepsCoefficients) {
    ov::Biquad b = butterworthLowpass(500.0);
    const ov::Biquad designed = b;
    std::vector<double> first;
    for (int i = 0; i < 64; ++i) first.push_back(b.process(i == 0 ? 1.0 : 0.0));
    b.reset();
    EXPECT_EQ(b.b0, designed.b0);
    EXPECT_EQ(b.a2, designed.a2);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(b.process(i == 0 ? 1.0 : 0.0), first[i]);  // run twice, bit-identical
}

}  // namespace

}  // namespace biquad_test
