// The effects' half-band 2x stages: phase layout, delay and DC, and the design figures measured
// with sines: pass-band ripple of the interpolator and the decimator, image and alias rejection.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "dsp/fir_design.h"
#include "fx/half_band_oversampler.h"
#include "fx_bench.h"

namespace half_band_oversampler_test {

namespace {

using ov::HalfbandDecimator;
using ov::HalfbandInterpolator;
using ov::HalfbandOversampler;

constexpr std::size_t kBaseLength = 4096;  // analysis window, base-rate samples
constexpr std::size_t kSettle = 256;

// The three design instances with their users' cutoffs (Kaiser beta 9 for all).
template <int N>
struct Design {
    double cutoff;
    void (*design)(HalfbandInterpolator<N>&, double, double);
};

template <int N>
std::vector<float> upsample(HalfbandInterpolator<N>& up, const std::vector<float>& x) {
    std::vector<float> y;
    y.reserve(2 * x.size());
    for (float v : x) {
        const ov::HalfbandPair p = up.process(v);
        y.push_back(p.even);
        y.push_back(p.odd);
    }
    return y;
}

template <int N>
std::vector<float> downsample(HalfbandDecimator<N>& down, const std::vector<float>& x) {
    std::vector<float> y;
    for (std::size_t i = 0; i + 1 < x.size(); i += 2) y.push_back(down.process(x[i], x[i + 1]));
    return y;
}

struct Figures {
    double passRippleDb;  // largest |gain| in dB over the pass band
    double stopDb;        // weakest rejection in dB over the stop band (negative)
};

// Interpolator: tones at base-rate frequency k / 4096 come out at half that frequency of the high
// rate; their images at 0.5 - f/2 must be gone. Decimator: high-rate tones in the stop band fold
// to base-rate aliases that must be gone; pass-band tones keep their level.
template <int N>
Figures measure(const Design<N>& d, double passEdgeBase, double stopEdgeHigh) {
    HalfbandInterpolator<N> up;
    d.design(up, d.cutoff, 9.0);
    HalfbandDecimator<N> down;
    HalfbandOversampler::designDecimator(down, d.cutoff, 9.0);
    Figures f{0.0, -1000.0};
    for (int k = 20; k < 2048; k += 97) {
        const double fb = static_cast<double>(k) / kBaseLength;
        up.reset();
        const std::vector<float> y = upsample(up, fxbench::sine(kBaseLength + kSettle, fb, 0.5));
        if (fb <= passEdgeBase) {
            const double a = fxbench::amplitude(y, 2 * kSettle, 2 * kBaseLength, fb / 2.0);
            f.passRippleDb = std::max(f.passRippleDb, std::fabs(fxbench::db(a / 0.5)));
        }
        if (0.5 - fb / 2.0 >= stopEdgeHigh) {
            const double image = fxbench::amplitude(y, 2 * kSettle, 2 * kBaseLength, 0.5 - fb / 2.0);
            f.stopDb = std::max(f.stopDb, fxbench::db(image / 0.5));
        }
    }
    for (int k = 40; k < 4096; k += 131) {
        const double fh = static_cast<double>(k) / (2 * kBaseLength);
        const bool pass = 2.0 * fh <= passEdgeBase;
        const bool stop = fh >= stopEdgeHigh && k != 2048;  // 2048: a tone at the base Nyquist
        if (!pass && !stop) continue;
        down.reset();
        const std::vector<float> y = downsample(down, fxbench::sine(2 * (kBaseLength + kSettle), fh, 0.5));
        const double folded = 2.0 * fh <= 0.5 ? 2.0 * fh : 1.0 - 2.0 * fh;
        const double a = fxbench::amplitude(y, kSettle, kBaseLength, folded);
        if (pass) f.passRippleDb = std::max(f.passRippleDb, std::fabs(fxbench::db(a / 0.5)));
        else f.stopDb = std::max(f.stopDb, fxbench::db(a / 0.5));
    }
    return f;
}

TEST(HalfbandOversampler, DesignFiguresMeasuredWithSines) {
    // Pass band to 0.35 of the base rate (0.175 of the high rate); stop band from 0.275 of the
    // high rate, where the images of base-rate tones up to 0.45 land.
    const Figures f63 = measure<63>({0.22, HalfbandOversampler::design}, 0.35, 0.275);
    const Figures f65 = measure<65>({0.22, HalfbandOversampler::design65}, 0.35, 0.275);
    const Figures f95 = measure<95>({0.22, HalfbandOversampler::design95}, 0.35, 0.275);
    const Figures amp = measure<95>({0.2375, HalfbandOversampler::design95}, 0.35, 0.275);
    for (const Figures& f : {f63, f65, f95, amp}) {
        EXPECT_LT(f.passRippleDb, 0.005);
        EXPECT_LT(f.stopDb, -88.0);
    }
    RecordProperty("ripple63_dB", std::to_string(f63.passRippleDb));
    RecordProperty("stop63_dB", std::to_string(f63.stopDb));
    RecordProperty("stop95_dB", std::to_string(f95.stopDb));
}

TEST(HalfbandOversampler, PhasesAreTheDoubledEvenAndOddTapsWithALeadingZero) {
    const auto h = ov::designKaiserSinc95(0.2375, 9.0);
    HalfbandInterpolator<95> s95;
    HalfbandOversampler::design95(s95, 0.2375, 9.0);
    for (int j = 0; j < 48; ++j) EXPECT_EQ(s95.phaseA[j], 2.0f * h[2 * j]) << j;
    for (int j = 1; j < 48; ++j) EXPECT_EQ(s95.phaseB[j], 2.0f * h[2 * j - 1]) << j;
    HalfbandInterpolator<63> s63;
    HalfbandInterpolator<65> s65;
    HalfbandOversampler::design(s63, 0.22, 9.0);
    HalfbandOversampler::design65(s65, 0.22, 9.0);
    EXPECT_EQ(s63.phaseB[0], 0.0f);
    EXPECT_EQ(s65.phaseB[0], 0.0f);
    EXPECT_EQ(s95.phaseB[0], 0.0f);
    // Designing leaves a running history alone.
    s63.process(0.25f);
    const int32_t write = s63.writeIndex;
    HalfbandOversampler::design(s63, 0.2, 9.0);
    EXPECT_EQ(s63.writeIndex, write);
    EXPECT_EQ(s63.ring[0], 0.25f);
}

TEST(HalfbandOversampler, ImpulseComesOutAsTwiceTheDesignDelayedByHalfItsLength) {
    const auto h = ov::designKaiserSinc63(0.22, 9.0);
    HalfbandInterpolator<63> up;
    HalfbandOversampler::design(up, 0.22, 9.0);
    std::vector<float> impulse(40, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> y = upsample(up, impulse);
    for (int i = 0; i < 63; ++i) EXPECT_FLOAT_EQ(y[i], 2.0f * h[i]) << i;
    EXPECT_EQ(std::max_element(y.begin(), y.end()) - y.begin(), 31);
    for (std::size_t i = 63; i < y.size(); ++i) EXPECT_EQ(y[i], 0.0f);
}

TEST(HalfbandOversampler, ConstantSettlesToItselfThroughACascadeUpAndDown) {
    // Two stages each way (4x), as the effects cascade them.
    HalfbandInterpolator<65> up[2];
    HalfbandDecimator<65> down[2];
    for (int s = 0; s < 2; ++s) {
        HalfbandOversampler::design65(up[s], 0.22, 9.0);
        HalfbandOversampler::designDecimator(down[s], 0.22, 9.0);
    }
    float out = 0.0f;
    for (int i = 0; i < 200; ++i) {
        const ov::HalfbandPair p = up[0].process(0.7f);
        float hi[4];
        const ov::HalfbandPair q0 = up[1].process(p.even);
        const ov::HalfbandPair q1 = up[1].process(p.odd);
        hi[0] = q0.even;
        hi[1] = q0.odd;
        hi[2] = q1.even;
        hi[3] = q1.odd;
        out = down[0].process(down[1].process(hi[0], hi[1]), down[1].process(hi[2], hi[3]));
    }
    EXPECT_NEAR(out, 0.7f, 2e-6f);
}

}  // namespace

}  // namespace half_band_oversampler_test
