// The sound sources on the audio path allocate nothing once prepared: the wavetable core with
// every spectrum and sync, the four noise colours, the diode and ideal ring modulator, and a
// voice started, re-pitched and bent with wavetable oscillators running.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "modules/noise.h"
#include "modules/osc_slot.h"
#include "modules/ring_mod.h"
#include "support/allocation_counter.h"
#include "voice/voice.h"

namespace sources_allocation_test {

namespace {

TEST(SourcesAllocation, PreparedSourcesRunWithoutAllocating) {
    // The sources are built and prepared ahead of the counting scope, so whatever construction and
    // prepare allocate stays out of the count.
    auto osc = std::make_unique<ov::OscSlot>();
    osc->setModel(1);
    osc->prepare(96000.0);
    auto noise = std::make_unique<ov::Noise>();
    noise->setLevel(1.0f);
    noise->prepare(96000.0);
    auto ring = std::make_unique<ov::RingMod>();
    ring->setMix(1.0f);
    ring->prepare(96000.0);

    // Counting starts here. Setup code, stream output or checks added between this line and the
    // read of the count could add allocations of their own.
    const ovtest::AllocationScope scope;
    float out[2] = {};
    float level = 0.0f;  // the sum of magnitudes: 0 only if the sources wrote silence
    // One pass moves wave, sync, pitch and width together: wave 5 runs with sync mode 2 at 660 Hz
    // and width 0.35. Each sync mode therefore meets four of the twelve waves.
    for (int32_t wave = 0; wave < 12; ++wave) {
        osc->setWavetableWave(wave);
        osc->setSyncMode(wave % 3);
        osc->setFrequency(110.0 * (1 + wave));
        osc->setPulseWidth(0.1f + 0.05f * static_cast<float>(wave));
        for (int i = 0; i < 2048; ++i) {
            // The second channel flips sign every 150 samples, so each run of 2048 holds several
            // full cycles of it.
            const float in[2] = {0.3f * std::sin(0.01f * static_cast<float>(i)), (i % 300) < 150 ? 1.0f : -1.0f};
            osc->process(in, out);
            level += std::fabs(out[0]);
        }
    }
    for (int32_t type = 0; type < 4; ++type) {
        noise->setType(type);
        for (int i = 0; i < 2048; ++i) {
            noise->process(nullptr, out);
            level += std::fabs(out[0]);
        }
    }
    for (int32_t mode : {ov::RingMod::kDiode, ov::RingMod::kIdeal}) {
        ring->setMode(mode);
        for (int i = 0; i < 2048; ++i) {
            const float in[2] = {0.5f * std::sin(0.05f * static_cast<float>(i)), std::sin(0.013f * static_cast<float>(i))};
            ring->process(in, out);
            level += std::fabs(out[0]);
        }
    }
    // The count is copied out before the checks, because a failing check builds its message on the
    // heap.
    const std::size_t allocated = scope.count();
    EXPECT_EQ(allocated, 0u);
    // Since level is a running sum of magnitudes, one NaN or infinity in out[0] at any point keeps
    // it non-finite to the end.
    EXPECT_TRUE(std::isfinite(level));
    EXPECT_GT(level, 0.0f) << "the sources wrote silence, so the run proves little";
}

TEST(SourcesAllocation, NotesBendsAndTicksOfAWavetableVoiceDoNotAllocate) {
    auto voice = std::make_unique<ov::Voice>();
    voice->setVoiceSeed(3u);
    voice->prepare(96000.0);
    for (int k = 0; k < 4; ++k) {
        voice->oscillator(k).setModel(1);
        // The oscillators take waves 0, 3, 6 and 9, so four different waves run at once.
        voice->oscillator(k).setWavetableWave(3 * k);
    }

    const ovtest::AllocationScope scope;
    float peak = 0.0f;
    voice->noteOn(57, 0.8f, 0.0, 1);
    for (int i = 0; i < 4096; ++i) peak = std::max(peak, std::fabs(voice->tick()));
    voice->noteOnLegato(64, 0.6f, 0.0, 2);
    voice->setPitchBend(0.5f);
    for (int i = 0; i < 4096; ++i) peak = std::max(peak, std::fabs(voice->tick()));
    // This is a hard start on a voice that is still sounding, with a fractional pitch offset.
    voice->noteOn(45, 1.0f, 0.25, 3);
    voice->setPitchBend(-1.0f);
    for (int i = 0; i < 4096; ++i) peak = std::max(peak, std::fabs(voice->tick()));
    const std::size_t allocated = scope.count();
    EXPECT_EQ(allocated, 0u);
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_GT(peak, 0.0f) << "the voice did not sound, so the run proves little";
}

}  // namespace

}  // namespace sources_allocation_test
