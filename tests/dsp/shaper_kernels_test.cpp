// Shaper curve kernels measured from their outputs: settled values against the curves, the
// latency of every oversampled path, alias suppression against a plain curve, NaN recovery,
// the ADAA fall-backs, the second-order step against its full form, curve and family switches,
// reproducibility, and the stages' AVX form against the portable one.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

#include "dsp/clean_state.h"
#include "dsp/clip_curves.h"
#include "modules/shaper_kernels.h"

namespace shaper_kernels_test {

namespace {

using ov::ShaperKernels;

constexpr int kCurves[] = {ShaperKernels::kTube, ShaperKernels::kTape, ShaperKernels::kDiode, ShaperKernels::kFold};

std::unique_ptr<ShaperKernels> makeKernels(int curve, float drive) {
    auto k = std::make_unique<ShaperKernels>();
    k->setDrive(drive);
    k->setCurve(curve);
    k->prepare();
    return k;
}

// The memoryless curve a kernel approximates, with its input gain applied.
double curveOf(const ShaperKernels& k, double x) {
    switch (k.curve()) {
        case ShaperKernels::kTube: return ov::asymRationalClip(k.drive() * x);
        case ShaperKernels::kTape: return std::tanh(k.drive() * x);
        case ShaperKernels::kDiode: return ov::asymAlgebraicClip(k.drive() * x);
        default: return ov::sineFold(k.foldGain() * x);
    }
}

std::vector<double> run(ShaperKernels& k, int quality, const std::vector<double>& in) {
    std::vector<double> out;
    out.reserve(in.size());
    for (double x : in) out.push_back(k.processMode(quality, x));
    return out;
}

std::vector<double> sine(int n, double cyclesPerSample, double amplitude) {
    std::vector<double> s(n);
    for (int i = 0; i < n; ++i) s[i] = amplitude * std::sin(2.0 * std::numbers::pi * cyclesPerSample * i);
    return s;
}

TEST(ShaperKernels, ConstantInputSettlesOnTheCurve) {
    // Drive 3 for the clip curves; drive 60 gives a fold gain of 2.87, far into the fold.
    for (int curve : kCurves) {
        const float drive = curve == ShaperKernels::kFold ? 60.0f : 3.0f;
        for (int quality = 0; quality <= 4; ++quality) {
            for (double x : {-0.6, -0.05, 0.03, 0.4, 1.5}) {
                auto k = makeKernels(curve, drive);
                double y = 0.0;
                for (int i = 0; i < 120; ++i) y = k->processMode(quality, x);
                // The up stages' two phases have DC gains 1 +- 7.2e-6; float stages.
                EXPECT_NEAR(y, curveOf(*k, x), 2e-5) << "curve " << curve << " quality " << quality << " x " << x;
            }
        }
    }
}

TEST(ShaperKernels, LatencyOfEachPath) {
    // Phase delay of a small, slow sine (where every curve is nearly linear), in samples.
    // A 31-tap up stage delays by 7.5 samples of its input rate; a down stage by 7 samples of
    // its output rate (it keeps the later sample of each pair). So the 4x chain delays by
    // 7.5 + 3.75 + 3.5 + 7 = 21.75, the 8x chain by 7.5 + 3.75 + 1.875 + 1.75 + 3.5 + 7 = 25.375.
    constexpr double chain4 = 21.75;
    constexpr double chain8 = 25.375;
    constexpr double firstOrder4 = chain4 + 4.0 + 0.5 / 4.0;                   // delay4, ADAA at 4x
    constexpr double secondOrder4 = chain4 + 3.0 + 0.5 + 0.25 + 1.0 / 4.0;    // delay3, all-pass,
                                                                               // compensation, ADAA
    constexpr double tape8 = chain8 + 0.5 / 8.0;
    struct Row {
        int curve;
        int quality;
        double delay;
    };
    const Row rows[] = {
        {ShaperKernels::kTube, 0, firstOrder4},  {ShaperKernels::kTape, 1, firstOrder4},
        {ShaperKernels::kDiode, 2, firstOrder4}, {ShaperKernels::kFold, 0, firstOrder4},
        {ShaperKernels::kTube, 3, secondOrder4}, {ShaperKernels::kDiode, 4, secondOrder4},
        {ShaperKernels::kTape, 3, tape8},        {ShaperKernels::kFold, 4, 0.5},
    };
    constexpr double f = 0.005;  // 240 Hz at 48 kHz; 200 samples per cycle
    constexpr int settle = 400;
    constexpr int n = 2000;  // ten whole cycles
    for (const Row& r : rows) {
        auto k = makeKernels(r.curve, 1.0f);
        const std::vector<double> y = run(*k, r.quality, sine(settle + n, f, 1e-3));
        double i = 0.0;
        double q = 0.0;
        for (int t = settle; t < settle + n; ++t) {
            i += y[t] * std::sin(2.0 * std::numbers::pi * f * t);
            q += y[t] * std::cos(2.0 * std::numbers::pi * f * t);
        }
        const double delay = std::atan2(-q, i) / (2.0 * std::numbers::pi * f);
        EXPECT_NEAR(delay, r.delay, 0.01) << "curve " << r.curve << " quality " << r.quality;
    }
}

// Energy outside DC and the harmonics that lie below Nyquist, relative to the fundamental, in
// dB. The sine sits on bin 700 of a 4800-point DFT (7 kHz at 48 kHz): harmonics 1400 and 2100
// are genuine, everything else is aliasing.
double aliasLevelDb(const std::vector<double>& y, int start) {
    constexpr int n = 4800;
    double alias = 0.0;
    double fundamental = 0.0;
    for (int bin = 1; bin < n / 2; ++bin) {
        double re = 0.0;
        double im = 0.0;
        for (int t = 0; t < n; ++t) {
            const double w = 2.0 * std::numbers::pi * bin * t / n;
            re += y[start + t] * std::cos(w);
            im += y[start + t] * std::sin(w);
        }
        const double p = re * re + im * im;
        if (bin == 700) {
            fundamental = p;
        } else if (bin != 1400 && bin != 2100) {
            alias += p;
        }
    }
    return 10.0 * std::log10(alias / fundamental);
}

TEST(ShaperKernels, OversampledPathsSuppressAliasing) {
    const std::vector<double> in = sine(400 + 4800, 7000.0 / 48000.0, 0.8);
    for (int curve : {ShaperKernels::kTube, ShaperKernels::kTape, ShaperKernels::kDiode}) {
        auto k = makeKernels(curve, 8.0f);
        std::vector<double> plain;
        for (double x : in) plain.push_back(curveOf(*k, x));
        const double plainDb = aliasLevelDb(plain, 400);  // about -12 to -16 dB
        double db[2];
        for (int j = 0; j < 2; ++j) {
            auto kq = makeKernels(curve, 8.0f);
            db[j] = aliasLevelDb(run(*kq, j == 0 ? 0 : 3, in), 400);
        }
        // Measured: first order at 4x 46 to 69 dB below the plain curve, the 3-4 family
        // (second order at 4x, TAPE first order at 8x) another 24 to 38 dB below that.
        EXPECT_LT(db[0], plainDb - 40.0) << "curve " << curve << " plain " << plainDb;
        EXPECT_LT(db[1], db[0] - 15.0) << "curve " << curve;
    }
}

TEST(ShaperKernels, NaNBurstRecoversCompletely) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> tail = sine(300, 0.013, 0.7);
    for (int curve : kCurves) {
        for (int quality : {0, 3}) {
            auto hit = makeKernels(curve, 5.0f);
            run(*hit, quality, sine(50, 0.02, 0.5));
            bool sawNaN = false;
            for (int i = 0; i < 3; ++i) sawNaN |= std::isnan(hit->processMode(quality, kNaN));
            for (int i = 0; i < 40; ++i) sawNaN |= std::isnan(hit->processMode(quality, 0.1));
            EXPECT_TRUE(sawNaN) << "curve " << curve << " quality " << quality;
            // Once the burst has left the stage histories, no trace of it remains: the output
            // matches a fresh shaper fed the same samples, to the bit.
            auto fresh = makeKernels(curve, 5.0f);
            const std::vector<double> a = run(*hit, quality, tail);
            const std::vector<double> b = run(*fresh, quality, tail);
            for (std::size_t i = 200; i < tail.size(); ++i) {
                ASSERT_EQ(a[i], b[i]) << "curve " << curve << " quality " << quality << " sample " << i;
            }
        }
    }
}

TEST(ShaperKernels, BaseRateFoldRecoversOnTheNextSample) {
    auto hit = makeKernels(ShaperKernels::kFold, 40.0f);
    auto fresh = makeKernels(ShaperKernels::kFold, 40.0f);
    hit->fold1x(0.3);
    EXPECT_TRUE(std::isnan(hit->fold1x(std::numeric_limits<double>::quiet_NaN())));
    // The stored input went to 0, like a fresh kernel's.
    EXPECT_EQ(hit->fold1x(0.45), fresh->fold1x(0.45));
}

TEST(ShaperKernels, IdenticalInputsTakeTheCurveItself) {
    auto k = makeKernels(ShaperKernels::kFold, 70.0f);
    for (double x : {0.2, -1.3, 2.5}) {
        k->fold1x(x);
        EXPECT_EQ(k->fold1x(x), ov::sineFold(k->foldGain() * x)) << x;
    }
    // First-order kernel after a fresh start: the divided difference from 0.
    auto f = makeKernels(ShaperKernels::kFold, 70.0f);
    const double v = f->foldGain() * 0.25;
    EXPECT_NEAR(f->fold1x(0.25), (ov::sineFoldAd1(v) - ov::sineFoldAd1(0.0)) / v, 1e-15);
}

TEST(ShaperKernels, SecondOrderStepPrimesThenFallsBack) {
    auto k = makeKernels(ShaperKernels::kTube, 1.0f);
    // First step after reset: the curve itself.
    EXPECT_EQ(k->adaa2AsymRational(0.37), ov::asymRationalClip(0.37));
    // Repeated input: every difference is within the tolerance, so again the curve.
    EXPECT_EQ(k->adaa2AsymRational(0.37), ov::asymRationalClip(0.37));
    EXPECT_EQ(k->adaa2AsymRational(0.37), ov::asymRationalClip(0.37));
    k->reset();
    EXPECT_EQ(k->adaa2AsymAlgebraic(-0.8), ov::asymAlgebraicClip(-0.8));
    // A steady ramp: the triangle-weighted mean of the curve, close to f one step back.
    double y = 0.0;
    for (int i = 1; i <= 3; ++i) y = k->adaa2AsymAlgebraic(-0.8 + 0.01 * i);
    EXPECT_NEAR(y, ov::asymAlgebraicClip(-0.8 + 0.02), 1e-4);
}

// The second-order step written out in full (both divided differences taken every step), for
// the kernel's step, which takes the older one over from the step before.
struct SecondOrderReference {
    double x1 = 0.0, x2 = 0.0, f1 = 0.0, f2 = 0.0;
    bool primed = false;

