// The Steiner-Parker filter: the input blend across its three nodes and the responses it gives,
// the coefficients of a constant and a moving cutoff, the feedback gain, and the diode pair's
// law with its linear continuation.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/diode_pair_curve.h"
#include "filters/steiner_parker.h"

namespace steiner_parker_test {

namespace {

constexpr double kRate = 48000.0;

TEST(SteinerParker, InputBlendFeedsTheNodesAndShapesTheResponse) {
    struct Case {
        float blend;
        double lowpass, bandpass, highpass;  // node inputs for t = 2
    };
    const Case cases[] = {{0.0f, 2, 0, 0}, {0.25f, 1, 1, 0}, {0.5f, 0, 2, 0}, {0.75f, 0, 1, 1}, {1.0f, 0, 0, 2}};
    for (const Case& c : cases) {
        const ov::SteinerParker::NodeInputs n = ov::SteinerParker::splitInput(2.0, c.blend);
        EXPECT_EQ(n.lowpass, c.lowpass) << c.blend;
        EXPECT_EQ(n.bandpass, c.bandpass) << c.blend;
        EXPECT_EQ(n.highpass, c.highpass) << c.blend;
    }

    // Small signal at resonance 0, cutoff 1 kHz: levels two octaves below, at and two above.
    // Linearised (s in units of the cutoff; the feedback gain 1 puts both poles at -1) the
    // low-pass node gives 1 / (s + 1)^2, the band-pass node s / (s + 1)^2 and the high-pass node
    // (s^2 + 2 s) / (s + 1)^2: its input also reaches the feedback amplifier directly, so its
    // skirt falls by 6 dB per octave only. The half-sample averages of the three anti-aliased
    // curves add a little lag to the loop, which lifts the response near the cutoff (by about
    // 1.3 dB at 1 kHz at 48 kHz): the sample-exact check is LinearSteiner below.
    struct Shape {
        float blend;
        double below, at, above;  // dB, the continuous circuit's
    };
    const Shape shapes[] = {{0.0f, -0.53, -6.02, -24.61}, {0.5f, -12.57, -6.02, -12.57}, {1.0f, -6.49, 0.97, 0.39}};
    for (const Shape& s : shapes) {
        ov::SteinerParker m;
        m.prepare(kRate);
        m.setCutoff(1000.0);
        m.setInputBlend(s.blend);
        const double below = bench::gainDb(m, kRate, 250.0, 1e-3);
        const double at = bench::gainDb(m, kRate, 1000.0, 1e-3);
        const double above = bench::gainDb(m, kRate, 4000.0, 1e-3);
        std::printf("[ bench    ] STEINER blend %.1f at 48 kHz: %.2f / %.2f / %.2f dB at 250 Hz, 1 kHz, 4 kHz\n", s.blend,
                    below, at, above);
        EXPECT_NEAR(below, s.below, 1.0) << s.blend;
        EXPECT_NEAR(at, s.at, 1.5) << s.blend;
        EXPECT_NEAR(above, s.above, 1.0) << s.blend;
    }
}

// The circuit with each curve replaced by its slope at 0, stepped as the model steps it: each
// anti-aliased curve passes the mean of its argument over the sample, (a + previous a) / 2, and
// each integrator is n = s + A x with s' = 2 n - s. Each sample's linear 2 x 2 system is solved
// exactly.
class LinearSteiner {
public:
    LinearSteiner(double A, double kq, float blend) : A_(A), kq_(kq), blend_(blend) {}

