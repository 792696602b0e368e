// The OTA state-variable filter: the morph from low-pass through band-pass and high-pass to
// notch against the trapezoidal state-variable filter it is at small signal, the damping law,
// and the integrator gain's ceiling at the top of the table.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/svf_ota.h"

namespace svf_ota_test {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

struct PreparedSvf {
    ov::SvfOta filter;
    PreparedSvf(double rate, double cutoff, float morph, float resonance = 0.0f) {
        filter.prepare(rate);
        filter.setCutoff(cutoff);
        filter.setMorph(morph);
        filter.setResonance(resonance);
    }
};

// Small signal: trapezoidal integrators of gain g = tan(pi fc / rate) around the damping u,
// behind the input's half-sample average, and the morph's blend of the three nodes.
double expectedDb(double fc, double f, double rate, float morph, float resonance) {
    const Complex z = std::polar(1.0, -2.0 * kPi * f / rate);
    const Complex s = (1.0 - z) / (std::tan(kPi * fc / rate) * (1.0 + z));
    const double u = 1.0 / (0.5 * resonance + 0.5);
    const Complex den = s * s + u * s + 1.0;
    const Complex lp = 1.0 / den, bp = s / den, hp = s * s / den;
    const double m = morph;
    Complex y;
    if (m <= 1.0 / 3.0) y = 3.0 * m * bp + (1.0 - 3.0 * m) * lp;
    else if (m <= 2.0 / 3.0) y = bp + 3.0 * (m - 1.0 / 3.0) * (hp - bp);
    else y = hp + 3.0 * (m - 2.0 / 3.0) * lp;
    return 20.0 * std::log10(std::abs(y * 0.5 * (1.0 + z)));
}

TEST(SvfOta, MorphBlendsLowpassBandpassHighpassAndNotch) {
    constexpr double rate = 48000.0;
    constexpr double fc = 1000.0;
    struct Case {
        float morph;
        float resonance;
    };
    const Case cases[] = {{0.0f, 0.0f},        {1.0f / 6.0f, 0.0f}, {1.0f / 3.0f, 0.0f}, {0.5f, 0.0f},
                          {2.0f / 3.0f, 0.0f}, {5.0f / 6.0f, 0.0f}, {1.0f, 0.0f},        {1.0f / 3.0f, 4.0f},
                          {0.0f, 2.0f},        {1.0f, 4.0f}};
    for (const Case& c : cases) {
        PreparedSvf p(rate, fc, c.morph, c.resonance);
        for (double ratio : {0.125, 0.5, 0.9, 1.0, 1.1, 2.0, 8.0}) {
            const double f = ratio * fc;
            const double expected = expectedDb(fc, f, rate, c.morph, c.resonance);
            const double measured = bench::gainDb(p.filter, rate, f, 1e-3);
            // The notch's floor is measured down to about -60 dB.
            if (expected < -60.0) {
                EXPECT_LT(measured, -50.0) << c.morph << " " << c.resonance << " at " << f;
            } else {
                EXPECT_NEAR(measured, expected, 0.02) << "morph " << c.morph << " res " << c.resonance << " at " << f;
            }
        }
    }
    // Bench figures: the four responses at resonance 0, an octave below, at and above the cutoff.
    for (double rate2 : {48000.0, 96000.0}) {
        for (float morph : {0.0f, 1.0f / 3.0f, 2.0f / 3.0f, 1.0f}) {
            PreparedSvf p(rate2, fc, morph);
            std::printf("[ bench    ] svf morph %.3f at %.0f kHz: %.2f / %.2f / %.2f dB at 500 Hz / 1 kHz / 2 kHz\n", morph,
                        rate2 / 1000.0, bench::gainDb(p.filter, rate2, 500.0, 1e-3),
                        bench::gainDb(p.filter, rate2, 1000.0, 1e-3), bench::gainDb(p.filter, rate2, 2000.0, 1e-3));
        }
    }
}

TEST(SvfOta, TheIntegratorGainStopsAtOne) {
    // At 48 kHz tan(pi f / rate) reaches 1 at 12 kHz: every cutoff above runs at gain 1, and an
    // offset past the top of the table reads its last entry.
    constexpr double rate = 48000.0;
    const std::vector<float> x = tone::sine(3000, 3000.0 / rate, 0.5);
    PreparedSvf top(rate, 20000.0, 0.5f), pushed(rate, 800.0, 0.5f), below(rate, 11000.0, 0.5f);
    const std::vector<float> reference = bench::run(top.filter, x);
    EXPECT_EQ(top.filter.integratorGain(), 1.0);
    EXPECT_EQ(bench::run(pushed.filter, x, 10.0f), reference);
    EXPECT_EQ(pushed.filter.integratorGain(), 1.0);
    bench::run(below.filter, x);
    EXPECT_NEAR(below.filter.integratorGain(), std::tan(kPi * 11000.0 / rate), 1e-6);
    // Far below the table: its first entry, 20 Hz.
    PreparedSvf low(rate, 40.0, 0.0f);
    bench::run(low.filter, x, -4.0f);
    EXPECT_NEAR(low.filter.integratorGain(), std::tan(kPi * 20.0 / rate), 1e-12);
}

}  // namespace

}  // namespace svf_ota_test