    template <class Ad2, class Ad1, class Curve>
    double step(double v, Ad2 ad2, Ad1 ad1, Curve curve) {
        constexpr double tol = ShaperKernels::kTolerance;
        const double a = ad2(v);
        const auto keep = [](double s, double in) { return std::bit_cast<std::uint64_t>(s) == std::bit_cast<std::uint64_t>(in); };
        if (!primed) {
            x1 = x2 = ov::cleanState(v);
            f1 = f2 = keep(x1, v) ? a : 0.0;
            primed = true;
            return curve(v);
        }
        double y;
        const double span = v - x2;
        if (std::fabs(span) > tol) {
            const double d01 = v - x1;
            const double d12 = x1 - x2;
            const double d1 = std::fabs(d01) > tol ? (a - f1) / d01 : ad1(0.5 * (x1 + v));
            const double d2 = std::fabs(d12) > tol ? (f1 - f2) / d12 : ad1(0.5 * (x2 + x1));
            y = 2.0 * (d1 - d2) / span;
        } else {
            const double m = 0.5 * (v + x2);
            const double dm = m - x1;
            y = std::fabs(dm) > tol ? (2.0 / dm) * (ad1(m) + (f1 - ad2(m)) / dm) : curve(0.5 * (x1 + m));
        }
        x2 = x1;
        f2 = f1;
        x1 = ov::cleanState(v);
        f1 = keep(x1, v) ? a : 0.0;
        return y;
    }
};

TEST(ShaperKernels, SecondOrderStepMatchesTheFullStepBitForBit) {
    // Ramps, held values (the small-span branch), steps inside the tolerance, inputs flushed to
    // 0 (an infinity among them), a NaN, and a curve change between two steps.
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> in = {0.3, 0.31, 0.33, 0.33, 0.33, 0.3300005, 0.4, -0.7, -0.7000004, -0.2, 1e-31,
                                    0.05, 2e-31, 2e-31, 0.6, std::numeric_limits<double>::quiet_NaN(), 0.25,
                                    0.2500001, 0.9, -1.5, inf, -1.4, 0.0, 0.0, 0.8};
    auto k = makeKernels(ShaperKernels::kDiode, 1.0f);
    SecondOrderReference ref;
    const auto same = [](double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); };
    for (std::size_t i = 0; i < in.size(); ++i) {
        const double y = k->adaa2AsymAlgebraic(in[i]);
        const double r = ref.step(in[i], ov::asymAlgebraicClipAd2, ov::asymAlgebraicClipAd1, ov::asymAlgebraicClip);
        EXPECT_TRUE(same(y, r) || (std::isnan(y) && std::isnan(r))) << "diode step " << i << ": " << y << " vs " << r;
    }
    // The kernel re-derives F2 at its stored inputs for the new curve; so does the reference.
    k->setCurve(ShaperKernels::kTube);
    ref.f1 = ov::asymRationalClipAd2(ref.x1);
    ref.f2 = ov::asymRationalClipAd2(ref.x2);
    // Then once more from a reset (the first steps prime the state again).
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t i = 0; i < in.size(); ++i) {
            const double y = k->adaa2AsymRational(in[i]);
            const double r = ref.step(in[i], ov::asymRationalClipAd2, ov::asymRationalClipAd1, ov::asymRationalClip);
            EXPECT_TRUE(same(y, r) || (std::isnan(y) && std::isnan(r)))
                << "tube pass " << pass << " step " << i << ": " << y << " vs " << r;
        }
        k->reset();
        ref = {};
    }
}

