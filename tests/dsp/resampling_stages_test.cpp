// 2x up and down stages: polyphase split, settling, delay, pass band and stop band measured
// from their outputs.
#include <gtest/gtest.h>

#include <vector>

#include "dsp/downsampler_2x.h"
#include "dsp/fir_design.h"
#include "dsp/upsampler_2x.h"
#include "tone_measure.h"

namespace resampling_stages_test {

namespace {

struct StagePair {
    ov::Upsampler2x up;
    ov::Downsampler2x down;
    StagePair() {
        const auto design = ov::designKaiserSinc31(0.19, 9.0);
        up.setTaps(design);
        down.setTaps(design);
    }
};

std::vector<float> upsample(ov::Upsampler2x& up, const std::vector<float>& x) {
    std::vector<float> y;
    y.reserve(2 * x.size());
    for (float v : x) {
        const ov::UpsampledPair p = up.process(v);
        y.push_back(p.even);
        y.push_back(p.odd);
    }
    return y;
}

std::vector<float> downsample(ov::Downsampler2x& down, const std::vector<float>& x) {
    std::vector<float> y;
    for (std::size_t i = 0; i + 1 < x.size(); i += 2) y.push_back(down.process(x[i], x[i + 1]));
    return y;
}

TEST(ResamplingStages, ConstantSettlesToThePhaseSums) {
    StagePair s;
    ov::UpsampledPair p{};
    for (int i = 0; i < 40; ++i) p = s.up.process(1.0f);
    EXPECT_NEAR(p.even, 1.0000072f, 2e-7f);
    EXPECT_NEAR(p.odd, 0.9999928f, 2e-7f);
    float d = 0.0f;
    for (int i = 0; i < 40; ++i) d = s.down.process(1.0f, 1.0f);
    EXPECT_NEAR(d, 1.0f, 1e-6f);
}

TEST(ResamplingStages, ImpulseResponsesAreTheDesignDelayedBy15HighRateSamples) {
    StagePair s;
    const auto h = ov::designKaiserSinc31(0.19, 9.0);
    std::vector<float> impulse(40, 0.0f);
    impulse[0] = 1.0f;
    const std::vector<float> up = upsample(s.up, impulse);
    for (int i = 0; i < 31; ++i) EXPECT_FLOAT_EQ(up[i], 2.0f * h[i]) << i;  // peak at sample 15
    for (std::size_t i = 31; i < up.size(); ++i) EXPECT_EQ(up[i], 0.0f);

    // The decimator's output j is the filtered high-rate signal at sample 2j + 1.
    std::vector<float> hiImpulse(80, 0.0f);
    hiImpulse[1] = 1.0f;
    const std::vector<float> down = downsample(s.down, hiImpulse);
    for (int j = 0; j < 16; ++j) EXPECT_EQ(down[j], h[2 * j]) << j;  // outputs 7 and 8 straddle the centre tap
}

TEST(ResamplingStages, UpDownPairIsTransparentAt1kHz) {
    // 48 kHz base rate: 1 kHz is 1/48 cycle per sample; 4800 samples hold 100 cycles.
    StagePair s;
    const double f = 1000.0 / 48000.0;
    const std::vector<float> x = tone::sine(9600, f, 0.5);
    const std::vector<float> y = downsample(s.down, upsample(s.up, x));
    const tone::Reading in = tone::measure(x, 4800, 4800, f);
    const tone::Reading out = tone::measure(y, 4800, 4800, f);
    EXPECT_NEAR(tone::db(out.amplitude / in.amplitude), 0.0, 0.01);
    // Pair delay: 15 + 15 high-rate samples, less the decimator's half-sample alignment.
    const double delay = (in.phase - out.phase) / (tone::kTwoPi * f);
    EXPECT_NEAR(delay, 14.5, 1e-3);
}

// Image and alias rejection in the stop band (>= 0.29 of the high rate): at least 89 dB.
TEST(ResamplingStages, StopBandRejection) {
    // Down stage: a high-rate tone in the stop band must not reach the low-rate output.
    for (double f : {0.29, 0.32, 0.375, 0.41, 0.45, 0.49}) {
        StagePair s;
        const int n = 20000;
        const std::vector<float> hi = tone::sine(2 * n, f, 1.0);
        const std::vector<float> y = downsample(s.down, hi);
        // The alias lands at 2 f folded into [0, 0.5) of the low rate.
        double alias = 2.0 * f;
        alias -= std::floor(alias);
        if (alias > 0.5) alias = 1.0 - alias;
        const double level = tone::measure(y, 1000, 10000, alias).amplitude;
        EXPECT_LT(tone::db(level), -89.0) << "high-rate tone at " << f;
    }
    // Up stage: the image of a low-rate tone at f sits at (1 - f) / 2 of the high rate.
    for (double f : {1.0 / 48.0, 0.2, 0.3, 0.42}) {
        StagePair s;
        const std::vector<float> y = upsample(s.up, tone::sine(20000, f, 1.0));
        const double image = (1.0 - f) / 2.0;
        const double level = tone::measure(y, 2000, 28800, image).amplitude;
        EXPECT_LT(tone::db(level), -89.0) << "low-rate tone at " << f;  // relative to the input's 1.0
    }
}

TEST(ResamplingStages, ResetClearsHistoryButKeepsTaps) {
    StagePair s;
    for (int i = 0; i < 20; ++i) {
        s.up.process(0.7f);
        s.down.process(-0.3f, 0.9f);
    }
    s.up.reset();
    s.down.reset();
    const ov::UpsampledPair p = s.up.process(0.0f);
    EXPECT_EQ(p.even, 0.0f);
    EXPECT_EQ(p.odd, 0.0f);
    EXPECT_EQ(s.down.process(0.0f, 0.0f), 0.0f);
    // Taps survive: the constant response is unchanged after the reset.
    ov::UpsampledPair q{};
    for (int i = 0; i < 40; ++i) q = s.up.process(1.0f);
    EXPECT_NEAR(q.even, 1.0000072f, 2e-7f);
}

}  // namespace

}  // namespace resampling_stages_test
