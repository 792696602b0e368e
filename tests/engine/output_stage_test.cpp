// Output stage: gain over the bus headroom, the soft-clip curve and the peak
// meters, measured on small blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/output_stage.h"

namespace output_stage_test {

namespace {

using namespace ov::output_stage;

TEST(OutputStage, SoftClipCurve) {
    struct Row {
        float in, out, tolerance;
    };
    const Row rows[] = {{0.5f, 0.5f, 0.0f},       {0.75f, 0.75f, 0.0f},      {1.0f, 0.94040f, 2e-5f},
                        {-1.0f, -0.94040f, 2e-5f}, {2.0f, 0.99998f, 2e-5f},   {3.0f, 1.0f, 0.0f},
                        {std::numeric_limits<float>::infinity(), 1.0f, 0.0f},
                        {-std::numeric_limits<float>::infinity(), -1.0f, 0.0f}};
    for (const Row& r : rows) EXPECT_NEAR(softClip(r.in), r.out, r.tolerance) << r.in;
    EXPECT_TRUE(std::isnan(softClip(std::numeric_limits<float>::quiet_NaN())));
    // Continuous with slope 1 at the knee.
    const float h = 1e-3f;
    EXPECT_NEAR((softClip(0.75f + h) - softClip(0.75f)) / h, 1.0f, 1e-2f);
}

TEST(OutputStage, GainClipAndPeaks) {
    // Default volume 1: the headroom alone.
    std::vector<float> block = {1.0f};
    EXPECT_FLOAT_EQ(applyGainAndClip(block.data(), 1, 1.0f * kBusHeadroom, true), 0.199526f);
    EXPECT_FLOAT_EQ(block[0], 0.199526f);

    // Maximum volume is unity total gain: 0.75 passes, 1.0 bends.
    const float unity = kMasterMax * kBusHeadroom;
    block = {0.75f, 1.0f, -1.0f};
    const float pre = applyGainAndClip(block.data(), 3, unity, true);
    EXPECT_NEAR(pre, 1.0f, 1e-6f);
    EXPECT_NEAR(block[0], 0.75f, 1e-6f);
    EXPECT_NEAR(block[1], 0.94040f, 2e-5f);
    EXPECT_NEAR(block[2], -0.94040f, 2e-5f);

    // Clip off: 4.0 passes and both peaks read it.
    block = {4.0f};
    EXPECT_NEAR(applyGainAndClip(block.data(), 1, unity, false), 4.0f, 1e-5f);
    EXPECT_NEAR(blockPeak(block.data(), 1), 4.0f, 1e-5f);

    // A NaN neither raises a peak nor is bent.
    block = {std::numeric_limits<float>::quiet_NaN(), 0.1f};
    EXPECT_FLOAT_EQ(applyGainAndClip(block.data(), 2, 1.0f, true), 0.1f);
    EXPECT_TRUE(std::isnan(block[0]));
}

// The block peak is the largest magnitude wherever it sits, an infinity counting and a NaN never,
// for every block length (the vector lanes and the tail).
TEST(OutputStage, BlockPeakIsTheLargestMagnitudeAnywhere) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (int32_t n = 1; n <= 11; ++n)
        for (int32_t at = 0; at < n; ++at) {
            std::vector<float> block(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) block[static_cast<size_t>(i)] = 0.01f * static_cast<float>((i * 7) % 5) - 0.02f;
            block[static_cast<size_t>(at)] = -0.9f;
            EXPECT_EQ(blockPeak(block.data(), n), 0.9f) << n << " " << at;
            for (int32_t later : {at + 1, at + 4})  // a NaN beside the peak and one in its lane
                if (later < n) block[static_cast<size_t>(later)] = nan;
            EXPECT_EQ(blockPeak(block.data(), n), 0.9f) << n << " " << at;
            block[static_cast<size_t>(at)] = -inf;
            EXPECT_EQ(blockPeak(block.data(), n), inf) << n << " " << at;
        }
}

TEST(OutputStage, PeaksAccumulateUntilRead) {
    ov::OutputPeaks peaks;
    raisePeaks(peaks, 0.3f, 0.3f, 0.3f, 0.3f);
    raisePeaks(peaks, 0.2f, 0.1f, 0.2f, 0.4f);
    EXPECT_FLOAT_EQ(peaks.take(0), 0.3f);
    EXPECT_FLOAT_EQ(peaks.take(1), 0.3f);
    EXPECT_FLOAT_EQ(peaks.take(3), 0.4f);
    EXPECT_EQ(peaks.take(3), 0.0f);
}

}  // namespace

}  // namespace output_stage_test