TEST(ShaperKernels, UnknownCurvePassesTheInput) {
    auto k = makeKernels(5, 20.0f);
    for (int quality = 0; quality <= 4; ++quality) {
        for (double x : {0.0, -0.25, 0.9, 3.0}) EXPECT_EQ(k->processMode(quality, x), x);
    }
}

TEST(ShaperKernels, CurveSwitchDoesNotSpike) {
    // A slow ramp makes every ADAA step tiny; a cached antiderivative of the old curve would
    // turn the first step after the switch into a spike of (F_new - F_old) / step.
    for (int quality : {0, 3}) {
        auto k = makeKernels(ShaperKernels::kTube, 4.0f);
        double x = 0.2;
        for (int i = 0; i < 100; ++i) k->processMode(quality, x += 1e-6);
        k->setCurve(ShaperKernels::kDiode);
        for (int i = 0; i < 100; ++i) {
            const double y = k->processMode(quality, x += 1e-6);
            EXPECT_LT(std::fabs(y), 1.0) << "quality " << quality << " sample " << i;
        }
    }
}

TEST(ShaperKernels, EnteringAFamilyStartsFromTheLastOutput) {
    constexpr double last = 0.4321;
    auto k = makeKernels(ShaperKernels::kTube, 2.0f);
    run(*k, 0, sine(100, 0.01, 0.5));
    k->enterFamily(3, last);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(k->processMode(3, 0.5), last, 1e-15) << i;

    run(*k, 3, sine(100, 0.01, 0.5));
    k->enterFamily(0, last);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(k->processMode(0, 0.5), last) << i;
}

