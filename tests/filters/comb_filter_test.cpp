// The comb: its loop geometry, the tuning of its peaks to the cutoff and its multiples across
// the band, the decay of its loop, and silence before prepare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "filter_bench.h"
#include "filters/comb_filter.h"

namespace comb_filter_test {

namespace {

constexpr double kPi = std::numbers::pi;

struct PreparedComb {
    ov::Comb filter;
    PreparedComb(double rate, double cutoff, float resonance = 0.0f) {
        filter.prepare(rate);
        filter.setCutoff(cutoff);
        filter.setResonance(resonance);
    }
};

TEST(Comb, LoopGeometryFollowsTheCutoff) {
    constexpr double rate = 48000.0;
    EXPECT_EQ(ov::Comb::lineLengthFor(rate), 2402);
    struct Case {
        double cutoff;
        float octaves;
        int32_t delayInt;
        double frac;
    };
    const Case cases[] = {
        {20.0, 0.0f, 2398, 1.0},                     // P = 2399
        {800.0, 10.0f, 1, rate / (0.45 * rate) - 2.0},  // clamped at 0.45 x rate: P ~ 1.22
        {800.0, 0.0f, 58, 1.0},                      // P = 59
        {1000.0, 0.5f, 31, 48000.0 / (1000.0 * std::sqrt(2.0)) - 32.0},
    };
    for (const Case& c : cases) {
        PreparedComb p(rate, c.cutoff);
        EXPECT_EQ(p.filter.lineLength(), 2402);
        bench::step(p.filter, 0.0f, c.octaves);
        EXPECT_EQ(p.filter.delayInt(), c.delayInt) << c.cutoff << " " << c.octaves;
        EXPECT_NEAR(p.filter.frac(), c.frac, 1e-9) << c.cutoff << " " << c.octaves;
    }
    PreparedComb top(rate, 800.0);
    bench::step(top.filter, 0.0f, 10.0f);
    EXPECT_NEAR(top.filter.frac(), 0.2222, 1e-4);

    // Setting the cutoff again, even unchanged, recomputes the coefficient on the next sample.
    PreparedComb p(rate, 800.0);
    bench::step(p.filter, 0.0f);
    EXPECT_FALSE(p.filter.coefStale());
    p.filter.setCutoff(800.0);
    EXPECT_TRUE(p.filter.coefStale());
    bench::step(p.filter, 0.0f);
    EXPECT_FALSE(p.filter.coefStale());
}

// Magnitude of the DFT of h at f Hz (Goertzel).
double magnitudeAt(const std::vector<float>& h, double f, double rate) {
    const double c = 2.0 * std::cos(2.0 * kPi * f / rate);
    double s1 = 0.0, s2 = 0.0;
    for (float v : h) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2));
}

// The peak of |H| within +-600 cents of `near`, by golden-section search; its offset in cents.
double peakCents(const std::vector<float>& h, double near, double rate) {
    double lo = -600.0, hi = std::min(600.0, 1200.0 * std::log2(0.5 * rate / near));
    const double phi = 0.5 * (std::sqrt(5.0) - 1.0);
    auto mag = [&](double cents) { return magnitudeAt(h, near * std::exp2(cents / 1200.0), rate); };
    double a = hi - phi * (hi - lo), b = lo + phi * (hi - lo);
    double ma = mag(a), mb = mag(b);
    while (hi - lo > 0.01) {
        if (ma > mb) {
            hi = b;
            b = a;
            mb = ma;
            a = hi - phi * (hi - lo);
            ma = mag(a);
        } else {
            lo = a;
            a = b;
            ma = mb;
            b = lo + phi * (hi - lo);
            mb = mag(b);
        }
    }
    return 0.5 * (lo + hi);
}