    double step(double t) {
        const ov::SteinerParker::NodeInputs x = ov::SteinerParker::splitInput(t, blend_);
        auto residual = [&](double n1, double n2, double (&r)[2], double (&keep)[4]) {
            const double T = kq_ * (n2 + x.highpass);
            const double E = 0.5 * (T + tPrev_);
            const double H = x.lowpass - n1 - E - x.bandpass;
            const double I = E + n1 + x.bandpass - n2 - x.highpass;
            const double P = 0.5 * (H + hPrev_), Q = 0.5 * (I + iPrev_);
            r[0] = n1 - s_[0] - A_ * (P - Q);
            r[1] = n2 - s_[1] - A_ * Q;
            keep[0] = T, keep[1] = E, keep[2] = H, keep[3] = I;
        };
        double r[2], keep[4];
        residual(0.0, 0.0, r, keep);
        const double j11 = 1.0 + A_, j12 = A_ * (0.5 * kq_ - 0.5), j21 = -0.5 * A_, j22 = 1.0 - 0.5 * A_ * (0.5 * kq_ - 1.0);
        const double det = j11 * j22 - j12 * j21;
        const double n1 = -(j22 * r[0] - j12 * r[1]) / det;
        const double n2 = -(j11 * r[1] - j21 * r[0]) / det;
        residual(n1, n2, r, keep);
        s_[0] = 2.0 * n1 - s_[0];
        s_[1] = 2.0 * n2 - s_[1];
        tPrev_ = keep[0], hPrev_ = keep[2], iPrev_ = keep[3];
        return keep[1];
    }

private:
    double A_, kq_;
    float blend_;
    double s_[2] = {}, tPrev_ = 0.0, hPrev_ = 0.0, iPrev_ = 0.0;
};

TEST(SteinerParker, SmallSignalsFollowTheLinearisedCircuit) {
    // Every blend, with and without resonance (kq above 1), on two tones around the cutoff.
    const std::vector<float> low = tone::sine(2400, 300.0 / kRate, 1e-3);
    const std::vector<float> high = tone::sine(2400, 2500.0 / kRate, 1e-3);
    for (float resonance : {0.0f, 2.0f}) {
        for (float blend : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            ov::SteinerParker m;
            m.prepare(kRate);
            m.setCutoff(1000.0);
            m.setResonance(resonance);
            m.setInputBlend(blend);
            m.setDrive(1.5f);
            bench::step(m, 0.0f);  // computes the coefficients
            LinearSteiner reference(m.coefA(), 1.0 + 1.5 * (m.coefB() - 1.0) * resonance / 4.0, blend);
            reference.step(0.0);
            double worst = 0.0, peak = 0.0;
            for (std::size_t i = 0; i < low.size(); ++i) {
                const float v = low[i] + high[i];
                const double expected = reference.step(1.5 * v);
                worst = std::fmax(worst, std::fabs(bench::step(m, v) - expected));
                peak = std::fmax(peak, std::fabs(expected));
            }
            EXPECT_LT(worst, 1e-4 * peak) << resonance << " " << blend;
            EXPECT_GT(peak, 1e-4) << resonance << " " << blend;
        }
    }
}

TEST(SteinerParker, BlendZeroIsATwelveDecibelLowPass) {
    // Small signal, resonance 0, cutoff 250 Hz: 12 dB per octave between 2 and 4 kHz, and the
    // two coincident poles at the cutoff put the -3 dB point at sqrt(sqrt 2 - 1) = 0.644 of it,
    // raised a little by the curves' half-sample lag in the loop (5 % at 48 kHz, 2.5 % at 96).
    for (double rate : {48000.0, 96000.0}) {
        ov::SteinerParker m;
        m.prepare(rate);
        m.setCutoff(250.0);
        const double slope = bench::gainDb(m, rate, 4000.0, 1e-3) - bench::gainDb(m, rate, 2000.0, 1e-3);
        const double reference = bench::gainDb(m, rate, 12.5, 1e-3, 0.2, 0.4);
        double lo = 50.0, hi = 500.0;
        for (int i = 0; i < 20; ++i) {
            const double mid = std::sqrt(lo * hi);
            (bench::gainDb(m, rate, mid, 1e-3, 0.05, 0.05) - reference > -3.0 ? lo : hi) = mid;
        }
        const double corner = std::sqrt(lo * hi);
        std::printf("[ bench    ] STEINER blend 0 at %.0f kHz: %.2f dB per octave (2 to 4 kHz), -3 dB at %.1f Hz (cutoff "
                    "250 Hz)\n",
                    rate / 1000.0, slope, corner);
        EXPECT_NEAR(slope, -12.0, 1.0) << rate;
        EXPECT_NEAR(corner, 250.0 * std::sqrt(std::sqrt(2.0) - 1.0) * (1.0 + 2400.0 / rate), 2.0) << rate;
    }
}

TEST(SteinerParker, CoefficientsFollowTheModulatedCutoffOnly) {
    ov::SteinerParker m;
    m.prepare(kRate);
    m.setCutoff(1234.5);
    bench::step(m, 0.1f, 0.0f);
    EXPECT_EQ(m.coefFc(), 1234.5) << "an offset of 0 uses the set cutoff as it is";
    const double s = std::sin(std::numbers::pi * 1234.5 / kRate);
    const double l = 2.0 / (std::sqrt(s * s + 4.0) + 3.0 * s);
    EXPECT_DOUBLE_EQ(m.coefA(), s / ((1.0 - s * s) * l));
    EXPECT_DOUBLE_EQ(m.coefB(), (1.0 - l * l) / (s * l));
    bench::step(m, 0.1f, 1.0f);
    EXPECT_DOUBLE_EQ(m.coefFc(), 2469.0);
    bench::step(m, 0.1f, -0.0f);
    EXPECT_EQ(m.coefFc(), 1234.5);
    m.reset();
    EXPECT_EQ(m.coefFc(), -1.0) << "a reset forces a recomputation";
}

TEST(SteinerParker, FeedbackGainRisesFromOneWithResonance) {
    for (float r : {0.0f, 2.0f, 4.0f}) {
        ov::SteinerParker m;
        m.prepare(kRate);
        m.setCutoff(900.0);
        m.setResonance(r);
        bench::step(m, 0.0f);
        const double b = m.coefB();
        if (r == 0.0f) {
            EXPECT_EQ(m.feedbackGain(), 1.0);
        }
        if (r == 4.0f) {
            EXPECT_DOUBLE_EQ(m.feedbackGain(), 1.5 * b - 0.5);
        }
        EXPECT_DOUBLE_EQ(m.feedbackGain(), 1.0 + 1.5 * (b - 1.0) * r / 4.0) << r;
    }
}

TEST(SteinerParker, DiodePairContinuesLinearlyBeyondItsRange) {
    struct Case {
        double x, f, F, slope;
    };
    const double a = 7.5 - 6.0;  // x = 10
    const Case cases[] = {
        {0.0, 0.0, 0.0, 1.0},
        {1e-4, std::sinh(0.75e-4) / 0.75, 2.0 * std::pow(std::sinh(0.375e-4), 2) / 0.5625, std::cosh(0.75e-4)},
        {1.0, std::sinh(0.75) / 0.75, (std::cosh(0.75) - 1.0) / 0.5625, std::cosh(0.75)},
        {-3.0, -std::sinh(2.25) / 0.75, (std::cosh(2.25) - 1.0) / 0.5625, std::cosh(2.25)},
        {8.0, std::sinh(6.0) / 0.75, (std::cosh(6.0) - 1.0) / 0.5625, std::cosh(6.0)},
        {10.0, (ov::kSinh6 + ov::kCosh6 * a) / 0.75, (ov::kCosh6 - 1.0 + ov::kSinh6 * a + ov::kCosh6 * a * a / 2) / 0.5625,
         ov::kCosh6},
        {-10.0, -(ov::kSinh6 + ov::kCosh6 * a) / 0.75,
         (ov::kCosh6 - 1.0 + ov::kSinh6 * a + ov::kCosh6 * a * a / 2) / 0.5625, ov::kCosh6},
    };
    for (const Case& c : cases) {
        const ov::CurvePoint p = ov::sinhCurve(c.x);
        const double tol = 1e-13 * std::fmax(1.0, std::fabs(c.F));
        EXPECT_NEAR(p.f, c.f, 1e-13 * std::fmax(1.0, std::fabs(c.f))) << c.x;
        EXPECT_NEAR(p.F, c.F, c.x != 0.0 && std::fabs(c.x) < 1e-3 ? 1e-13 * c.F : tol) << c.x << ": relative near 0";
        EXPECT_NEAR(p.slope, c.slope, 1e-13 * c.slope) << c.x;
    }

    // Driven far beyond it, the filter stays finite and its output within the feedback
    // amplifier's +-2.
    ov::SteinerParker m;
    m.prepare(kRate);
    m.setCutoff(300.0);
    m.setResonance(4.0f);
    m.setDrive(100.0f);
    std::vector<float> x(4000);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = (i / 50) % 2 ? 50.0f : -50.0f;
    for (float blend : {0.0f, 0.5f, 1.0f}) {
        m.reset();
        m.setInputBlend(blend);
        const std::vector<float> y = bench::run(m, x);
        EXPECT_TRUE(bench::allFinite(y)) << blend;
        EXPECT_LE(bench::peak(y), 2.0f) << blend;
        EXPECT_GT(bench::peak(y), 1.0f) << blend;
    }
}

TEST(SteinerParker, RingsAtTheCutoffOnceTheFeedbackGainReachesB) {
    // The coefficients are made so that the loop's gain is 1 at the cutoff when kq equals B,
    // that is at resonance 8/3 whatever the cutoff and rate; the bank's top (2.7529) is past it.
    for (double rate : {48000.0, 96000.0}) {
        for (double cutoff : {300.0, 1000.0, 4000.0}) {
            ov::SteinerParker m;
            m.prepare(rate);
            m.setCutoff(cutoff);
            const bench::RingingOnset found = bench::findRingingOnset(m, rate, 2.5, 3.0, 0.01);
            const double onset = found.resonance, hz = found.hz;
            const double cents = 1200.0 * std::log2(hz / cutoff);
            std::printf("[ bench    ] STEINER at %.0f kHz, cutoff %.0f Hz: rings from resonance %.2f at %.1f Hz "
                        "(%+.1f cents)\n",
                        rate / 1000.0, cutoff, onset, hz, cents);
            EXPECT_NEAR(onset, 8.0 / 3.0, 0.03) << rate << " " << cutoff;
            EXPECT_NEAR(cents, 0.0, 5.0) << rate << " " << cutoff;
        }
    }
}

}  // namespace

}  // namespace steiner_parker_test
