// The voice's feedback saturation curves: their values on each leg, their limits, joins
// without a step, and a loop that is never fed a NaN or an infinity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dsp/feedback_saturation.h"

namespace feedback_saturation_test {

namespace {

// Drives ov::feedbackSaturation, which bends one sample by a curve picked with an integer mode,
// and compares the results with closed forms. A table first pins values on the separate legs of
// the curves. Neighbouring floats around each join then look for a step, and NaN and infinities
// must come back as zero.
constexpr int32_t kMixer = 0, kTape = 1, kTube = 2, kDiode = 3, kFold = 4;

TEST(FeedbackSaturation, EachCurveOnEachLeg) {
    struct Row {
        int32_t mode;
        float x;
        float expected;
    };
    // The diode row at -1.0 lies inside the knee from 0.7 to 1.3: the distance to 1.3 is 0.3, so
    // the magnitude is 1 - 0.09 / 1.2 = 0.925.
    const Row rows[] = {
        {kMixer, 2.5f, 2.5f},
        {kMixer, -7.0f, -7.0f},
        {9, 2.5f, 2.5f},  // a mode outside the list reads as MIXER
        {kTape, 0.5f, std::tanh(0.5f)},
        {kTape, -3.0f, std::tanh(-3.0f)},
        {kTube, 1.0f, 1.4f * std::tanh(1.0f / 1.4f)},
        {kTube, -1.0f, 0.7f * std::tanh(-1.0f / 0.7f)},
        {kDiode, 0.5f, 0.5f},
        {kDiode, -1.0f, -(1.0f - (0.3f * 0.3f) / 1.2f)},
        {kDiode, 2.0f, 1.0f},
        {kDiode, -1.5f, -1.0f},
        {kFold, 1.0f, std::sin(1.0f)},
        {kFold, 4.0f, std::sin(4.0f)},
        {kFold, 5.0f, -1.0f},
        {kFold, -5.0f, 1.0f},
    };
    for (const Row& r : rows) EXPECT_NEAR(ov::feedbackSaturation(r.mode, r.x), r.expected, 1e-6f) << r.mode << " at " << r.x;
}

TEST(FeedbackSaturation, TheLegsJoinWithoutAStepAndTheTubeIsAsymmetric) {
    const float joins[][2] = {{kDiode, 0.7f}, {kDiode, 1.3f}, {kDiode, -0.7f}, {kDiode, -1.3f}, {kFold, 4.712389f}};
    for (const auto& j : joins) {
        const auto mode = static_cast<int32_t>(j[0]);
        const float below = ov::feedbackSaturation(mode, std::nextafter(j[1], 0.0f));
        // Doubling the join as the target moves away from zero for either sign: from -0.7 the step
        // heads towards -1.4.
        const float above = ov::feedbackSaturation(mode, std::nextafter(j[1], 2.0f * j[1]));
        EXPECT_NEAR(below, above, 1e-5f) << mode << " at " << j[1];
    }
    EXPECT_NEAR(ov::feedbackSaturation(kTube, 100.0f), 1.4f, 1e-6f);
    EXPECT_NEAR(ov::feedbackSaturation(kTube, -100.0f), -0.7f, 1e-6f);
}

TEST(FeedbackSaturation, ANonFiniteReturnFeedsTheLoopZero) {
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()};
    // MIXER passes finite input unchanged, yet it too must turn an infinity into zero.
    for (int32_t mode = 0; mode < ov::kFeedbackSatModes; ++mode)
        for (const float x : bad) EXPECT_EQ(ov::feedbackSaturation(mode, x), 0.0f) << mode;
}

}  // namespace

}  // namespace feedback_saturation_test
