// The master switch's crossfade: linear, one fade length each way, reversible mid-way.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/master_fade.h"

namespace master_fade_test {

namespace {

using ov::MasterFade;

TEST(MasterFade, SwitchingOffBlendsLinearlyToTheDrySignalOverTenMilliseconds) {
    MasterFade fade;
    fade.prepare(48000.0);
    // Ten milliseconds at 48 kHz: 48000 x 0.01 = 480 samples.
    ASSERT_EQ(fade.length(), 480);
    ASSERT_FALSE(fade.fading());
    fade.setOn(false);
    // dry 1, wet 0: the output is the dry weight, rising by 1/480 per sample.
    float previous = 0.0f;
    // Each step() lowers the position before blend() reads it: the first leaves 479, a dry weight
    // of 1/480. Only 479 steps blend on the way down.
    for (int k = 1; k < 480; ++k) {
        ASSERT_TRUE(fade.step()) << k;
        const float y = fade.blend(1.0f, 0.0f);
        EXPECT_NEAR(y - previous, 1.0f / 480.0f, 2e-6f) << k;
        previous = y;
    }
    EXPECT_NEAR(previous, 479.0f / 480.0f, 1e-6f);
    EXPECT_FALSE(fade.step());  // the 480th sample takes the bypass path
    EXPECT_TRUE(fade.fullyOff());
    EXPECT_FALSE(fade.step());  // and stays there

    fade.setOn(true);
    // The way up has 480 blended steps, because the last one reaches full wet and still returns
    // true.
    for (int k = 1; k <= 480; ++k) {
        ASSERT_TRUE(fade.step());
        EXPECT_NEAR(fade.blend(1.0f, 0.0f), 1.0f - k / 480.0f, 1e-6f) << k;
    }
    EXPECT_FALSE(fade.fading());
}

TEST(MasterFade, ReversingMidFadeTurnsBackFromWhereItWas) {
    MasterFade fade;
    fade.prepare(48000.0);
    fade.setOn(false);
    for (int k = 0; k < 100; ++k) fade.step();
    // 480 - 100 steps down.
    ASSERT_EQ(fade.position(), 380);
    fade.setOn(true);
    fade.step();
    EXPECT_EQ(fade.position(), 381);
    // Far more steps than the 99 left, to show that the position stops at the full length.
    for (int k = 0; k < 1000; ++k) fade.step();
    EXPECT_EQ(fade.position(), 480);
}

TEST(MasterFade, LengthFollowsTheRateAndPrepareJumpsToTheSwitchedEnd) {
    struct Row {
        double rate;
        int32_t length;
    };
    // A rate of 0 or NaN falls back to the 48 kHz length. At 40 Hz ten milliseconds is 0.4 of a
    // sample, and the length is held at 1.
    for (const Row r : {Row{44100.0, 441}, Row{96000.0, 960}, Row{8000.0, 80}, Row{0.0, 480},
                        Row{std::nan(""), 480}, Row{40.0, 1}}) {
        SCOPED_TRACE(r.rate);
        MasterFade fade;
        // Switched before prepare(), which must then land on the off end without a single step().
        fade.setOn(false);
        fade.prepare(r.rate);
        EXPECT_EQ(fade.length(), r.length);
        EXPECT_TRUE(fade.fullyOff());
        fade.setOn(true);
        fade.prepare(r.rate);
        EXPECT_EQ(fade.position(), r.length);
    }
}

}  // namespace

}  // namespace master_fade_test
