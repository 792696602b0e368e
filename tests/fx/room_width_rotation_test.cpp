// The cabinet pair's room width: identity at 1, mono fold at 0, the ramp length and landing.
#include <gtest/gtest.h>

#include <cmath>

#include "fx/room_width_rotation.h"

namespace room_width_rotation_test {

namespace {

using ov::RoomWidthRotation;

// Unequal values of opposite sign give both a mid and a side, so a swapped channel, a lost sign or
// an incomplete fold shows in the result.
constexpr float kL = 0.6f;
constexpr float kR = -0.2f;

TEST(RoomWidthRotation, WidthOneIsTheIdentityAndWidthZeroFoldsToMono) {
    RoomWidthRotation rot;
    rot.prepare(48000.0);
    float l = kL, r = kR;
    rot.apply(l, r);
    EXPECT_EQ(l, kL);
    EXPECT_EQ(r, kR);

    rot.setWidth(0.0f);
    for (int i = 0; i < rot.rampLength(); ++i) {
        // The frame is rotated in place, so the input has to be restored before each step;
        // otherwise the rotation would act on its own output.
        l = kL;
        r = kR;
        rot.apply(l, r);
    }
    EXPECT_EQ(l, 0.70710677f * (kL + kR));
    EXPECT_EQ(r, l);
}

TEST(RoomWidthRotation, HalfWidthKeepsTheMidAndNarrowsTheSide) {
    RoomWidthRotation rot;
    rot.setWidth(0.5f);
    rot.prepare(48000.0);  // prepare jumps straight to the width's angle
    float l = kL, r = kR;
    rot.apply(l, r);
    // Width scales an angle up to pi/4, where sine and cosine are equal and the input comes back
    // unchanged. At half width the angle is about 0.393, giving about 0.478 on the left and 0.045
    // on the right.
    const double angle = 0.5 * 0.7853982;
    const double mid = 0.70710677 * (kL + kR);
    const double side = 0.70710677 * (kL - kR);
    EXPECT_NEAR(l, mid * std::cos(angle) + side * std::sin(angle), 1e-6);
    EXPECT_NEAR(r, mid * std::cos(angle) - side * std::sin(angle), 1e-6);
    EXPECT_LT(std::fabs(l - r), kL - kR);
}

TEST(RoomWidthRotation, ARampLastsTenMillisecondsAndLandsOnTheTarget) {
    struct RateCase {
        double rate;
        int32_t length;
    };
    // A rate of 0 gets the 48 kHz length, and at 50 Hz, where 10 ms is half a sample, the ramp
    // still takes one step.
    for (const RateCase c : {RateCase{48000.0, 480}, RateCase{44100.0, 441}, RateCase{96000.0, 960},
                             RateCase{0.0, 480}, RateCase{50.0, 1}}) {
        SCOPED_TRACE(c.rate);
        RoomWidthRotation rot;
        rot.prepare(c.rate);
        ASSERT_EQ(rot.rampLength(), c.length);
        rot.setWidth(0.0f);
        const float mono = 0.70710677f * (kL + kR);
        for (int32_t i = 1; i <= c.length; ++i) {
            float l = kL, r = kR;
            rot.apply(l, r);
            if (i < c.length) {
                EXPECT_GT(l - r, 0.0f) << "still wide at step " << i;
            } else {
                // Exact equality needs the last step to land on the target itself, since a sum of
                // rounded increments could stop just beside it.
                EXPECT_EQ(l, mono);
                EXPECT_EQ(r, mono);
            }
        }
        EXPECT_EQ(rot.stepsRemaining(), 0);
        EXPECT_EQ(rot.angle(), 0.0f);
        // The image narrows monotonically along the ramp back out.
        rot.setWidth(1.0f);
        float previous = 0.0f;
        for (int32_t i = 0; i < c.length; ++i) {
            float l = kL, r = kR;
            rot.apply(l, r);
            // On the way back to width 1 the difference grows from 0 to 0.8; the small allowance
            // covers float rounding between neighbouring steps.
            EXPECT_GE(l - r, previous - 1e-6f);
            previous = l - r;
        }
        EXPECT_NEAR(previous, kL - kR, 1e-6f);
    }
}

TEST(RoomWidthRotation, OutOfRangeWidthsClampAndNaNIsIgnored) {
    RoomWidthRotation rot;
    rot.prepare(48000.0);
    // NaN must leave both the width and the ramp untouched, as a stored NaN would reach the angle
    // and then every output sample.
    rot.setWidth(std::nanf(""));
    EXPECT_EQ(rot.width(), 1.0f);
    EXPECT_EQ(rot.stepsRemaining(), 0);
    rot.setWidth(3.0f);
    EXPECT_EQ(rot.width(), 1.0f);
    EXPECT_EQ(rot.stepsRemaining(), 0);  // unchanged: no ramp
    // Clamped to 0, this does differ from the current width, so a full 10 ms ramp of 480 steps
    // begins.
    rot.setWidth(-2.0f);
    EXPECT_EQ(rot.width(), 0.0f);
    EXPECT_EQ(rot.stepsRemaining(), 480);
}

}  // namespace

}  // namespace room_width_rotation_test
