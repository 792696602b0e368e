// The synth section's 243-tap filter: its convolution, delay, and its two uses (decimating the
// 2x voice mix, interpolating the external input) measured from the output.
#include "dsp/fir243.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dsp/fir_design.h"
#include "tone_measure.h"

namespace fir243_test {

namespace {

TEST(Fir243, TapsAreTheKaiserLowpassDesign) {
    ov::Fir243 fir;
    float expected[243];
    ov::designKaiserLowpass(expected, 0.2375, 9.51);
    for (int i = 0; i < 243; ++i) EXPECT_EQ(fir.taps()[i], expected[i]) << i;
}

// output() is the sum over k of taps[k] * history[(position - k) mod 243], in k order, bit-exact,
// through several wraps of the write position.
TEST(Fir243, OutputIsTheCircularConvolutionInTapOrder) {
    ov::Fir243 fir;
    std::vector<float> pushed;
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    for (int n = 0; n < 800; ++n) {
        const float x = dist(rng) * (n % 7 == 0 ? 1000.0f : 1.0f);
        fir.push(x);
        pushed.push_back(x);
        float expected = 0.0f;
        for (int k = 0; k < 243; ++k) {
            const int age = k;  // newest first
            const float h = static_cast<int>(pushed.size()) > age ? pushed[pushed.size() - 1 - age] : 0.0f;
            expected += fir.taps()[k] * h;
        }
        ASSERT_EQ(fir.output(), expected) << "sample " << n;
    }
}

TEST(Fir243, ImpulsePeaksAfter121SamplesAndResetClears) {
    ov::Fir243 fir;
    fir.push(1.0f);
    std::vector<float> y{fir.output()};
    for (int n = 1; n < 260; ++n) {
        fir.push(0.0f);
        y.push_back(fir.output());
    }
    EXPECT_EQ(std::max_element(y.begin(), y.end()) - y.begin(), 121);
    EXPECT_EQ(y[243], 0.0f);  // finite memory

    for (int n = 0; n < 50; ++n) fir.push(0.5f);
    fir.reset();
    EXPECT_EQ(fir.output(), 0.0f);
    fir.push(1.0f);
    EXPECT_EQ(fir.output(), fir.taps()[0]);  // position restarted, taps kept
}

// Decimating a 96 kHz mix to 48 kHz: 1 kHz passes at unity, content above 0.25 of the internal
// rate (24 kHz and up) is rejected by at least 93 dB after folding.
TEST(Fir243, DecimationPassesAudioAndRejectsAliases) {
    struct Case {
        double freq;   // cycles per internal-rate sample
        double gainDb;  // expected level at the output
        double tolDb;
    };
    const Case cases[] = {
        {1000.0 / 96000.0, 0.0, 0.01},
        {0.2, 0.0, 0.01},       // 19.2 kHz
        {0.255, -93.0, 0.0},    // tolerance 0: upper bound only
        {0.3, -93.0, 0.0},
        {0.4, -93.0, 0.0},
        {0.49, -93.0, 0.0},
    };
    for (const Case& c : cases) {
        ov::Fir243 fir;
        const int n = 24000;  // output samples
        const std::vector<float> x = tone::sine(2 * n, c.freq, 1.0);
        std::vector<float> y;
        for (int i = 0; i < n; ++i) {
            fir.push(x[2 * i]);
            fir.push(x[2 * i + 1]);
            y.push_back(fir.output());
        }
        double folded = 2.0 * c.freq;
        folded -= std::floor(folded);
        if (folded > 0.5) folded = 1.0 - folded;
        const double level = tone::db(tone::measure(y, 2400, 19200, folded).amplitude);
        if (c.tolDb > 0.0)
            EXPECT_NEAR(level, c.gainDb, c.tolDb) << "tone at " << c.freq;
        else
            EXPECT_LT(level, c.gainDb) << "tone at " << c.freq;
    }
}

// Interpolating the external input: push 2v then 0, taking an output after each push. A 1 kHz
// tone comes out at unity, its image at 47 kHz (of 96 kHz) at least 93 dB down.
TEST(Fir243, ZeroStuffedInterpolationIsUnityGain) {
    ov::Fir243 fir;
    const double f = 1000.0 / 48000.0;
    const std::vector<float> x = tone::sine(12000, f, 0.5);
    std::vector<float> y;
    for (float v : x) {
        fir.push(2.0f * v);
        y.push_back(fir.output());
        fir.push(0.0f);
        y.push_back(fir.output());
    }
    const double wanted = tone::measure(y, 1000, 19200, f / 2.0).amplitude;
    const double image = tone::measure(y, 1000, 19200, (1.0 - f) / 2.0).amplitude;
    EXPECT_NEAR(tone::db(wanted / 0.5), 0.0, 0.01);
    EXPECT_LT(tone::db(image / wanted), -93.0);
}

}  // namespace

}  // namespace fir243_test
