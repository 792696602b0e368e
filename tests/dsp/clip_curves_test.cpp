// Clip curves, their antiderivatives and the ADAA rules: each antiderivative against numeric
// integration of the curve below it, the curves' limits and seams, and the rules' fall-backs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dsp/adaa.h"
#include "dsp/clip_curves.h"

namespace clip_curves_test {

namespace {

using Fn = std::function<double(double)>;

// Composite Simpson integral of f over [a, b], split at the curves' seams (0, the knee at
// +-0.6, the fold limit, the diode knee's 0.2 and 0.8) so each piece is smooth.
double integrate(const Fn& f, double a, double b, int n = 2000) {
    if (b < a) return -integrate(f, b, a, n);
    for (double seam : {-ov::kFoldLimit, -0.6, 0.0, 0.2, 0.6, 0.8, ov::kFoldLimit}) {
        if (seam > a && seam < b) return integrate(f, a, seam, n) + integrate(f, seam, b, n);
    }
    const double h = (b - a) / n;
    double s = f(a) + f(b);
    for (int k = 1; k < n; ++k) s += f(a + k * h) * (k % 2 ? 4.0 : 2.0);
    return s * h / 3.0;
}

struct CurveCase {
    std::string name;
    Fn f;
    Fn ad1;
    Fn ad2;  // empty when the curve has no second antiderivative
};

std::vector<CurveCase> curves() {
    return {
        {"asymRational", ov::asymRationalClip, ov::asymRationalClipAd1, ov::asymRationalClipAd2},
        {"asymAlgebraic", ov::asymAlgebraicClip, ov::asymAlgebraicClipAd1, ov::asymAlgebraicClipAd2},
        {"tanh", [](double x) { return std::tanh(x); }, ov::logCosh, nullptr},
        {"sineFold", ov::sineFold, ov::sineFoldAd1, nullptr},
        {"knee", ov::kneeClip, ov::kneeClipAd1, nullptr},
        {"diodeKnee", [](double x) { return ov::diodeKneeCurrent(x, 0.2, 0.8); },
         [](double x) { return ov::diodeKneeAd1(x, 0.2, 0.8); }, nullptr},
    };
}

TEST(ClipCurves, AntiderivativesIntegrateTheCurve) {
    // Endpoints straddle every seam: 0, the knees at 0.6 and 3pi/2, the diode's 0.2 and 0.8.
    const std::vector<double> ends = {-9.0, -5.0, -1.3, -0.4, -1e-3, 1e-3, 0.25, 0.7, 2.0, 5.5, 9.0};
    for (const CurveCase& c : curves()) {
        for (double b : ends) {
            if (c.name == "diodeKnee" && b < 0.0) continue;  // defined for magnitudes
            const double expected1 = integrate(c.f, 0.0, b);
            EXPECT_NEAR(c.ad1(b) - c.ad1(0.0), expected1, 1e-10 * (1.0 + std::fabs(expected1))) << c.name << " " << b;
            if (c.ad2) {
                const double expected2 = integrate(c.ad1, 0.0, b);
                EXPECT_NEAR(c.ad2(b), expected2, 1e-10 * (1.0 + std::fabs(expected2))) << c.name << " " << b;
            }
        }
    }
}

TEST(ClipCurves, AntiderivativesVanishAtZero) {
    for (const CurveCase& c : curves()) {
        if (c.name == "sineFold") continue;
        EXPECT_EQ(c.ad1(0.0), 0.0) << c.name;
        if (c.ad2) {
            EXPECT_EQ(c.ad2(0.0), 0.0) << c.name;
        }
    }
    // The fold's antiderivative is -cos x, so it sits at -1 there; only differences matter.
    EXPECT_EQ(ov::sineFoldAd1(0.0), -1.0);
}

TEST(ClipCurves, DividedDifferenceOverATinyStepReproducesTheCurve) {
    constexpr double step = 2e-6;  // just above the kernels' 1e-6 tolerance
    for (const CurveCase& c : curves()) {
        for (double x = -6.0; x <= 6.0; x += 0.0371) {
            if (c.name == "diodeKnee" && x < 0.0) continue;
            const double a = x - 0.5 * step;
            const double b = x + 0.5 * step;
            EXPECT_NEAR((c.ad1(b) - c.ad1(a)) / step, c.f(x), 1e-6) << c.name << " " << x;
            if (c.ad2) {
                EXPECT_NEAR((c.ad2(b) - c.ad2(a)) / step, c.ad1(x), 1e-6) << c.name << " " << x;
            }
        }
    }
}

TEST(ClipCurves, SecondAntiderivativesAreContinuousAcrossTheirSeriesThresholds) {
    // Series/closed-form switches at |sqrt(a) x| = 0.001 and |a x| = 0.001, a per side.
    struct Seam {
        Fn ad2;
        Fn ad1;
        double x;
    };
    const std::vector<Seam> seams = {
        {ov::asymAlgebraicClipAd2, ov::asymAlgebraicClipAd1, 0.001 / std::sqrt(2.0)},
        {ov::asymAlgebraicClipAd2, ov::asymAlgebraicClipAd1, -0.001 / std::sqrt(10.0)},
        {ov::asymRationalClipAd2, ov::asymRationalClipAd1, 0.001},
        {ov::asymRationalClipAd2, ov::asymRationalClipAd1, -0.001 / 2.5},
    };
    for (const Seam& s : seams) {
        const double below = std::nextafter(s.x, 0.0);
        const double above = std::nextafter(s.x, s.x * 2.0);
        const double jump = s.ad2(above) - s.ad2(below);
        // The true change over one ulp is F1(x) * ulp, below 1e-25 here.
        // The closed form cancels to ~1e-9 of F2 at the seam (why the series takes over there);
        // a wrong leading series term would jump by ~1e-4 of F2.
        EXPECT_NEAR(jump, s.ad1(s.x) * (above - below), 1e-8 * std::fabs(s.ad2(s.x))) << s.x;
    }
    // Across 0, where a changes: F2 ~ x^3/6 on both sides.
    for (const Fn& ad2 : {Fn(ov::asymAlgebraicClipAd2), Fn(ov::asymRationalClipAd2)}) {
        EXPECT_NEAR(ad2(1e-9), 1e-27 / 6.0, 1e-8 * 1e-27);
        EXPECT_NEAR(ad2(-1e-9), -1e-27 / 6.0, 1e-8 * 1e-27);
    }
}

TEST(ClipCurves, LimitsAndSeams) {
    EXPECT_NEAR(ov::asymRationalClip(1e12), 1.0, 1e-11);
    EXPECT_NEAR(ov::asymRationalClip(-1e12), -0.4, 1e-11);
    EXPECT_NEAR(ov::asymAlgebraicClip(1e12), 1.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(ov::asymAlgebraicClip(-1e12), -1.0 / std::sqrt(10.0), 1e-12);

    // The fold is flat beyond +-3pi/2 and its antiderivative continues along the end tangent.
    const double L = ov::kFoldLimit;
    EXPECT_EQ(ov::sineFold(L + 3.0), ov::sineFold(L));
    EXPECT_NEAR(ov::sineFold(L + 3.0), -1.0, 1e-15);
    EXPECT_NEAR(ov::sineFold(-L - 3.0), 1.0, 1e-15);
    EXPECT_NEAR(ov::sineFoldAd1(std::nextafter(L, 10.0)), ov::sineFoldAd1(L), 1e-15);
    EXPECT_NEAR(ov::sineFoldAd1(std::nextafter(-L, -10.0)), ov::sineFoldAd1(-L), 1e-15);
    EXPECT_NEAR(ov::sineFoldAd1(L + 2.0) - ov::sineFoldAd1(L), -2.0, 1e-14);
    EXPECT_NEAR(ov::sineFoldAd1(-L - 2.0) - ov::sineFoldAd1(-L), -2.0, 1e-14);  // f = +1 there

    for (double s : {1.0, -1.0}) {
        EXPECT_DOUBLE_EQ(ov::kneeClipAd1(s * 0.6), 0.18);
        EXPECT_NEAR(ov::kneeClipAd1(s * std::nextafter(0.6, 1.0)), 0.18, 1e-15);
        EXPECT_NEAR(ov::kneeClip(s * 1e3), s * 0.8, 1e-15);
    }

    // Diode knee: current and antiderivative continuous at both ends of the knee.
    for (double k : {0.2, 0.8}) {
        const double lo = k - 1e-12;
        const double hi = k + 1e-12;
        EXPECT_NEAR(ov::diodeKneeCurrent(lo, 0.2, 0.8), ov::diodeKneeCurrent(hi, 0.2, 0.8), 1e-11);
        EXPECT_NEAR(ov::diodeKneeAd1(lo, 0.2, 0.8), ov::diodeKneeAd1(hi, 0.2, 0.8), 1e-12);
    }
    EXPECT_EQ(ov::diodeKneeAd1(0.1, 0.2, 0.8), 0.0);
}

TEST(ClipCurves, SoftClip3) {
    EXPECT_EQ(ov::softClip3(3.0f), 3.0f);
    EXPECT_EQ(ov::softClip3(-3.0f), -3.0f);
    EXPECT_EQ(ov::softClip3(1.25f), 1.25f);
    EXPECT_TRUE(std::signbit(ov::softClip3(-0.0f)));
    EXPECT_EQ(ov::softClip3(-0.0f), 0.0f);
    for (float x : {3.5f, 10.0f, 1e6f, std::numeric_limits<float>::infinity()}) {
        EXPECT_LE(ov::softClip3(x), 5.0f) << x;
        EXPECT_GT(ov::softClip3(x), 3.0f) << x;
        EXPECT_EQ(ov::softClip3(-x), -ov::softClip3(x)) << x;
    }
    EXPECT_NEAR(ov::softClip3(5.0f), 3.0f + 2.0f * std::tanh(1.0f), 1e-6f);
    // Monotonic through the seam.
    EXPECT_LT(ov::softClip3(2.999f), ov::softClip3(3.001f));
}

TEST(AdaaRules, FirstOrderIsTheMeanOfTheCurveAndFallsBackWithinTolerance) {
    constexpr double tol = 1e-6;
    auto f = [](double x) { return ov::asymAlgebraicClip(x); };
    auto F1 = [](double x) { return ov::asymAlgebraicClipAd1(x); };
    // Mean value over the segment.
    for (auto [x, x1] : std::vector<std::pair<double, double>>{{0.3, -0.7}, {2.0, 1.5}, {-4.0, 3.0}}) {
        EXPECT_NEAR(ov::adaaFirstOrder(x, x1, tol, F1, f), integrate(f, x1, x) / (x - x1), 1e-12);
    }
    // Within the tolerance: exactly the curve at the midpoint.
    for (double d : {0.0, 5e-7, -9e-7}) {
        const double x1 = 0.8;
        EXPECT_EQ(ov::adaaFirstOrder(x1 + d, x1, tol, F1, f), f(0.5 * ((x1 + d) + x1))) << d;
    }
}

TEST(AdaaRules, SecondOrderAveragesThreeSamplesOfALineAndFallsBack) {
    constexpr double tol = 1e-6;
    // For f(x) = x the second-order rule is exactly the mean of the last three inputs.
    auto f = [](double x) { return x; };
    auto F1 = [](double x) { return x * x / 2.0; };
    auto F2 = [](double x) { return x * x * x / 6.0; };
    struct Row {
        double x, x1, x2;
    };
    const std::vector<Row> rows = {
        {0.5, 0.2, -0.1},   // general
        {0.4, 0.4, -0.3},   // x = x1: D(x, x1) by its limit F1
        {0.7, -0.2, 0.7},   // x = x2: the midpoint form
        {0.25, 0.25, 0.25}, // all equal: the curve itself
    };
    for (const Row& r : rows) {
        EXPECT_NEAR(ov::adaaSecondOrder(r.x, r.x1, r.x2, tol, F2, F1, f), (r.x + r.x1 + r.x2) / 3.0, 1e-12)
            << r.x << " " << r.x1 << " " << r.x2;
    }
    // All three within the tolerance: exactly f at the midpoint of x1 and m.
    auto g = [](double x) { return ov::asymRationalClip(x); };
    auto G1 = [](double x) { return ov::asymRationalClipAd1(x); };
    auto G2 = [](double x) { return ov::asymRationalClipAd2(x); };
    const double x = -0.3;
    const double m = 0.5 * (x + (x + 4e-7));
    EXPECT_EQ(ov::adaaSecondOrder(x, x + 2e-7, x + 4e-7, tol, G2, G1, g), g(0.5 * ((x + 2e-7) + m)));
    // A curved case against its definition by integration: the triangle-weighted mean.
    const double y = ov::adaaSecondOrder(0.9, 0.1, -0.5, tol, G2, G1, g);
    const double d1 = integrate(G1, 0.1, 0.9) / 0.8;
    const double d2 = integrate(G1, -0.5, 0.1) / 0.6;
    EXPECT_NEAR(y, 2.0 * (d1 - d2) / 1.4, 1e-12);
}

}  // namespace

}  // namespace clip_curves_test
