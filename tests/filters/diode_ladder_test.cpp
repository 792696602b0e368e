// The diode ladder: its asymmetric diode curve, the calibrated small-signal response (3 dB
// down at the cutoff, unity at DC), held levels against an independent solution of the
// diode chain at DC, and the solver at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <limits>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/diode_ladder.h"

namespace diode_ladder_test {

namespace {

struct PreparedDiode {
    ov::DiodeLadder filter;
    PreparedDiode(double rate, double cutoff, float resonance = 0.0f) {
        filter.prepare(rate);
        filter.setCutoff(cutoff);
        filter.setResonance(resonance);
    }
};

TEST(DiodeLadder, TheDiodeCurveConductsOneHalfForwardAndOneSixthBackward) {
    EXPECT_NEAR(ov::diodeCurve(40.0).f, 0.5, 1e-15);
    EXPECT_NEAR(ov::diodeCurve(-40.0).f, -1.0 / 6.0, 1e-15);
    EXPECT_EQ(ov::diodeCurve(0.0).f, 0.0);
    EXPECT_EQ(ov::diodeCurve(0.0).F, 0.0);
    // Slope 1 at 0 from both sides; F' = f and f' = slope everywhere (central differences).
    constexpr double h = 1e-6;
    EXPECT_NEAR((ov::diodeCurve(h).f - ov::diodeCurve(-h).f) / (2.0 * h), 1.0, 1e-5);
    for (double x : {-3.0, -0.4, -1e-3, 1e-3, 0.25, 1.5, 6.0}) {
        const ov::CurvePoint c = ov::diodeCurve(x);
        EXPECT_NEAR((ov::diodeCurve(x + h).F - ov::diodeCurve(x - h).F) / (2.0 * h), c.f, 1e-8) << x;
        EXPECT_NEAR((ov::diodeCurve(x + h).f - ov::diodeCurve(x - h).f) / (2.0 * h), c.slope, 1e-8) << x;
        EXPECT_GT(c.slope, 0.0) << x;
    }
}

// The linearised ladder at stage gain g, solved as the calibration solves it: four node
// equations with unit-slope branches, the half-sample average of the anti-aliased currents and
// trapezoidal capacitors; the output scaled by the inverse DC gain.
double linearisedDb(double g, double f, double rate) {
    using Complex = std::complex<double>;
    const Complex z = std::polar(1.0, -2.0 * std::numbers::pi * f / rate);
    const Complex w = 1.0 + 0.3 * g - 2.0 * z / (1.0 + z);
    const Complex c = 0.5 * g * (1.0 + z);
    Complex m[4][4] = {{2.0 * c + w, -c, 0, 0}, {-c, 2.0 * c + w, -c, 0}, {0, -c, 2.0 * c + w, -c}, {0, 0, -c, c + w}};
    Complex v[4] = {c, 0, 0, 0};
    EXPECT_TRUE(ov::solveComplex4(m, v));
    return 20.0 * std::log10(std::abs(v[3]) * ov::DiodeLadder::kOutputGain);
}

TEST(DiodeLadder, SmallSignalIsThreeDecibelsDownAtTheCutoffWithUnityGainAtDc) {
    struct Case {
        double rate, cutoff;
    };
    for (const Case c : {Case{48000.0, 100.0}, Case{48000.0, 1000.0}, Case{48000.0, 6000.0}, Case{96000.0, 1000.0},
                         Case{96000.0, 12000.0}}) {
        PreparedDiode p(c.rate, c.cutoff);
        const double atCutoff = bench::gainDb(p.filter, c.rate, c.cutoff, 1e-4, 0.2, 0.1);
        const std::vector<float> held = bench::run(p.filter, std::vector<float>(static_cast<std::size_t>(c.rate), 1e-4f));
        const double dcGain = held.back() / 1e-4;
        std::printf("[ bench    ] diode %.0f Hz at %.0f kHz: %.3f dB at the cutoff, DC gain %.5f\n", c.cutoff,
                    c.rate / 1000.0, atCutoff, dcGain);
        EXPECT_NEAR(atCutoff, -3.0103, 0.03) << c.rate << " " << c.cutoff;
        EXPECT_NEAR(dcGain, 1.0, 1e-3) << c.rate << " " << c.cutoff;
        // Around the cutoff the response is the linearised circuit's.
        for (double ratio : {0.25, 0.5, 2.0, 3.0}) {
            const double f = ratio * c.cutoff;
            if (f > 0.45 * c.rate) continue;
            EXPECT_NEAR(bench::gainDb(p.filter, c.rate, f, 1e-4, 0.2, 0.1), linearisedDb(p.filter.stageGain(), f, c.rate),
                        0.03)
                << c.rate << " " << c.cutoff << " at " << f;
        }
    }
}

// The level a held input x settles at, solved independently: at rest every capacitor holds
// its node, so each node's leak 0.3 n_b equals the current in minus the current out. Walking
// up from the fourth node by the curve's inverse gives the input that holds a given n4.
double settledOutput(double x, double k) {
    auto inverse = [](double current) {
        if (current >= 0.5) return std::numeric_limits<double>::infinity();
        if (current <= -1.0 / 6.0) return -std::numeric_limits<double>::infinity();
        return current >= 0.0 ? -0.5 * std::log1p(-2.0 * current) : std::log1p(6.0 * current) / 6.0;
    };
    auto inputFor = [&](double n4) {
        double below = 0.3 * n4;  // current through the branch below the node
        double n = n4;
        double u = inverse(below);
        for (int node = 2; node >= 0; --node) {
            n += u;  // the node above
            below += 0.3 * n;
            u = inverse(below);
        }
        return u + n + k * n4;
    };
    double lo = -0.6, hi = 1.7;
    for (int i = 0; i < 200; ++i) {
        const double mid = 0.5 * (lo + hi);
        (inputFor(mid) < x ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi) * ov::DiodeLadder::kOutputGain;
}

TEST(DiodeLadder, HeldLevelsSettleWhereTheAsymmetricDiodeChainHoldsThem) {
    struct Case {
        float level;
        float resonance;
    };
    const Case cases[] = {{1.0f, 0.0f}, {-1.0f, 0.0f}, {0.2f, 0.0f}, {-0.2f, 0.0f},
                          {4.0f, 0.0f}, {-4.0f, 0.0f}, {1.0f, 4.0f}, {-1.0f, 4.0f}};
    for (const Case& c : cases) {
        PreparedDiode p(48000.0, 2000.0, c.resonance);
        const std::vector<float> y = bench::run(p.filter, std::vector<float>(24000, c.level));
        EXPECT_NEAR(y.back(), settledOutput(c.level, c.resonance), 1e-5) << c.level << " res " << c.resonance;
    }
    const double up = settledOutput(1.0, 0.0), down = settledOutput(-1.0, 0.0);
    std::printf("[ bench    ] diode steps +1 and -1 settle at %.4f and %.4f\n", up, down);
    EXPECT_GT(up, -1.5 * down) << "forward conduction reaches much further than reverse";
}

TEST(DiodeLadder, AtRestTheSolverMakesNoUpdate) {
    PreparedDiode p(48000.0, 1000.0, 20.0f);
    const uint64_t before = p.filter.newtonUpdates();
    const std::vector<float> y = bench::run(p.filter, std::vector<float>(500, 0.0f));
    EXPECT_EQ(p.filter.newtonUpdates(), before);
    EXPECT_EQ(bench::peak(y), 0.0f);
    bench::step(p.filter, 0.5f);
    EXPECT_GT(p.filter.newtonUpdates(), before) << "a kick needs solving";
}

}  // namespace

}  // namespace diode_ladder_test
