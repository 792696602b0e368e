// Kaiser sinc designs and the fixed-length dot products.
#include "dsp/fir_design.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "dsp/fir_dot.h"

namespace fir_design_test {

namespace {

// Checks the Kaiser window's Bessel function, the FIR low-pass designs built with it, and the
// fixed-length dot products. The designs are compared tap by tap with a long double reference, and
// two of them also by their stop-band response. One shared list of cases feeds both checks, so its
// order matters to the response test. The dot products are compared exactly with a plain float
// loop, because their summation order is part of what they promise.
TEST(BesselI0, MatchesLibraryBesselAcrossTheKaiserRange) {
    EXPECT_EQ(ov::besselI0(0.0), 1.0);
    EXPECT_NEAR(ov::besselI0(9.0), 1093.588, 5e-4);
    for (double x : {0.5, 1.0, 3.0, 6.5, 9.0, 9.51, 12.0}) {
        const double expected = std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(ov::besselI0(x), expected, 1e-14 * expected) << "x = " << x;
    }
}

// Reference design: closed-form window with the library Bessel function, in long double.
std::vector<double> referenceDesign(int n, double fc, double beta) {
    const long double pi = std::numbers::pi_v<long double>;
    // An odd length puts the centre on a tap: 243 taps give 121, 31 give 15.
    const long double centre = (n - 1) / 2.0L;
    std::vector<long double> h(n);
    long double sum = 0.0L;
    for (int i = 0; i < n; ++i) {
        const long double d = i - centre;
        // The sinc is 0/0 at the centre, so its limit 2 fc is used there.
        const long double ideal = d == 0 ? 2.0L * fc : std::sin(2.0L * pi * fc * d) / (pi * d);
        // Maps the tap index to -1 at the first tap and +1 at the last. The clamp under the root
        // keeps a rounding error at those ends from producing a NaN.
        const long double r = 2.0L * i / (n - 1) - 1.0L;
        const long double w = std::cyl_bessel_i(0.0L, beta * std::sqrt(std::max(0.0L, 1.0L - r * r))) /
                              std::cyl_bessel_i(0.0L, static_cast<long double>(beta));
        h[i] = w * ideal;
        sum += h[i];
    }
    std::vector<double> out(n);
    // Dividing by the sum gives unity gain at DC, and rounding to double comes only after the long
    // double arithmetic.
    for (int i = 0; i < n; ++i) out[i] = static_cast<double>(h[i] / sum);
    return out;
}

// One design with the cutoff as a fraction of the sample rate and the Kaiser beta. The same two
// numbers drive the reference, so they must match the call that made the taps.
struct DesignCase {
    const char* user;
    double fc;
    double beta;
    std::vector<float> taps;
};

// StopBandDepth picks entries by position, 1 for the 31-tap design and 7 for the 243-tap one, so a
// new case belongs at the end.
std::vector<DesignCase> designCases() {
    // The designs return arrays of different sizes; copying them into vectors lets one list hold
    // them all.
    auto v = [](const auto& a) { return std::vector<float>(a.begin(), a.end()); };
    std::vector<float> lowpass(243);
    ov::designKaiserLowpass(lowpass.data(), 0.2375, 9.51);
    return {
        {"filter oversampling, 23", 0.2375, 9.0, v(ov::designKaiserSinc23(0.2375, 9.0))},
        {"saturator/shaper, 31", 0.19, 9.0, v(ov::designKaiserSinc31(0.19, 9.0))},
        {"ring modulator, 39", 0.18, 9.0, v(ov::designKaiserSinc39(0.18, 9.0))},
        {"fat/pedal, 63", 0.22, 9.0, v(ov::designKaiserSinc63(0.22, 9.0))},
        {"pedal, 65", 0.22, 9.0, v(ov::designKaiserSinc65(0.22, 9.0))},
        {"amplifier, 95", 0.2375, 9.0, v(ov::designKaiserSinc95(0.2375, 9.0))},
        {"pedal, 95", 0.22, 9.0, v(ov::designKaiserSinc95(0.22, 9.0))},
        {"synth 2x, 243", 0.2375, 9.51, lowpass},
    };
}

TEST(KaiserDesign, EveryDesignMatchesTheWindowedSincFormula) {
    for (const DesignCase& c : designCases()) {
        const int n = static_cast<int>(c.taps.size());
        const std::vector<double> ref = referenceDesign(n, c.fc, c.beta);
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            // Single-precision taps: a few float ulps of the largest tap (2 fc).
            EXPECT_NEAR(c.taps[i], ref[i], 4e-7 * 2.0 * c.fc) << c.user << " tap " << i;
            // Symmetry is exact, not within a tolerance: mirrored taps must be the same float,
            // which keeps the phase linear.
            EXPECT_EQ(c.taps[i], c.taps[n - 1 - i]) << c.user << " symmetry at " << i;
            sum += c.taps[i];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << c.user;
    }
}

TEST(KaiserDesign, LowpassWritesExactlyTheTemplateDesign) {
    // Two slots beyond the 243 taps hold a marker value, so a write just past the end would show.
    float out[245];
    std::fill(std::begin(out), std::end(out), -7.0f);
    ov::designKaiserLowpass(out, 0.2375, 9.51);
    const auto taps = ov::designKaiserSinc<243>(0.2375, 9.51);
    for (int i = 0; i < 243; ++i) EXPECT_EQ(out[i], taps[i]);
    EXPECT_EQ(out[243], -7.0f);  // nothing past the 243 taps
}

// Stop-band depth of each design family, read from its frequency response: the 31-tap stage
// design must reach 89 dB from 0.29 of its rate, the 243-tap one 93 dB from 0.25.
double worstLevelDb(const std::vector<float>& h, double from) {
    double worst = -1e9;
    // Scans up to half the sample rate in steps of 1e-4, about 2500 points when starting from
    // 0.25, and keeps the highest level found.
    for (double f = from; f <= 0.5; f += 1e-4) {
        double re = 0.0, im = 0.0;
        for (std::size_t i = 0; i < h.size(); ++i) {
            re += h[i] * std::cos(2.0 * std::numbers::pi * f * i);
            im -= h[i] * std::sin(2.0 * std::numbers::pi * f * i);
        }
        // The sum is squared magnitude, so 10 log10 gives the same decibels as 20 log10 of the
        // amplitude.
        worst = std::max(worst, 10.0 * std::log10(re * re + im * im));
    }
    return worst;
}

TEST(KaiserDesign, StopBandDepth) {
    const auto cases = designCases();
    EXPECT_LT(worstLevelDb(cases[1].taps, 0.29), -89.0);
    EXPECT_LT(worstLevelDb(cases[7].taps, 0.25), -93.0);
}

template <std::size_t L>
float sequentialDot(const std::vector<float>& t, const std::vector<float>& h) {
    // The accumulator is a float, so each addition rounds to single precision just as the tested
    // products must. Both vectors need at least L elements.
    float acc = 0.0f;
    for (std::size_t k = 0; k < L; ++k) acc += t[k] * h[k];
    return acc;
}

// The products must be bit-identical to a plain left-to-right float sum; data with a wide
// dynamic range makes any reordering (pairwise, vectorised) show up in the last bits.
TEST(FirDot, AccumulatesInIncreasingOrderInSinglePrecision) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> mant(-1.0f, 1.0f);
    std::uniform_int_distribution<int> expo(-12, 12);
    for (int trial = 0; trial < 50; ++trial) {
        std::vector<float> t(95), h(95);
        for (int i = 0; i < 95; ++i) {
            // Scaling by powers of two from 2^-12 to 2^12 spreads the products over up to about
            // 2^48, far beyond a float's 24-bit significand, so the order of additions affects the
            // rounding.
            t[i] = std::ldexp(mant(rng), expo(rng));
            h[i] = std::ldexp(mant(rng), expo(rng));
        }
        // Each call reads only the first L of the 95 values, 95 being the longest length tested.
        // Equality is exact since a tolerance would hide a changed order.
        EXPECT_EQ(ov::firDot12(t.data(), h.data()), sequentialDot<12>(t, h));
        EXPECT_EQ(ov::firDot16(t.data(), h.data()), sequentialDot<16>(t, h));
        EXPECT_EQ(ov::firDot20(t.data(), h.data()), sequentialDot<20>(t, h));
        EXPECT_EQ(ov::firDot23(t.data(), h.data()), sequentialDot<23>(t, h));
        EXPECT_EQ(ov::firDot31(t.data(), h.data()), sequentialDot<31>(t, h));
        EXPECT_EQ(ov::firDot32(t.data(), h.data()), sequentialDot<32>(t, h));
        EXPECT_EQ(ov::firDot33(t.data(), h.data()), sequentialDot<33>(t, h));
        EXPECT_EQ(ov::firDot39(t.data(), h.data()), sequentialDot<39>(t, h));
        EXPECT_EQ(ov::firDot48(t.data(), h.data()), sequentialDot<48>(t, h));
        EXPECT_EQ(ov::firDot63(t.data(), h.data()), sequentialDot<63>(t, h));
        EXPECT_EQ(ov::firDot65(t.data(), h.data()), sequentialDot<65>(t, h));
        EXPECT_EQ(ov::firDot95(t.data(), h.data()), sequentialDot<95>(t, h));
    }
}

}  // namespace

}  // namespace fir_design_test