TEST(ShaperKernels, DriveSetting) {
    ShaperKernels k;
    struct Row {
        float in;
        float drive;
    };
    for (const Row& r : {Row{0.5f, 1.0f}, Row{1000.0f, 100.0f}, Row{37.5f, 37.5f},
                         Row{std::numeric_limits<float>::quiet_NaN(), 1.0f}}) {
        k.setDrive(r.in);
        EXPECT_EQ(k.drive(), r.drive);
        EXPECT_DOUBLE_EQ(k.foldGain(), 3.0 * std::atan(r.drive / 42.0));
    }
}

TEST(ShaperKernels, ReproducibleAfterReset) {
    const std::vector<double> in = sine(500, 0.031, 0.9);
    for (int curve : kCurves) {
        for (int quality = 0; quality <= 4; ++quality) {
            auto k = makeKernels(curve, 12.0f);
            const std::vector<double> first = run(*k, quality, in);
            k->reset();
            EXPECT_EQ(run(*k, quality, in), first) << "curve " << curve << " quality " << quality;
        }
    }
}

TEST(ShaperKernels, TheAvxStagesRenderWhatThePortableStagesRender) {
    auto probe = makeKernels(ShaperKernels::kTube, 1.0f);
    if (!probe->avx()) GTEST_SKIP() << "this build or processor has no AVX";
    // Loud, bright and with a NaN burst, so every stage's ring wraps and every kernel's
    // branches run (the fall-backs and the flushes included).
    std::vector<double> in = sine(700, 0.173, 1.7);
    for (int i = 0; i < 700; ++i) in[i] += 0.4 * std::sin(0.0123 * i * i);
    for (int i = 300; i < 304; ++i) in[i] = std::numeric_limits<double>::quiet_NaN();
    for (int curve : kCurves) {
        for (int quality = 0; quality <= 4; ++quality) {
            auto wide = makeKernels(curve, 37.0f);
            auto portable = makeKernels(curve, 37.0f);
            portable->allowAvx(false);
            ASSERT_FALSE(portable->avx());
            const std::vector<double> a = run(*wide, quality, in), b = run(*portable, quality, in);
            for (int i = 0; i < 700; ++i) {
                ASSERT_EQ(std::bit_cast<uint64_t>(a[i]), std::bit_cast<uint64_t>(b[i]))
                    << "curve " << curve << " quality " << quality << " sample " << i;
            }
        }
    }
}

}  // namespace

}  // namespace shaper_kernels_test
