// The one-pole: its small-signal response against the trapezoidal one-pole it is, the cutoff
// clamp at the top of the band, no resonance, and the saturating input.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/one_pole_filter.h"

namespace one_pole_filter_test {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

struct PreparedOnePole {
    ov::OnePole filter;
    PreparedOnePole(double rate, double cutoff) {
        filter.prepare(rate);
        filter.setCutoff(cutoff);
    }
};

// The bilinear one-pole prewarped to fc, behind the half-sample average that the
// antiderivative tanh amounts to at small signal.
double expectedDb(double fc, double f, double rate) {
    const double t = std::tan(kPi * fc / rate);
    const Complex z = std::polar(1.0, -2.0 * kPi * f / rate);
    const Complex stage = t * (1.0 + z) / ((1.0 + t) + (t - 1.0) * z);
    return 20.0 * std::log10(std::abs(stage * 0.5 * (1.0 + z)));
}

TEST(OnePole, SmallSignalResponseIsThePrewarpedOnePole) {
    struct Case {
        double rate, cutoff;
    };
    for (const Case c : {Case{48000.0, 1000.0}, Case{96000.0, 1000.0}, Case{48000.0, 150.0}, Case{48000.0, 12000.0}}) {
        PreparedOnePole p(c.rate, c.cutoff);
        for (double ratio : {0.1, 0.5, 1.0, 2.0, 4.0, 8.0}) {
            const double f = c.cutoff * ratio;
            if (f > 0.45 * c.rate) continue;
            EXPECT_NEAR(bench::gainDb(p.filter, c.rate, f, 0.01), expectedDb(c.cutoff, f, c.rate), 0.01)
                << c.rate << " " << c.cutoff << " at " << f;
        }
    }
    // Bench figures: the level at the cutoff and the skirt two to four octaves above it.
    for (double rate : {48000.0, 96000.0}) {
        PreparedOnePole p(rate, 500.0);
        const double atCutoff = bench::gainDb(p.filter, rate, 500.0, 0.01);
        const double skirt = bench::gainDb(p.filter, rate, 4000.0, 0.01) - bench::gainDb(p.filter, rate, 2000.0, 0.01);
        std::printf("[ bench    ] one-pole 500 Hz at %.0f kHz: %.3f dB at the cutoff, skirt %.2f dB/oct (2-4 kHz)\n",
                    rate / 1000.0, atCutoff, skirt);
        EXPECT_NEAR(atCutoff, -3.0103, 0.01);
        EXPECT_NEAR(skirt, -6.0, 0.3);
    }
}

TEST(OnePole, TheOffsetMovesTheCutoffWithinTheBand) {
    // 44.1 kHz: the top of the band (0.45 x rate = 19845 Hz) lies below the setter's 20 kHz, so
    // a filter set there directly is the reference for an offset that runs past it.
    constexpr double rate = 44100.0;
    const std::vector<float> x = tone::sine(2000, 9000.0 / rate, 0.3);
    struct Case {
        float octaves;
        double reference;  // cutoff set directly
    };
    for (const Case c : {Case{10.0f, 0.45 * rate}, Case{-10.0f, 20.0}, Case{1.0f, 1600.0}}) {
        PreparedOnePole moved(rate, 800.0), direct(rate, c.reference);
        EXPECT_EQ(bench::run(moved.filter, x, c.octaves), bench::run(direct.filter, x)) << c.octaves;
        EXPECT_EQ(moved.filter.stageCutoff(), c.reference) << c.octaves;
    }
}

TEST(OnePole, ResonanceIsIgnored) {
    PreparedOnePole plain(48000.0, 700.0), resonant(48000.0, 700.0);
    resonant.filter.setResonance(4.2f);
    const std::vector<float> x = tone::sine(3000, 650.0 / 48000.0, 0.9);
    EXPECT_EQ(bench::run(plain.filter, x), bench::run(resonant.filter, x));
}

TEST(OnePole, TheInputSaturatesAsTanhOfTheDrivenLevel) {
    // A held level passes the stage at unity gain, so the output settles on tanh(drive x level),
    // rising without overshoot.
    struct Case {
        float drive, level;
    };
    for (const Case c : {Case{1.0f, 0.5f}, Case{4.0f, 0.5f}, Case{30.0f, -0.8f}, Case{0.1f, 1.0f}}) {
        PreparedOnePole p(48000.0, 2000.0);
        p.filter.setDrive(c.drive);
        const std::vector<float> y = bench::run(p.filter, std::vector<float>(2000, c.level));
        const double settled = std::tanh(static_cast<double>(c.drive) * c.level);
        EXPECT_NEAR(y.back(), settled, 1e-6) << c.drive << " " << c.level;
        EXPECT_LE(bench::peak(y), std::fabs(settled) + 1e-6) << c.drive << " " << c.level;
    }
}

}  // namespace

}  // namespace one_pole_filter_test
