// The Sallen-Key: each variant's small-signal response against its linearised loop, the
// calibrated -3 dB points and skirts, how the option values choose the variant, and the
// VINTAGE feedback element's soft saturation.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/sallen_key.h"

namespace sallen_key_test {

namespace {

using Complex = std::complex<double>;
constexpr double kPi = std::numbers::pi;

struct PreparedSallenKey {
    ov::SallenKey filter;
    PreparedSallenKey(double rate, double cutoff, int32_t revision, int32_t response, float resonance = 0.0f) {
        filter.prepare(rate);
        filter.setCutoff(cutoff);
        filter.setRevision(revision);
        filter.setResponse(response);
        filter.setResonance(resonance);
        bench::step(filter, 0.0f);  // reads the stage gain
        filter.reset();
    }
};

// The linearised loop: stages S of gain G = g / (1 + g), the anti-aliased curves' half-sample
// average A, the signal path N (S^2 low-pass, 1 - S high-pass) and the feedback's band-pass
// S (1 - S) at a loop gain of 0.9 x resonance, behind one average (VINTAGE) or two (LATE).
double expectedDb(double g, double f, double rate, int32_t revision, int32_t response, float resonance) {
    const Complex z = std::polar(1.0, -2.0 * kPi * f / rate);
    const double G = g / (1.0 + g);
    const Complex s = G * (1.0 + z) / (1.0 + (2.0 * G - 1.0) * z);
    const Complex a = 0.5 * (1.0 + z);
    const Complex path = response == ov::SallenKey::kLowpass12 ? s * s : 1.0 - s;
    const Complex loopAverage = revision == ov::SallenKey::kVintage ? a : a * a;
    return 20.0 * std::log10(std::abs(a * path / (1.0 - 0.9 * resonance * loopAverage * s * (1.0 - s))));
}

TEST(SallenKey, EachVariantFollowsItsLinearisedLoop) {
    // Measured at 0.02, where the curves are still linear to 0.01 dB: the solver stops on an
    // absolute step (0.000244), which leaves a signal near -60 dBFS solved only roughly.
    constexpr double rate = 48000.0;
    constexpr double fc = 1000.0;
    constexpr double level = 0.02;
    for (int32_t revision : {ov::SallenKey::kVintage, ov::SallenKey::kLate}) {
        for (int32_t response : {ov::SallenKey::kLowpass12, ov::SallenKey::kHighpass6}) {
            for (float resonance : {0.0f, 1.0f, 1.8f}) {  // below self-oscillation (about 2.2)
                PreparedSallenKey p(rate, fc, revision, response, resonance);
                for (double ratio : {0.25, 0.5, 0.8, 1.0, 1.25, 2.0, 4.0}) {
                    const double f = ratio * fc;
                    EXPECT_NEAR(bench::gainDb(p.filter, rate, f, level, 0.2, 0.1),
                                expectedDb(p.filter.stageGain(), f, rate, revision, response, resonance), 0.02)
                        << "revision " << revision << " response " << response << " res " << resonance << " at " << f;
                }
            }
        }
    }
}

TEST(SallenKey, ThreeDecibelsDownAtTheCutoffWithTheirSkirts) {
    // LP 12's stages are calibrated with the half-sample average; HP 6's stage alone, so it
    // sits lower by that average, cos(pi fc / rate).
    for (double rate : {48000.0, 96000.0}) {
        for (double fc : {200.0, 2000.0}) {
            PreparedSallenKey lp(rate, fc, ov::SallenKey::kVintage, ov::SallenKey::kLowpass12);
            PreparedSallenKey hp(rate, fc, ov::SallenKey::kLate, ov::SallenKey::kHighpass6);
            const double lpAt = bench::gainDb(lp.filter, rate, fc, 1e-3, 0.2, 0.1);
            const double hpAt = bench::gainDb(hp.filter, rate, fc, 1e-3, 0.2, 0.1);
            const double lpSkirt = bench::gainDb(lp.filter, rate, 8.0 * fc, 1e-3) - bench::gainDb(lp.filter, rate, 4.0 * fc, 1e-3);
            const double hpSkirt =
                bench::gainDb(hp.filter, rate, fc / 8.0, 1e-3, 0.3, 0.3) - bench::gainDb(hp.filter, rate, fc / 4.0, 1e-3, 0.3, 0.3);
            std::printf("[ bench    ] sallen-key %.0f Hz at %.0f kHz: LP 12 %.3f dB at the cutoff, skirt %.2f dB/oct; "
                        "HP 6 %.3f dB, skirt %.2f dB/oct\n",
                        fc, rate / 1000.0, lpAt, lpSkirt, hpAt, hpSkirt);
            EXPECT_NEAR(lpAt, -3.0103, 0.01);
            EXPECT_NEAR(hpAt, -3.0103 + 20.0 * std::log10(std::cos(kPi * fc / rate)), 0.01);
            // Skirts two to three octaves out, away from the bilinear warp near half the rate.
            if (8.0 * fc <= 0.05 * rate) {
                EXPECT_NEAR(lpSkirt, -12.0, 1.0);
                EXPECT_NEAR(hpSkirt, -6.0, 0.2);
            }
        }
    }
}

TEST(SallenKey, AnyNonZeroOptionValueChoosesLateAndHighpass) {
    struct Case {
        int32_t revision, response;  // as written
        int32_t asRevision, asResponse;
    };
    const Case cases[] = {{2, 0, 1, 0}, {0, 5, 0, 1}, {-1, -3, 1, 1}};
    const std::vector<float> x = tone::sine(2000, 900.0 / 48000.0, 0.9);
    for (const Case& c : cases) {
        PreparedSallenKey written(48000.0, 700.0, c.revision, c.response, 2.0f);
        PreparedSallenKey meant(48000.0, 700.0, c.asRevision, c.asResponse, 2.0f);
        written.filter.setDrive(4.0f);
        meant.filter.setDrive(4.0f);
        EXPECT_EQ(bench::run(written.filter, x), bench::run(meant.filter, x)) << c.revision << " " << c.response;
    }
}

TEST(SallenKey, VintageWithoutFeedbackSaturatesTheLowpassAsThreeTanh) {
    // At resonance 0 the feedback element passes the two-stage low-pass y2 through
    // 72 tanh(a / 3), scaled by 1/24: 3 tanh(y2 / 3), taken over each sample's move (so against
    // the mean of neighbouring y2).
    constexpr double rate = 48000.0;
    PreparedSallenKey p(rate, 4000.0, ov::SallenKey::kVintage, ov::SallenKey::kLowpass12);
    constexpr float drive = 6.0f;
    p.filter.setDrive(drive);
    const std::vector<float> x = tone::sine(4800, 100.0 / rate, 1.0);
    const std::vector<float> y = bench::run(p.filter, x);
    const double g = p.filter.stageGain() / (1.0 + p.filter.stageGain());
    double s1 = 0.0, s2 = 0.0, previous = 0.0, worst = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double y1 = (1.0 - g) * s1 + g * drive * x[i];
        s1 = 2.0 * y1 - s1;
        const double y2 = (1.0 - g) * s2 + g * y1;
        s2 = 2.0 * y2 - s2;
        worst = std::max(worst, std::fabs(y[i] - 3.0 * std::tanh(0.5 * (y2 + previous) / 3.0)));
        previous = y2;
    }
    EXPECT_LT(worst, 2e-3);
    EXPECT_GT(bench::peak(y), 2.5f) << "well into the curve";
}

}  // namespace

}  // namespace sallen_key_test
