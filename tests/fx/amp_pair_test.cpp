// The stereo chain's two amplifiers stepped together (Amp::processPair) render, bit for bit,
// what each renders alone, and leave the same states: models with the paired stage solve, with
// the global feedback and a cathode stage, and with a cathode follower; the two channels on the
// same path, on different paths (one loud, one quiet), one of them silent, non-finite input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "fx/amp/amp.h"

namespace amp_pair_test {

namespace {

std::unique_ptr<ov::Amp> makeAmp(int32_t model, uint8_t quality) {
    auto a = std::make_unique<ov::Amp>();
    a->prepare(48000.0);
    ov::AmpSettings s;
    s.off = false;
    s.model = model;
    s.modelChanges = 1;
    s.setInput(-12.0f);
    s.drive = 0.8f;
    a->setSettings(s);
    a->setQualityTier(quality);
    return a;
}

std::vector<float> plucks(float gain, double hz, size_t n) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i % 1500) / 48000.0;
        x[i] = static_cast<float>(gain * (2.0 * std::fmod(hz * t, 1.0) - 1.0) * std::exp(-60.0 * t));
    }
    return x;
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(AmpPair, TheTwoChannelsSteppedTogetherRenderWhatEachRendersAlone) {
    constexpr size_t kLength = 1600;
    const std::vector<float> loud = plucks(1.0f, 110.0, kLength);
    struct Right {
        const char* what;
        std::vector<float> x;
    };
    std::vector<Right> rights = {{"another pluck", plucks(0.6f, 165.0, kLength)},
                                 {"40 dB down (another path)", plucks(0.01f, 82.0, kLength)},
                                 {"silent", std::vector<float>(kLength, 0.0f)}};
    rights[0].x[700] = std::numeric_limits<float>::quiet_NaN();
    rights[0].x[701] = std::numeric_limits<float>::infinity();
    for (const int32_t model : {0, 3, 6}) {
        for (const uint8_t quality : {uint8_t{2}, uint8_t{4}}) {
            for (const Right& right : rights) {
                auto left = makeAmp(model, quality), rightAmp = makeAmp(model, quality);
                auto leftAlone = makeAmp(model, quality), rightAlone = makeAmp(model, quality);
                for (size_t i = 0; i < kLength; ++i) {
                    float l = loud[i];
                    float r = right.x[i];
                    ov::Amp::processPair(*left, *rightAmp, l, r);
                    const float wantL = leftAlone->process(loud[i]);
                    const float wantR = rightAlone->process(right.x[i]);
                    ASSERT_TRUE(sameBits(l, wantL) && sameBits(r, wantR))
                        << "model " << model << " quality " << int{quality} << ", right " << right.what << ", sample " << i;
                }
                // The states went the same way: the meters and the supply of each channel.
                const ov::AmpMeterReading gotL = left->takeMeterReading(), wantL = leftAlone->takeMeterReading();
                const ov::AmpMeterReading gotR = rightAmp->takeMeterReading(), wantR = rightAlone->takeMeterReading();
                EXPECT_EQ(gotL.clipping, wantL.clipping);
                EXPECT_EQ(gotR.clipping, wantR.clipping);
                EXPECT_EQ(gotR.railDroop, wantR.railDroop);
                EXPECT_EQ(left->lastPath(), leftAlone->lastPath());
            }
        }
    }
}

}  // namespace

}  // namespace amp_pair_test