TEST(Comb, PeaksSitAtTheCutoffAndItsMultiples) {
    // The impulse response at full resonance (feedback 0.98 per period), long enough for the
    // ring to die down, and the peaks of its spectrum. The loop is one period long at every
    // cutoff, but its two half-sample averages (the explicit one and the anti-aliased tanh's)
    // lose more towards the top of the band, which pulls the peaks down there and, near
    // 0.45 x rate, leaves almost no loop gain to make a peak at all.
    struct Case {
        double rate, cutoff;
        double tolerance;  // cents; negative: reported only
    };
    const Case cases[] = {{48000.0, 20.0, 0.1},      {48000.0, 55.0, 0.1},      {48000.0, 220.0, 0.2},
                          {48000.0, 1000.0, 0.5},    {48000.0, 3000.0, 1.5},    {48000.0, 8000.0, 10.0},
                          {48000.0, 15000.0, 200.0}, {48000.0, 21600.0, -1.0},  {96000.0, 1000.0, 0.5},
                          {96000.0, 20000.0, 50.0},  {96000.0, 43200.0, -1.0}};
    for (const Case& c : cases) {
        PreparedComb p(c.rate, std::min(c.cutoff, 20000.0), 1.0f);
        const float octaves = c.cutoff > 20000.0 ? 2.0f : 0.0f;  // 0.45 x rate through the offset
        const std::size_t periods = 300;
        std::vector<float> x(static_cast<std::size_t>(periods * c.rate / c.cutoff), 0.0f);
        x[0] = 1e-3f;
        const std::vector<float> h = bench::run(p.filter, x, octaves);
        const double error = peakCents(h, c.cutoff, c.rate);
        const bool thirdInBand = 3.0 * c.cutoff < 0.45 * c.rate;
        const double third = thirdInBand ? peakCents(h, 3.0 * c.cutoff, c.rate) : 0.0;
        std::printf("[ bench    ] comb %.0f Hz at %.0f kHz: fundamental peak %+.3f cents%s", c.cutoff, c.rate / 1000.0,
                    error, thirdInBand ? "" : "\n");
        if (thirdInBand) std::printf(", third harmonic %+.3f cents\n", third);
        if (c.tolerance < 0.0) continue;
        EXPECT_NEAR(error, 0.0, c.tolerance) << c.rate << " " << c.cutoff;
        if (thirdInBand) {
            EXPECT_NEAR(third, 0.0, 3.0 * c.tolerance) << c.rate << " " << c.cutoff;
        }
    }
}

TEST(Comb, FullResonanceDecaysWithoutInput) {
    for (double cutoff : {20.0, 200.0, 5000.0}) {
        PreparedComb p(48000.0, cutoff, 1.0f);
        p.filter.setDrive(100.0f);
        bench::run(p.filter, std::vector<float>(200, 1.0f));  // a loud burst into the saturating loop
        const std::vector<float> y = bench::run(p.filter, std::vector<float>(48000 * 4, 0.0f));
        const float early = bench::peak(std::vector<float>(y.begin(), y.begin() + 4800));
        const float late = bench::peak(y, y.size() - 4800);
        EXPECT_GT(early, 0.1f) << cutoff;
        EXPECT_LT(late, 0.1f * early) << cutoff;
    }
}

TEST(Comb, ResetForgetsEverythingTheLineHeld) {
    // After a reset (or a re-prepare, which resets) the comb plays exactly as a fresh one,
    // whatever part of its line was written before: none, part, all of it to the last index,
    // past a wrap, or more than the shorter line of a lower rate holds.
    const std::vector<float> burst = tone::sine(300, 0.01, 1.0);
    const std::vector<float> probe = tone::sine(4000, 0.01, 0.3);
    const int64_t length = PreparedComb(48000.0, 20.0).filter.lineLength();
    struct Case {
        int64_t played;
        double reprepareAt;  // 0: reset alone
    };
    for (const Case c : {Case{0, 0.0}, Case{100, 0.0}, Case{length - 1, 0.0}, Case{length, 0.0}, Case{3 * length + 17, 0.0},
                         Case{length - 5, 24000.0}, Case{length / 3, 24000.0}, Case{length / 3, 96000.0}}) {
        const double rate = c.reprepareAt > 0.0 ? c.reprepareAt : 48000.0;
        PreparedComb fresh(rate, 20.0, 0.9f);
        PreparedComb used(48000.0, 20.0, 0.9f);
        bench::run(used.filter, std::vector<float>(static_cast<size_t>(c.played), 0.7f));
        if (c.reprepareAt > 0.0)
            used.filter.prepare(rate);
        else
            used.filter.reset();
        for (const std::vector<float>* in : {&burst, &probe}) {
            const std::vector<float> expected = bench::run(fresh.filter, *in);
            const std::vector<float> got = bench::run(used.filter, *in);
            ASSERT_EQ(got, expected) << c.played << " samples, then " << rate;
        }
    }
}

TEST(Comb, UnpreparedItIsSilent) {
    // Before prepare there is no line to read: the comb outputs 0 instead of reading outside it.
    ov::Comb comb;
    comb.setResonance(1.0f);
    EXPECT_EQ(comb.lineLength(), 0);
    const std::vector<float> y = bench::run(comb, tone::sine(500, 0.01, 1.0), 0.5f);
    EXPECT_EQ(bench::peak(y), 0.0f);
    EXPECT_EQ(comb.lastOutput(), 0.0f);
}

}  // namespace

}  // namespace comb_filter_test
