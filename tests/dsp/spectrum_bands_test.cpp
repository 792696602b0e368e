// The analysis ring and the 32-band spectrum computed from it: oldest-first order across the
// wrap, a full-scale sine reading 0 dB in its own band and nowhere else, bands above the last
// bin, silence and non-finite samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <numbers>

#include "dsp/spectrum_bands.h"

namespace spectrum_bands_test {

namespace {

using ov::AnalysisRing;

TEST(AnalysisRing, CopiesTheLast2048SamplesOldestFirst) {
    auto ring = std::make_unique<AnalysisRing>();
    for (int i = 1; i <= 3000; ++i) ring->push(static_cast<float>(i));
    EXPECT_EQ(ring->writePosition(), 3000 & 2047);
    auto out = std::make_unique<float[]>(2048);
    ring->copyOldestFirst(out.get());
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(out[i], static_cast<float>(953 + i)) << i;
    ring->clear();
    EXPECT_EQ(ring->writePosition(), 0);
    ring->copyOldestFirst(out.get());
    for (int i = 0; i < 2048; ++i) ASSERT_EQ(out[i], 0.0f);
}

TEST(SpectrumBands, FullScaleSineReadsZeroDbInItsBandOnly) {
    struct Row {
        float rate;
        int bin;   // the sine sits exactly on this FFT bin
        int band;  // the band whose edges 20 x 1000^(i / 32) .. ^((i + 1) / 32) Hz hold it
    };
    // 1007.8 Hz in 974..1208 Hz; 4005.3 Hz in 3557..4414 Hz; 1076.7 Hz in 974..1208 Hz; and a
    // rate of 0 reads as 48000.
    for (const Row r : {Row{48000.0f, 43, 18}, Row{44100.0f, 186, 24}, Row{22050.0f, 100, 18}, Row{0.0f, 43, 18}}) {
        SCOPED_TRACE(r.rate);
        auto ring = std::make_unique<AnalysisRing>();
        for (int i = 0; i < 2048; ++i)
            ring->push(static_cast<float>(std::sin(2.0 * std::numbers::pi * r.bin * i / 2048.0)));
        float bands[32];
        ov::computeSpectrumBands(*ring, r.rate, bands);
        EXPECT_NEAR(bands[r.band], 0.0f, 0.05f);
        for (int b = 0; b < 32; ++b) {
            if (std::abs(b - r.band) >= 4) {
                EXPECT_LT(bands[b], -60.0f) << "band " << b;
            }
        }
    }
}

TEST(SpectrumBands, BandsAboveTheLastBinAndSilenceReadTheFloor) {
    auto ring = std::make_unique<AnalysisRing>();
    float bands[32];
    ov::computeSpectrumBands(*ring, 48000.0f, bands);
    for (float b : bands) EXPECT_EQ(b, -100.0f);

    // White noise at 22050 Hz: bands 30 and 31 start above 11025 Hz, beyond the last bin.
    uint32_t seed = 12345u;
    for (int i = 0; i < 2048; ++i) {
        seed = seed * 1664525u + 1013904223u;
        ring->push(static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    ov::computeSpectrumBands(*ring, 22050.0f, bands);
    for (int b = 0; b < 30; ++b) EXPECT_GT(bands[b], -60.0f) << b;
    EXPECT_EQ(bands[30], -100.0f);
    EXPECT_EQ(bands[31], -100.0f);

    // A non-finite sample counts as silence; every band stays a number of at least -100.
    ring->push(std::numeric_limits<float>::infinity());
    ring->push(std::numeric_limits<float>::quiet_NaN());
    ov::computeSpectrumBands(*ring, 22050.0f, bands);
    for (float b : bands) {
        EXPECT_TRUE(std::isfinite(b));
        EXPECT_GE(b, -100.0f);
    }
}

}  // namespace

}  // namespace spectrum_bands_test
