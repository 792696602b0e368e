// The reverb slot in the chain: the engine it builds at prepare, and its wet meter, which now
// measures the engine's real tail.
#include <gtest/gtest.h>

#include <memory>

#include "fx/fx_chain.h"

namespace {

using ov::FxChain;

constexpr int32_t kWindow = 800;  // one meter period at 48 kHz

TEST(ReverbSlot, PrepareBuildsTheEngineAtTheChainRateFromTheSlotSettings) {
    auto chain = std::make_unique<FxChain>();
    EXPECT_EQ(chain->plate().engine(), nullptr);
    chain->prepare(96000.0);
    const ov::ReverbEngine* engine = chain->plate().engine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->sampleRate(), 96000.0);
    // The classic parameters' slot values over the record's constructed ones.
    const ov::ReverbSettings& built = chain->plate().builtSettings();
    EXPECT_EQ(built.decaySeconds, 2.2f);
    EXPECT_EQ(built.size, 1.0f);
    EXPECT_EQ(built.damping, 0.35f);
    EXPECT_EQ(built.diffusion, 0.75f);
    EXPECT_EQ(built.predelayMs, 24.0);
    EXPECT_EQ(built.model, 0);
    chain->plate().setMix(0.6f);
    EXPECT_EQ(engine->settings().mix, 0.6f);
    // A new prepare builds a new engine for the new rate.
    chain->prepare(44100.0);
    EXPECT_EQ(chain->plate().engine()->sampleRate(), 44100.0);
    EXPECT_EQ(chain->plate().engine()->settings().mix, 0.6f);
}

TEST(ReverbSlot, WetMeterFollowsTheTailOfAnImpulse) {
    auto chain = std::make_unique<FxChain>();
    chain->prepare(48000.0);
    chain->setSilentInput(false);
    chain->plate().setOff(false);
    chain->plate().setMix(0.5f);
    float l = 0.0f, r = 0.0f;
    float tail[12] = {};
    for (int32_t period = 0; period < 12 * 8; ++period) {
        for (int32_t i = 0; i < kWindow; ++i) chain->processStereo(period == 0 && i == 0 ? 0.5f : 0.0f, 0.0f, &l, &r);
        ov::FxTelemetrySnapshot s;
        chain->meters().readLatest(s);
        if (period % 8 == 0) tail[period / 8] = s.slots[ov::slotIndex(ov::FxSlotType::Reverb)].aux[0];
    }
    EXPECT_GT(tail[1], 1e-3f);
    for (int k = 2; k < 12; ++k) EXPECT_LT(tail[k], tail[1]) << k;
    EXPECT_LT(tail[11], tail[1] * 0.5f);
    EXPECT_GT(tail[11], 0.0f);
}

}  // namespace
