// The effects chain allocates nothing after prepare: every entry, the fade, idle, meter periods,
// the cabinets switching kernels and the parameter setters run with the global allocator watched.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "fx/fx_chain.h"
#include "fx/reverb/reverb_shimmer.h"
#include "support/allocation_counter.h"

namespace no_allocation_test {

namespace {

TEST(FxChainAllocation, NothingAllocatesAfterPrepare) {
    auto chain = std::make_unique<ov::FxChain>();
    chain->prepare(48000.0);
    const ovtest::AllocationScope allocations;
    float l = 0.0f, r = 0.0f;
    bool asleep[2] = {};
    ov::StompSettings stomp;
    stomp.off = false;
    stomp.mix = 0.6f;
    stomp.drive = 40.0f;
    ov::CabSettings cab;  // on, with a microphone that fills every role
    cab.off = false;
    cab.mic = 3;
    cab.micPos = 3.5f;
    cab.micDist = 0.8f;
    ov::AmpSettings amp;
    amp.off = false;
    amp.setInput(-6.0f);
    amp.drive = 0.9f;
    amp.presence = 0.7f;
    for (int pass = 0; pass < 2; ++pass) {
        chain->setCharacterAir(pass == 0 ? 1.0f : 0.3f);
        chain->setCharacterWarmth(pass == 0 ? 1.0f : 0.4f);
        chain->setCharacterWidth(1.0f);
        chain->setRoomWidth(pass == 0 ? 0.0f : 1.0f);
        chain->setOutputGain(0.8f);
        chain->setBusB(3, pass == 1);
        const float positions[11] = {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, static_cast<float>(pass * 3)};
        chain->setSlotPositions(positions);
        chain->tape().setOff(pass == 1);
        chain->plate().setOff(pass == 1);
        chain->setSilentInput(false);
        for (int i = 0; i < 2000; ++i) {
            if (i % 500 == 0) {  // every circuit of the pedal, both instances
                stomp.circuit = stomp.circuitModel = (pass * 4 + i / 500) % 6;
                ++stomp.circuitChanges;
                chain->stomp(0).setSettings(stomp);
                chain->stomp(1).setSettings(stomp);
                // Another cabinet every 500 samples: some wait behind a running crossfade.
                cab.ir = (pass * 4 + i / 500) % 10;
                ++cab.irRequests;
                cab.micPos = static_cast<float>(i / 500);
                cab.size = 0.6f + 0.5f * static_cast<float>(i / 500);  // the size stage glides
                cab.sizeReso = static_cast<float>((i / 500) % 2);     // the reflections start and stop
                cab.air = 0.8f * static_cast<float>((i / 500) % 3);   // the room starts, then fades out
                ++cab.airChanges;
                cab.roomSize = 0.5f + 0.8f * static_cast<float>(i / 500);
                cab.roomShape = 0.3f * static_cast<float>(i / 500);  // the morph crosses segments
                chain->cab(0).setSettings(cab);
                chain->cab(1).setSettings(cab);
                // And the next amplifier model with new tone settings, both instances.
                amp.model = (pass * 4 + i / 500) % 10;
                ++amp.modelChanges;
                amp.bass = amp.treble = 0.2f * static_cast<float>(i / 500);
                chain->amp(0).setSettings(amp);
                chain->amp(1).setSettings(amp);
                chain->amp(0).setQualityTier(static_cast<uint8_t>(i / 500));
            }
            const float x = 0.5f * std::sin(0.03f * i);
            chain->processMono(x);
            chain->processMonoDualBus(x, -x);
            chain->processMonoToStereo(x, &l, &r);
            chain->processStereo(x, -x, &l, &r);
            chain->processStereoDualBus(x, x, false, -x, x, true, &l, &r);
            if (i == 700) chain->setMasterOn(false);
            if (i == 1500) chain->setMasterOn(true);
        }
        // Silence with the character stage, the pedal, the amplifier and the cabinet (whose
        // microphone's low resonances ring longer than the 1000 extra samples) out of the path, so
        // the output reaches exact zero.
        stomp.off = pass == 1;
        amp.off = pass == 1;
        chain->amp(0).setSettings(amp);
        chain->amp(1).setSettings(amp);
        chain->stomp(0).setSettings(stomp);
        chain->stomp(1).setSettings(stomp);
        cab.off = pass == 1;
        chain->cab(0).setSettings(cab);
        chain->cab(1).setSettings(cab);
        chain->setCharacterAir(0.0f);
        chain->setCharacterWarmth(0.0f);
        chain->setCharacterWidth(0.0f);
        chain->setSilentInput(true);
        for (int32_t i = 0; i < chain->idleHold() + 1000; ++i) chain->processMonoToStereo(0.0f, &l, &r);
        asleep[pass] = chain->idle();
    }
    const std::size_t allocated = allocations.count();  // (a failing check allocates its message)
    EXPECT_EQ(allocated, 0u);
    EXPECT_FALSE(asleep[0]);  // the running tape and reverb keep the first pass awake
    EXPECT_TRUE(asleep[1]);
}

// The reverb on, and patches changing it: in the fresh window after a prepare (where the slot
// rebuilds its engine) and during playback (where the engine crossfades), every algorithm, size
// and shape, with the shimmer and the detector's paths running.
TEST(FxChainAllocation, TheReverbAllocatesNothingAcrossPatchChanges) {
    auto chain = std::make_unique<ov::FxChain>();
    chain->prepare(48000.0);
    ov::PlateSettings patch;
    patch.bypassed = false;
    patch.decay = 3.0f;
    patch.size = 1.0f;
    patch.mix = 0.5f;
    patch.width = 1.0f;
    patch.tempo = 120.0;
    const ovtest::AllocationScope allocations;
    float l = 0.0f, r = 0.0f;
    for (int32_t k = 0; k < 24; ++k) {
        patch.velmMode = (k * 7) % 10;
        patch.size = 0.75f + 0.03f * static_cast<float>(k);
        patch.velm[36] = 0.04 * k;         // shape
        patch.velm[14] = (k % 3) * 0.4;    // shimmer
        patch.velm[16] = (k % 2) * 5.0;    // second voice
        patch.velm[28] = (k % 4) * 6.0;    // duck
        patch.velm[26] = (k % 5) * 0.2;    // clarity
        ++patch.commits;
        chain->plate().setSettings(patch);
        for (int i = 0; i < 600; ++i) chain->processStereo(0.4f * std::sin(0.02f * i), 0.1f, &l, &r);
    }
    const std::size_t allocated = allocations.count();
    EXPECT_EQ(allocated, 0u);
    EXPECT_EQ(chain->plate().rebuilds(), 1u);  // only the first patch came in the fresh window
}

// The shimmer's snapping scales are read on the audio thread when the reverb derives its
// intervals; the first use of each in the process must not build anything. The check runs in a
// fresh process (the death-test machinery re-runs this test alone), since any earlier use in
// this program would have built a table built lazily.
TEST(FxChainAllocationDeathTest, TheShimmerScalesAllocateNothingOnTheirFirstUse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto playEveryScale = [] {
        auto chain = std::make_unique<ov::FxChain>();
        chain->prepare(48000.0);
        ov::PlateSettings patch;
        patch.bypassed = false;
        patch.decay = 2.0f;
        patch.mix = 0.5f;
        patch.tempo = 120.0;
        patch.velm[14] = 0.6;  // shimmer
        patch.velm[15] = 5.0;  // voice 1: a fourth, snapped to each scale's nearest degree
        patch.velm[16] = -3.0;  // voice 2
        const ovtest::ThreadAllocationScope allocations;
        float l = 0.0f, r = 0.0f;
        for (int32_t scale = 0; scale < ov::kShimmerScaleCount; ++scale) {
            patch.velm[22] = scale;
            ++patch.commits;
            chain->plate().setSettings(patch);
            for (int i = 0; i < 2000; ++i) chain->processStereo(0.4f * std::sin(0.02f * i), 0.1f, &l, &r);
        }
        std::_Exit(allocations.count() == 0 && std::isfinite(l) ? 0 : 1);
    };
    EXPECT_EXIT(playEveryScale(), ::testing::ExitedWithCode(0), "");
}

// The modulation slot through every mode (the ensemble in its own), stage count and LFO shape,
// with the records changing under it, mono and stereo.
TEST(FxChainAllocation, TheModulationSlotAllocatesNothingAcrossItsSettings) {
    auto chain = std::make_unique<ov::FxChain>();
    chain->prepare(48000.0);
    ov::ModulationSettings m;
    m.bypassed = false;
    m.rate = 2.0f;
    m.depth = 0.8f;
    m.feedback = 0.7f;
    m.mix = 0.6f;
    m.spread = 0.7f;
    ov::EnsembleSettings e;
    e.rate = 1.0f;
    e.depth = 0.5f;
    e.mix = 0.5f;
    e.spread = 1.0f;
    const ovtest::AllocationScope allocations;
    float l = 0.0f, r = 0.0f;
    for (int32_t k = 0; k < 16; ++k) {
        m.mode = k % 4;
        ++m.modeChanges;
        m.stages = k % 4;
        ++m.stageChanges;
        m.lfoShape = (k * 5) % 9;
        ++m.shapeChanges;
        chain->modulation().setSettings(m);
        e.bypassed = m.mode != ov::Modulation::kEnsembleMode;
        e.lfoShape = m.lfoShape;
        chain->ensemble().setSettings(e);
        for (int i = 0; i < 300; ++i) {
            const float x = 0.4f * std::sin(0.02f * i);
            chain->processMono(x);
            chain->processStereo(x, -x, &l, &r);
        }
    }
    const std::size_t allocated = allocations.count();
    EXPECT_EQ(allocated, 0u);
}

}  // namespace

// The wah through all seventeen models (the synthesizer models switching their banks) and the
// fat stage through its four modes and both oversampling states, mono and stereo.
TEST(FxChainAllocation, TheWahAndTheFatStageAllocateNothingAcrossModels) {
    auto chain = std::make_unique<ov::FxChain>();
    chain->prepare(48000.0);
    const ovtest::AllocationScope allocations;
    ov::WahSettings wah;
    wah.bypassed = false;
    wah.mode = 1;
    wah.sens = 0.8f;
    wah.reso = 2.0f;
    ov::FatSettings fat;
    fat.bypassed = false;
    fat.drive = 0.7f;
    fat.color = 0.3f;
    fat.density = 0.4f;
    fat.transient = 0.5f;
    fat.body = 0.3f;
    fat.autoGain = true;
    float l = 0.0f, r = 0.0f;
    chain->setSilentInput(false);
    for (int32_t k = 0; k < 17; ++k) {
        wah.model = k;
        wah.response = k % 3;
        ++wah.modelChanges;
        chain->wah().setSettings(wah);
        fat.mode = k % 4;
        ++fat.modeChanges;
        fat.setMix(k % 2 == 0 ? 1.0f : 0.6f);
        chain->fat().setSettings(fat);
        chain->fat().setOversample(k % 8 < 4);
        chain->fat().resetOversampling();
        for (int i = 0; i < 200; ++i) {
            const float x = 0.6f * std::sin(0.03f * i);
            chain->processMono(x);
            chain->processStereo(x, -x, &l, &r);
        }
    }
    const std::size_t allocated = allocations.count();
    EXPECT_EQ(allocated, 0u);
}

}  // namespace no_allocation_test
