// The bus character stage measured on the bench: transparency at 0, the air shelves and exciter,
// the saturation's level keeping, the width stage's band split, and robustness.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "fx/character_stage.h"
#include "fx_bench.h"

namespace character_stage_test {

namespace {

using ov::CharacterStage;

constexpr double kRate = 48000.0;
constexpr std::size_t kLength = 48000;  // one second: every test frequency is a whole number of cycles
constexpr std::size_t kSettle = 4800;

std::vector<float> runMono(CharacterStage& st, const std::vector<float>& x) {
    std::vector<float> y;
    y.reserve(x.size());
    for (float v : x) y.push_back(st.processMono(v));
    return y;
}

std::vector<float> noise(std::size_t n, float amplitude) {
    std::vector<float> x(n);
    uint32_t s = 12345u;
    for (float& v : x) {
        s = s * 1664525u + 1013904223u;
        v = amplitude * (static_cast<float>(s >> 8) / 8388608.0f - 1.0f);
    }
    return x;
}

TEST(CharacterStage, AllSettingsAtZeroPassMonoAndStereoBitForBit) {
    CharacterStage st;
    st.prepare(kRate);
    // Switching air and warmth on and back off must leave no trace in the signal path.
    st.setAir(0.8f);
    st.setWarmth(0.6f);
    st.setWidth(0.7f);
    for (int i = 0; i < 64; ++i) st.processMono(0.3f);
    st.setAir(0.0f);
    st.setWarmth(0.0f);
    st.setWidth(0.0f);
    const std::vector<float> x = noise(4096, 0.9f);
    const std::vector<float> y = runMono(st, x);
    for (std::size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], x[i]) << i;
    for (std::size_t i = 0; i + 1 < x.size(); i += 2) {
        float l = x[i], r = x[i + 1];
        st.processStereo(l, r);
        st.applyWidth(l, r);
        ASSERT_EQ(l, x[i]);
        ASSERT_EQ(r, x[i + 1]);
    }
    float in = 0.0f, out = 0.0f;
    st.takePeaks(in, out);
    EXPECT_GT(in, 0.0f);
    EXPECT_EQ(in, out);
}

TEST(CharacterStage, AirLiftsTheTopByAboutTenDecibelsAndLeavesTheLowsAlone) {
    struct Row {
        double hz;
        double minDb;
        double maxDb;
    };
    // Two first-order shelves at 2500 and 10000 Hz, +5 dB each at the top.
    const Row rows[] = {{100.0, -0.05, 0.05},  {500.0, 0.0, 0.5},    {1000.0, 0.5, 1.5},
                        {12000.0, 8.0, 10.0},  {16000.0, 8.5, 10.0}, {20000.0, 9.0, 10.5}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hz);
        CharacterStage st;
        st.setAir(1.0f);
        st.prepare(kRate);
        const double f = row.hz / kRate;
        const std::vector<float> y = runMono(st, fxbench::sine(kLength + kSettle, f, 0.1));
        const double gainDb = fxbench::db(fxbench::amplitude(y, kSettle, kLength, f) / 0.1);
        EXPECT_GT(gainDb, row.minDb);
        EXPECT_LT(gainDb, row.maxDb);
    }
}

TEST(CharacterStage, AirExcitesEvenHarmonicsOfTheBandAboveTheExciterCorner) {
    const auto secondHarmonicDb = [](double hz) {
        CharacterStage st;
        st.setAir(1.0f);
        st.prepare(kRate);
        const std::vector<float> y = runMono(st, fxbench::sine(kLength + kSettle, hz / kRate, 0.1));
        return fxbench::db(fxbench::amplitude(y, kSettle, kLength, 2.0 * hz / kRate) / 0.1 + 1e-30);
    };
    EXPECT_GT(secondHarmonicDb(5000.0), -30.0);   // inside the excited band
    EXPECT_LT(secondHarmonicDb(500.0), -100.0);  // far below the 3400 Hz high-pass
}

TEST(CharacterStage, FullSaturationKeepsTheLevelOfA037SineAndClipsAsymmetrically) {
    CharacterStage st;
    st.setWarmth(1.0f);
    st.prepare(kRate);
    const double f = 440.0 / kRate;
    const std::vector<float> x = fxbench::sine(kLength + kSettle, f, 0.37);
    const std::vector<float> y = runMono(st, x);
    EXPECT_NEAR(fxbench::db(fxbench::rms(y, kSettle, kLength) / fxbench::rms(x, kSettle, kLength)), 0.0, 0.3);

    // A full-scale sine is bent, harder on one side than the other (the envelope bias).
    st.reset();
    const std::vector<float> loud = runMono(st, fxbench::sine(kLength + kSettle, f, 1.0));
    float hi = 0.0f, lo = 0.0f;
    for (std::size_t i = kSettle; i < loud.size(); ++i) {
        hi = std::max(hi, loud[i]);
        lo = std::min(lo, loud[i]);
    }
    const float peak = std::max(hi, -lo);
    EXPECT_LT(peak, 1.5f);
    EXPECT_GT(std::fabs(hi + lo), 0.1f * peak);
    const double fundamental = fxbench::amplitude(loud, kSettle, kLength, f);
    EXPECT_GT(fxbench::amplitude(loud, kSettle, kLength, 2.0 * f) / fundamental, 1e-3);
    EXPECT_GT(fxbench::amplitude(loud, kSettle, kLength, 3.0 * f) / fundamental, 1e-3);
}

