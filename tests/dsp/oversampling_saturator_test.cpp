// Oversampling saturator: the clip curve and its ADAA, the coefficient rules, latency and alias
// rejection measured from the output, and robustness against silence, overload, NaN and a rate
// change.
#include "dsp/oversampling_saturator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "tone_measure.h"

namespace oversampling_saturator_test {

namespace {

constexpr double kRate = 48000.0;

std::vector<float> run(ov::OversamplingSaturator& s, const std::vector<float>& x) {
    std::vector<float> y;
    y.reserve(x.size());
    for (float v : x) y.push_back(s.process(v));
    return y;
}

bool stateIsClean(const ov::SaturatorState& st) {
    for (double v : {st.clipPrevIn, st.clipPrevAd, st.env, st.preX1, st.preY1, st.deX1, st.deY1, st.dcX1, st.dcY1,
                     st.smooth}) {
        if (!std::isfinite(v) || (v != 0.0 && std::fabs(v) < 1e-30)) return false;
    }
    return true;
}

TEST(SaturatorCurve, KneeShapeAndAsymptote) {
    ov::OversamplingSaturator s;
    s.settings.ceiling = 0.8f;
    s.settings.asymmetry = 0.5f;  // negative threshold 0.4
    s.settings.knee = 0.5f;
    s.prepare(kRate, 0);
    // Identity up to the threshold of each sign.
    EXPECT_EQ(s.clipCurve(0.8), 0.8);
    EXPECT_EQ(s.clipCurve(-0.4), -0.4);
    // Continuous slope at the threshold: 1 / (1 + h)^2.
    const double eps = 1e-7;
    EXPECT_NEAR((s.clipCurve(0.8 + eps) - s.clipCurve(0.8)) / eps, 1.0, 1e-6);
    const double g = 0.5 * 0.8, h = 2.0;
    EXPECT_NEAR((s.clipCurve(0.8 + h * g + eps) - s.clipCurve(0.8 + h * g - eps)) / (2 * eps), 1.0 / 9.0, 1e-6);
    // Tends to (1 + knee) T, odd-shaped for each sign.
    EXPECT_NEAR(s.clipCurve(1e6), 1.5 * 0.8, 1e-6);
    EXPECT_NEAR(s.clipCurve(-1e6), -1.5 * 0.4, 1e-6);
    EXPECT_LT(s.clipCurve(1e6), 1.2);
}

TEST(SaturatorCurve, AdaaUsesTheAntiderivativeAndTheMidpointForEqualInputs) {
    ov::OversamplingSaturator s;
    s.prepare(kRate, 0);
    // Defaults: ceiling 1, knee 1. Two equal inputs take the midpoint branch: exactly c(3) = 5/3.
    s.clipAdaa(3.0);
    EXPECT_EQ(s.clipAdaa(3.0), s.clipCurve(3.0));
    EXPECT_NEAR(s.clipCurve(3.0), 1.0 + 2.0 - 4.0 / 3.0, 1e-15);
    // A step from a to b returns b plus the mean of the curve's correction c(s) - s over [a, b]:
    // the linear part passes as is, only the correction is averaged. Checked against a numeric
    // integral, across the series switch of the antiderivative (h = 0.05 at v = 1.05).
    const double steps[][2] = {{0.5, 1.02}, {1.01, 1.04}, {1.04, 1.3}, {-0.2, 2.5}, {2.0, -3.0}, {-1.5, -1.0}};
    for (const auto& st : steps) {
        s.reset();
        s.clipAdaa(st[0]);
        const double adaa = s.clipAdaa(st[1]);
        double meanCorrection = 0.0;
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            const double v = st[0] + (st[1] - st[0]) * (i + 0.5) / n;
            meanCorrection += s.clipCurve(v) - v;
        }
        meanCorrection /= n;
        EXPECT_NEAR(adaa, st[1] + meanCorrection, 1e-9) << st[0] << " -> " << st[1];
    }
}

// A setting that reshapes the curve between two steps (ceiling, knee, asymmetry) leaves the
// next step as if the curve had always been the new one (the step's end plus the new curve's
// mean correction over the step): the remembered antiderivative follows the curve.
TEST(SaturatorCurve, AStepAfterACurveChangeAveragesTheNewCurve) {
    struct Change {
        float ceiling, knee, asymmetry;
        double from, to;
    };
    const Change changes[] = {{0.3f, 1.0f, 1.0f, 2.6, 2.61}, {1.0f, 0.05f, 1.0f, 3.0, 2.9},
                              {1.0f, 1.0f, 0.2f, -2.0, -2.05}, {0.5f, 0.3f, 0.5f, 0.4, 1.7}};
    for (const Change& c : changes) {
        ov::OversamplingSaturator s;
        s.prepare(kRate, 0);
        s.clipAdaa(c.from);
        s.settings.ceiling = c.ceiling;
        s.settings.knee = c.knee;
        s.settings.asymmetry = c.asymmetry;
        s.updateCoefficients();
        const double adaa = s.clipAdaa(c.to);
        double meanCorrection = 0.0;
        const int n = 200000;
        for (int i = 0; i < n; ++i) {
            const double v = c.from + (c.to - c.from) * (i + 0.5) / n;
            meanCorrection += s.clipCurve(v) - v;
        }
        meanCorrection /= n;
        EXPECT_NEAR(adaa, c.to + meanCorrection, 1e-9) << c.ceiling << " " << c.knee << " " << c.asymmetry;
    }
}

TEST(SaturatorCoefficients, SettingRules) {
    ov::OversamplingSaturator s;
    s.settings.asymmetry = 0.0f;
    s.settings.ceiling = 0.5f;
    s.prepare(kRate, 0);
    EXPECT_FLOAT_EQ(s.coefficients().thresholdNeg, 0.0005f);
    EXPECT_EQ(s.coefficients().smoothCoef, 1.0);  // 96 kHz default is above 0.49 x 48 kHz

    s.settings.smoothHz = 10000.0f;
    s.updateCoefficients();
    EXPECT_DOUBLE_EQ(s.coefficients().smoothCoef, 1.0 - std::exp(-2.0 * std::numbers::pi * 10000.0 / kRate));

    // The emphasis corner is limited to 0.45 of the rate.
    s.settings.emphasisDb = 6.0f;
    s.settings.emphasisHz = 30000.0f;
    s.updateCoefficients();
    const ov::SaturatorCoefficients high = s.coefficients();
    s.settings.emphasisHz = 0.45f * 48000.0f;
    s.updateCoefficients();
    EXPECT_TRUE(high.emphasisOn);
    EXPECT_DOUBLE_EQ(high.emphB0, s.coefficients().emphB0);
    EXPECT_DOUBLE_EQ(high.emphA1, s.coefficients().emphA1);

    // prepare: exponent limited to 0..2, a rate of 0 or NaN falls back to 48 kHz.
    const struct {
        double rate;
        int exponent;
        double expectRate;
        int expectExponent;
    } cases[] = {{96000.0, 5, 96000.0, 2}, {44100.0, -1, 44100.0, 0}, {0.0, 1, 48000.0, 1},
                 {std::nan(""), 1, 48000.0, 1}, {-5.0, 2, 48000.0, 2}};
    for (const auto& c : cases) {
        s.prepare(c.rate, c.exponent);
        EXPECT_EQ(s.sampleRate(), c.expectRate);
        EXPECT_EQ(s.exponent(), c.expectExponent);
        EXPECT_EQ(s.factor(), 1 << c.expectExponent);
    }
}

TEST(SaturatorProcess, BelowThresholdOnlyTheDcBlockerActs) {
    ov::OversamplingSaturator s;
    s.prepare(kRate, 0);
    EXPECT_EQ(s.process(0.5f), 0.5f);  // first sample: DC blocker has no history yet
    s.reset();
    const double f = 1000.0 / kRate;
    const std::vector<float> x = tone::sine(48000, f, 0.5);
    const std::vector<float> y = run(s, x);
    const tone::Reading in = tone::measure(x, 24000, 24000, f);
    const tone::Reading out = tone::measure(y, 24000, 24000, f);
    // The DC blocker (1 - z^-1) / (1 - p z^-1), p = 1 - 2 pi 10 / rate, lifts 1 kHz by ~0.005 dB.
    const double p = 1.0 - 2.0 * std::numbers::pi * 10.0 / kRate, w = tone::kTwoPi * f;
    const double blockerDb = tone::db(2.0 * std::sin(w / 2.0) / std::sqrt(1.0 - 2.0 * p * std::cos(w) + p * p));
    EXPECT_NEAR(tone::db(out.amplitude / in.amplitude), blockerDb, 0.0005);

    // A constant is blocked entirely, down to exact zero (state below 1e-30 is dropped).
    s.reset();
    float last = 1.0f;
    for (int i = 0; i < 96000; ++i) last = s.process(0.3f);
    EXPECT_EQ(last, 0.0f);
}

TEST(SaturatorProcess, LatencyMatchesTheStageDelays) {
    for (int exponent : {0, 1, 2}) {
        ov::OversamplingSaturator s;
        s.settings.dcHz = 0.0f;  // pole at 0.999999: no phase shift at 750 Hz worth measuring
        s.prepare(kRate, exponent);
        const double f = 750.0 / kRate;
        const std::vector<float> x = tone::sine(19200, f, 0.25);
        const std::vector<float> y = run(s, x);
        const tone::Reading in = tone::measure(x, 9600, 9600, f);
        const tone::Reading out = tone::measure(y, 9600, 9600, f);
        double delay = (in.phase - out.phase) / (tone::kTwoPi * f);
        if (delay < -1.0) delay += 1.0 / f;
        EXPECT_NEAR(delay, s.latencySamples(), 0.01) << "exponent " << exponent;
        EXPECT_NEAR(tone::db(out.amplitude / in.amplitude), 0.0, 0.01) << "exponent " << exponent;
    }
    ov::OversamplingSaturator s;
    for (auto [exponent, latency] : {std::pair{0, 0.0}, {1, 14.5}, {2, 21.75}}) {
        s.prepare(kRate, exponent);
        EXPECT_EQ(s.latencySamples(), latency);
    }
}

// A saturator made for 1x only has no stages: asked for 2x or 4x it runs at 1x, bit for bit
// what a saturator prepared at 1x gives, through a reset too.
TEST(SaturatorProcess, OneXOnlySaturatorRunsAtOneXWhateverItIsAsked) {
    for (int exponent : {1, 2}) {
        ov::OversamplingSaturator plain;
        ov::OversamplingSaturator stageless(0);
        for (ov::OversamplingSaturator* s : {&plain, &stageless}) {
            s->settings.ceiling = 0.3f;
            s->settings.bias = 0.2f;
        }
        plain.prepare(kRate, 0);
        stageless.prepare(kRate, exponent);
        EXPECT_EQ(stageless.exponent(), 0);
        EXPECT_EQ(stageless.latencySamples(), 0.0);
        const std::vector<float> x = tone::sine(2000, 440.0 / kRate, 0.9);
        EXPECT_EQ(run(stageless, x), run(plain, x)) << "exponent " << exponent;
        plain.reset();
        stageless.reset();
        EXPECT_EQ(run(stageless, x), run(plain, x)) << "exponent " << exponent;
    }
}

// Energy that is not at a harmonic of the input, relative to the total: aliasing (plus noise).
double aliasRatioDb(int exponent) {
    ov::OversamplingSaturator s;
    s.prepare(kRate, exponent);
    const int n = 4800;  // 10 Hz bins
    const int bin = 413;  // 4130 Hz; its folded harmonics land between harmonic bins
    const std::vector<float> x = tone::sine(3 * n, static_cast<double>(bin) / n, 4.0);
    const std::vector<float> y = run(s, x);
    double harmonic = 0.0, other = 0.0;
    for (int k = 1; k < n / 2; ++k) {
        const double p = std::pow(tone::measure(y, 2 * n, n, static_cast<double>(k) / n).amplitude, 2.0);
        (k % bin == 0 ? harmonic : other) += p;
    }
    return 10.0 * std::log10(other / harmonic);
}

TEST(SaturatorProcess, OversamplingLowersAliases) {
    // A 4130 Hz sine driven 12 dB past the ceiling: ADAA alone, then 2x and 4x.
    const double a0 = aliasRatioDb(0), a1 = aliasRatioDb(1), a2 = aliasRatioDb(2);
    // Measured: -42 dB at 1x, -77 dB at 2x, -100 dB at 4x.
    EXPECT_LT(a0, -40.0);
    EXPECT_LT(a1, a0 - 30.0);
    EXPECT_LT(a2, a1 - 20.0);
    std::printf("alias/harmonic energy: 1x %.1f dB, 2x %.1f dB, 4x %.1f dB\n", a0, a1, a2);
}

TEST(SaturatorProcess, EmphasisAroundTheClipperIsTransparentAndSparesTheLows) {
    const double f = 100.0 / kRate;
    const std::vector<float> x = tone::sine(96000, f, 2.0);
    auto outputLevel = [&](float emphasisDb) {
        ov::OversamplingSaturator s;
        s.settings.emphasisDb = emphasisDb;
        s.settings.emphasisHz = 1000.0f;
        s.prepare(kRate, 0);
        const std::vector<float> y = run(s, x);
        return tone::measure(y, 48000, 48000, f).amplitude;
    };
    // Without emphasis a 2.0 sine is squashed towards the 2.0 asymptote's lower values; with
    // 18 dB of low shelf the clipper sees ~0.25 at 100 Hz and the de-emphasis restores 2.0.
    EXPECT_LT(outputLevel(0.0f), 1.8);
    EXPECT_NEAR(outputLevel(18.0f), 2.0, 0.01);
}

TEST(SaturatorProcess, CompensationGainRestoresTheRms) {
    // Unclipped sine: the gain is 1.
    ov::OversamplingSaturator s;
    s.prepare(kRate, 0);
    EXPECT_NEAR(s.compensationGain(0.5f), 1.0f, 1e-6f);

    // A driven, biased setting: the clipper's output RMS (after removing its mean) times the gain
    // equals the input sine's RMS, measured through the running saturator.
    s.settings = {};
    s.settings.knee = 1.1f;
    s.settings.asymmetry = 0.8f;
    s.settings.bias = 0.2f;
    s.settings.ceiling = 0.6f;
    s.updateCoefficients();
    const float amplitude = 1.25f;
    s.settings.outputGain = s.compensationGain(amplitude);
    EXPECT_GT(s.settings.outputGain, 1.0f);
    const double f = 1000.0 / kRate;
    const std::vector<float> x = tone::sine(96000, f, amplitude);
    const std::vector<float> y = run(s, x);
    EXPECT_NEAR(tone::db(tone::rms(y, 48000, 48000) / tone::rms(x, 48000, 48000)), 0.0, 0.1);
}

TEST(SaturatorRobustness, SilenceOverloadNanBurstAndRateChange) {
    for (int exponent : {0, 1, 2}) {
        ov::OversamplingSaturator s;
        s.settings.bias = 0.3f;
        s.settings.emphasisDb = 6.0f;
        s.settings.smoothHz = 8000.0f;
        s.settings.slew = 0.5f;
        s.prepare(kRate, exponent);

        std::vector<float> y = run(s, std::vector<float>(1000, 0.0f));
        for (float v : y) ASSERT_EQ(v, 0.0f) << "silence, exponent " << exponent;

        // Full scale: the output stays near the curve's asymptote. Far beyond it the bias
        // removal (linear in the envelope) dominates until the DC blocker catches up, but the
        // output stays finite even at the largest float.
        for (float level : {1.0f, 1e6f, std::numeric_limits<float>::max()}) {
            for (int i = 0; i < 2000; ++i) {
                const float out = s.process(i % 2 ? level : -level);
                ASSERT_TRUE(std::isfinite(out)) << level;
                if (level == 1.0f) {
                    ASSERT_LT(std::fabs(out), 3.0f);
                }
            }
        }

        // NaN and inf burst: every output finite, no state holds a non-finite value.
        const float bad[] = {std::nanf(""), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::nanf("")};
        for (int i = 0; i < 64; ++i) {
            ASSERT_TRUE(std::isfinite(s.process(bad[i % 4]))) << "exponent " << exponent;
            ASSERT_TRUE(stateIsClean(s.state()));
        }
        EXPECT_EQ(s.state().env, 0.0);  // a NaN sample stores the envelope as 0

        // Rate change mid-stream, then recovery: a clean sine matches a fresh saturator once the
        // DC blocker and envelope have settled.
        s.prepare(96000.0, exponent);
        ov::OversamplingSaturator fresh;
        fresh.settings = s.settings;
        fresh.prepare(96000.0, exponent);
        const std::vector<float> x = tone::sine(96000, 1000.0 / 96000.0, 0.5);
        const std::vector<float> a = run(s, x), b = run(fresh, x);
        for (std::size_t i = 0; i < a.size(); ++i) ASSERT_TRUE(std::isfinite(a[i]));
        EXPECT_EQ(a, b);  // prepare resets: the past cannot leak into the new stream
    }
}

TEST(SaturatorRobustness, NanBurstMidStreamRecovers) {
    ov::OversamplingSaturator s, fresh;
    for (auto* p : {&s, &fresh}) p->prepare(kRate, 2);
    const double f = 1000.0 / kRate;
    std::vector<float> x = tone::sine(48000, f, 0.5);
    std::vector<float> burst = x;
    for (int i = 1000; i < 1010; ++i) burst[i] = std::nanf("");
    const std::vector<float> a = run(s, burst), b = run(fresh, x);
    double worst = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_TRUE(std::isfinite(a[i])) << i;
        if (i > 24000) worst = std::max(worst, static_cast<double>(std::fabs(a[i] - b[i])));
    }
    EXPECT_LT(worst, 1e-4);  // 0.5 s later the gap has closed
}

TEST(SaturatorRobustness, SecondRunIsBitIdentical) {
    const std::vector<float> x = tone::sine(4000, 3000.0 / kRate, 3.0);
    ov::OversamplingSaturator s;
    s.settings.bias = 0.25f;
    s.settings.emphasisDb = 4.0f;
    s.settings.smoothHz = 12000.0f;
    s.settings.slew = 0.3f;
    s.prepare(kRate, 2);
    const std::vector<float> first = run(s, x);
    s.reset();
    EXPECT_EQ(run(s, x), first);
}

}  // namespace

}  // namespace oversampling_saturator_test
