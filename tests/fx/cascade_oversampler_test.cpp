// The oversampling cascades of the pedal and the amplifier: the inner half-band decimators
// compute what a full N-tap decimator of their design computes, and with the core a wire each
// cascade keeps the delay and the band of the cascade that runs the long design at every level.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "dsp/fir_design.h"
#include "fx/cascade_oversampler.h"
#include "fx/half_band_oversampler.h"
#include "fx/sparse_half_band.h"

namespace cascade_oversampler_test {

namespace {

// A reproducible broadband signal.
std::vector<float> noise(std::size_t n) {
    std::vector<float> x(n);
    uint32_t s = 12345u;
    for (float& v : x) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(s >> 8) / 16777216.0f - 0.5f;
    }
    return x;
}

template <int N>
void expectSparseMatchesFull() {
    ov::SparseHalfbandDecimator<N> sparse;
    sparse.design(12.0);
    ov::HalfbandDecimator<N> full;
    full.setTaps(ov::designKaiserSinc<static_cast<std::size_t>(N)>(0.25, 12.0));
    const std::vector<float> x = noise(4000);
    double worst = 0.0;
    for (std::size_t i = 0; i + 1 < x.size(); i += 2)
        worst = std::max(worst, std::fabs(static_cast<double>(sparse.process(x[i], x[i + 1])) - full.process(x[i], x[i + 1])));
    // Only the summation order and the dropped near-zero taps (about 1e-17) differ.
    EXPECT_LT(worst, 2e-7) << N;
    // After a reset the history is gone: the first outputs are those of a fresh stage.
    sparse.reset();
    full.reset();
    for (int i = 0; i < 40; ++i) EXPECT_NEAR(sparse.process(x[2 * i], x[2 * i + 1]), full.process(x[2 * i], x[2 * i + 1]), 2e-7) << N;
}

TEST(SparseHalfbandDecimator, ComputesTheFullDecimatorOfItsDesign) {
    // Both parities of the centre: odd for 19, 23 and 35, even for 21, 25 and 37.
    expectSparseMatchesFull<19>();
    expectSparseMatchesFull<21>();
    expectSparseMatchesFull<23>();
    expectSparseMatchesFull<25>();
    expectSparseMatchesFull<35>();
    expectSparseMatchesFull<37>();
}

// A decimator holding its output back by D (a cascade level's make-up delay) gives the plain
// decimator's outputs D calls later, to the bit, from the first call and after a reset.
template <int N, int D>
void expectDelayedMatchesPlain() {
    ov::SparseHalfbandDecimator<N> plain;
    ov::SparseHalfbandDecimator<N, D> delayed;
    plain.design(12.0);
    delayed.design(12.0);
    const std::vector<float> x = noise(600);
    for (int round = 0; round < 2; ++round) {
        std::vector<float> expected(D, 0.0f);
        for (std::size_t i = 0; i + 1 < x.size(); i += 2) expected.push_back(plain.process(x[i], x[i + 1]));
        int32_t mismatches = 0;
        for (std::size_t i = 0, k = 0; i + 1 < x.size(); i += 2, ++k)
            mismatches += delayed.process(x[i], x[i + 1]) != expected[k] ? 1 : 0;
        EXPECT_EQ(mismatches, 0) << N << " delayed by " << D << ", round " << round;
        plain.reset();
        delayed.reset();
    }
}

TEST(SparseHalfbandDecimator, HoldsItsOutputBackByTheMakeUpDelayExactly) {
    // The inner levels of the 63- and 65-tap cascades, and the shortest and longest delays.
    expectDelayedMatchesPlain<35, 7>();
    expectDelayedMatchesPlain<23, 10>();
    expectDelayedMatchesPlain<19, 11>();
    expectDelayedMatchesPlain<37, 7>();
    expectDelayedMatchesPlain<25, 10>();
    expectDelayedMatchesPlain<21, 11>();
    expectDelayedMatchesPlain<19, 1>();
}

// The cascade with the long design at every level, each stage fed in time order.
template <int N, int Stages>
struct LongCascade {
    ov::HalfbandInterpolator<N, ov::WideFirDot> up[Stages];
    ov::HalfbandDecimator<N, ov::WideFirDot> down[Stages];

    explicit LongCascade(double cutoff) {
        const auto h = ov::designKaiserSinc<static_cast<std::size_t>(N)>(cutoff, 9.0);
        for (int s = 0; s < Stages; ++s) {
            ov::HalfbandOversampler::splitPhases(up[s], h);
            down[s].setTaps(h);
        }
    }
    float process(float x) {
        float level[1 << Stages];
        float next[1 << Stages];
        level[0] = x;
        for (int s = 0, n = 1; s < Stages; ++s, n *= 2) {
            for (int i = 0; i < n; ++i) {
                const ov::HalfbandPair p = up[s].process(level[i]);
                next[2 * i] = p.even;
                next[2 * i + 1] = p.odd;
            }
            for (int i = 0; i < 2 * n; ++i) level[i] = next[i];
        }
        for (int s = Stages - 1, n = 1 << (Stages - 1); s >= 0; --s, n /= 2)
            for (int j = 0; j < n; ++j) level[j] = down[s].process(level[2 * j], level[2 * j + 1]);
        return level[0];
    }
};

// Largest difference between the two cascades over sines up to 0.45 of the base rate, in dB of
// the sine's amplitude; the identity core runs through process() and through upsample and
// downsample, which must agree to the bit.
template <int N, int Stages>
double worstDifferenceDb(double cutoff) {
    double worst = -400.0;
    for (const double f : {0.002, 0.03, 0.11, 0.21, 0.31, 0.37, 0.45}) {
        LongCascade<N, Stages> reference(cutoff);
        ov::CascadeOversampler<N, Stages> cascade;
        ov::CascadeOversampler<N, Stages> split;
        cascade.design(cutoff, 9.0);
        split.design(cutoff, 9.0);
        double peak = 0.0, diff = 0.0;
        for (int i = 0; i < 3000; ++i) {
            const float x = static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * f * i));
            const float want = reference.process(x);
            const float got = static_cast<float>(cascade.process(x, [](double v) { return v; }));
            float fast[1 << Stages];
            split.upsample(x, fast);
            EXPECT_EQ(split.downsample(fast), got);
            if (i < 400) continue;
            peak = std::max(peak, std::fabs(static_cast<double>(want)));
            diff = std::max(diff, std::fabs(static_cast<double>(got) - want));
        }
        worst = std::max(worst, 20.0 * std::log10(std::max(diff, 1e-20) / peak));
    }
    return worst;
}

TEST(CascadeOversampler, ShortInnerDecimatorsKeepTheLongCascadesDelayAndBand) {
    // A misplaced delay or a wrong inner tap shows as tens of dB; the long stages' own pass-band
    // ripple sets the floor near -90 dB.
    EXPECT_LT((worstDifferenceDb<63, 4>(0.22)), -88.0);
    EXPECT_LT((worstDifferenceDb<65, 4>(0.22)), -88.0);
    EXPECT_LT((worstDifferenceDb<95, 2>(0.22)), -88.0);
    EXPECT_LT((worstDifferenceDb<95, 3>(0.2375)), -88.0);
}

}  // namespace

}  // namespace cascade_oversampler_test