TEST(CharacterStage, SaturationAloneRunsOnlyTheSaturatorWhichTheOutputSaturatorMirrors) {
    CharacterStage st;
    st.setWarmth(0.5f);
    st.prepare(kRate);
    CharacterStage twin;
    twin.setWarmth(0.5f);
    twin.prepare(kRate);
    const std::vector<float> x = noise(4096, 0.8f);
    for (float v : x) ASSERT_EQ(st.processMono(v), twin.outputSaturator(0).process(v));
    EXPECT_EQ(twin.outputSaturator(1).settings.ceiling, twin.outputSaturator(0).settings.ceiling);
    EXPECT_GT(twin.outputSaturator(1).settings.ceiling, 0.09f);
    EXPECT_LT(twin.outputSaturator(1).settings.ceiling, 2.0f);
}

// The saturator's bias follows the input level; taken back out past the clipper without a bound,
// a +48 dB input left an offset hundreds of times full scale that the slow DC blocker released as
// a thump lasting seconds once the input stopped. Two seconds after, every setting is quiet.
TEST(CharacterStage, AHotInputLeavesNoLongThumpOnceItStops) {
    for (float warmth : {0.3f, 0.7f, 1.0f}) {
        SCOPED_TRACE(warmth);
        CharacterStage st;
        st.setWarmth(warmth);
        st.prepare(kRate);
        ov::OversamplingSaturator& sat = st.outputSaturator(0);
        for (float v : fxbench::sine(kLength, 110.0 / kRate, 251.0)) sat.process(v);  // +48 dB for a second
        for (std::size_t i = 0; i < 2 * kLength; ++i) sat.process(0.0f);
        float peak = 0.0f;
        for (std::size_t i = 0; i < kLength; ++i) peak = std::max(peak, std::fabs(sat.process(0.0f)));
        EXPECT_LT(fxbench::db(peak), -20.0);
    }
}

TEST(CharacterStage, WidthOnAMonoPairKeepsTheSumAndSpreadsOnlyAbove1100Hz) {
    struct Row {
        double hz;
        double minSideDb;  // of L - R relative to the sum L + R
        double maxSideDb;
    };
    const Row rows[] = {{100.0, -60.0, -35.0}, {300.0, -30.0, -18.0}, {1100.0, -4.0, -2.0},
                        {3000.0, -0.5, 0.1},   {10000.0, -0.1, 0.1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hz);
        CharacterStage st;
        st.setWidth(1.0f);
        st.prepare(kRate);
        const double f = row.hz / kRate;
        const std::vector<float> x = fxbench::sine(kLength + kSettle, f, 0.25);
        std::vector<float> sum, side;
        for (float v : x) {
            float l = v, r = v;
            st.applyWidth(l, r);
            sum.push_back(l + r);
            side.push_back(l - r);
            ASSERT_NEAR(l + r, 2.0f * v, 1e-6f);
        }
        const double sideDb = fxbench::db(fxbench::amplitude(side, kSettle, kLength, f) /
                                          fxbench::amplitude(sum, kSettle, kLength, f));
        EXPECT_GT(sideDb, row.minSideDb);
        EXPECT_LT(sideDb, row.maxSideDb);
    }
}

TEST(CharacterStage, SurvivesSilenceFullScaleNaNAndRateChanges) {
    for (double rate : {48000.0, 8000.0, 44100.0, 192000.0, 0.0, -1.0}) {
        SCOPED_TRACE(rate);
        CharacterStage st;
        st.setAir(1.0f);
        st.setWarmth(1.0f);
        st.setWidth(1.0f);
        st.prepare(rate);
        std::vector<float> out;
        auto run = [&](float v) {
            float l = st.processMono(v);
            float r = l;
            st.applyWidth(l, r);
            out.push_back(l);
            out.push_back(r);
        };
        for (int i = 0; i < 2048; ++i) run(0.0f);
        for (float v : out) ASSERT_EQ(v, 0.0f);  // silence stays exact silence
        for (int i = 0; i < 2048; ++i) run((i / 7) % 2 ? 1.0f : -1.0f);
        for (int i = 0; i < 64; ++i) run(std::numeric_limits<float>::quiet_NaN());
        for (int i = 0; i < 64; ++i) run(std::numeric_limits<float>::infinity());
        out.clear();
        for (int i = 0; i < 8192; ++i) run(0.5f * std::sin(0.05f * i));
        EXPECT_TRUE(fxbench::allFinite(out));
        EXPECT_GT(fxbench::rms(out, 8192, 8192), 0.05);  // sound returns after the burst
    }
}

}  // namespace

}  // namespace character_stage_test
