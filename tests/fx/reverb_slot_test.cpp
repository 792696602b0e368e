// The reverb slot: the engine it builds at prepare and rebuilds in the fresh window, its mix fade
// and switch, the settings it commits, and its wet meter, which measures the engine's real tail.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/fx_chain.h"
#include "fx/reverb/plate.h"
#include "fx/reverb/plate_settings_map.h"
#include "support/allocation_counter.h"

namespace reverb_slot_test {

namespace {

using ov::FxChain;
using ov::Plate;
using ov::PlateSettings;

constexpr int32_t kWindow = 800;  // one meter period at 48 kHz
constexpr double kRate = 48000.0;

float tone(int32_t i) { return 0.4f * std::sin(0.023f * static_cast<float>(i)) * (i % 6000 < 2500 ? 1.0f : 0.2f); }

// Runs out.size() frames of tone(from + i) through the slot in place, keeping the left outputs.
void runInto(Plate& plate, int32_t from, std::vector<float>& out) {
    for (size_t i = 0; i < out.size(); ++i) {
        float l = tone(from + static_cast<int32_t>(i)), r = -tone(from + static_cast<int32_t>(i));
        plate.processStereo(l, r);
        out[i] = l;
    }
}

std::vector<float> run(Plate& plate, int32_t from, int32_t n) {
    std::vector<float> out(static_cast<size_t>(n));
    runInto(plate, from, out);
    return out;
}

// A pull's record with every parameter at its registry default, the slot on.
PlateSettings defaults() {
    PlateSettings p;
    p.bypassed = false;
    p.decay = 2.2f;
    p.size = 1.0f;
    p.damping = 0.35f;
    p.diffusion = 0.75f;
    p.mix = 0.35f;
    p.width = 1.0f;
    p.velmMode = 0;
    p.tempo = 120.0;
    const double velm[PlateSettings::kVelmCount] = {24, 0, 0.25, 0, 0.75, 0, 1, 1, 800, 20, 20000, 0.35, 0.5,
                                                    0.5, 0, 12, 0, 7000, 0, 0, 0.5, 0.5, 0, 0, 0, 0,
                                                    0, 0, 0, -24, 8, 400, 0, 5000, 0, 0, 0};
    std::copy(std::begin(velm), std::end(velm), p.velm);
    p.commits = 1;
    return p;
}

std::unique_ptr<Plate> preparedPlate(const PlateSettings& p) {
    auto plate = std::make_unique<Plate>();
    plate->setSettings(p);
    plate->prepare(kRate);
    return plate;
}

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
    EXPECT_EQ(built.mix, 0.35f);
    EXPECT_EQ(built.predelayMs, 24.0);
    EXPECT_EQ(built.model, 0);
    chain->plate().setMix(0.6f);
    EXPECT_EQ(engine->settings().mix, 0.6f);
    // A new prepare builds a new engine for the new rate.
    chain->prepare(44100.0);
    EXPECT_EQ(chain->plate().engine()->sampleRate(), 44100.0);
    EXPECT_EQ(chain->plate().engine()->settings().mix, 0.6f);
}

// Every reverb parameter reaches its engine field, and a record whose commit count did not move
// commits nothing, whatever it holds.
TEST(ReverbSlot, TheRecordIsCommittedOnlyWhenItsCommitCountMoved) {
    auto plate = preparedPlate(defaults());
    for (int k = 0; k < PlateSettings::kVelmCount; ++k) {
        SCOPED_TRACE(k);
        PlateSettings p = defaults();
        p.commits = 2 + static_cast<uint32_t>(k);
        p.velm[k] += 0.125;
        const uint32_t before = plate->engineCommits();
        plate->setSettings(p);
        EXPECT_EQ(plate->engineCommits(), before + 1);
        EXPECT_EQ(plate->pendingSettings().*ov::kPlateVelmFields[k], p.velm[k]);
        const double live = plate->engine()->settings().*ov::kPlateVelmFields[k];
        p.velm[k] += 0.125;  // changed, but not committed by the pull
        plate->setSettings(p);
        EXPECT_EQ(plate->engineCommits(), before + 1);
        EXPECT_EQ(plate->engine()->settings().*ov::kPlateVelmFields[k], live);
    }
    // The algorithm, the tempo and the classic values ride along, clamped to their registry
    // ranges; a NaN keeps the last value.
    PlateSettings p = defaults();
    p.commits = 100;
    p.velmMode = 6;
    p.tempo = 300.0;
    p.decay = 0.15f;
    p.size = 3.0f;
    p.damping = std::nanf("");
    plate->setSettings(p);
    const ov::ReverbSettings& pending = plate->pendingSettings();
    EXPECT_EQ(pending.model, 6);
    EXPECT_EQ(pending.tempoBpm, 300.0);
    EXPECT_EQ(pending.decaySeconds, 0.15f);
    EXPECT_EQ(pending.size, 1.5f);
    EXPECT_EQ(pending.damping, 0.35f);
    // The engine reads them in its own ranges: at least 0.2 s, at most 240 bpm.
    EXPECT_EQ(plate->engine()->settings().decaySeconds, 0.2);
    EXPECT_EQ(plate->engine()->settings().tempoBpm, 240.0);
}

TEST(ReverbSlot, MixZeroIsTheDryInputOnceTheFadeHasRunWhileTheEngineKeepsRunning) {
    // Prepared at mix 0: dry from the very first sample.
    PlateSettings p = defaults();
    p.mix = 0.0f;
    auto plate = preparedPlate(p);
    for (int32_t i = 0; i < 4800; ++i) {
        float l = tone(i), r = -tone(i);
        plate->processStereo(l, r);
        ASSERT_EQ(l, tone(i)) << i;
        ASSERT_EQ(r, -tone(i)) << i;
    }
    // Turned up and back down while running: the fade glides for 10 ms (480 samples), after
    // which the output is the dry input exactly; the engine went on all the while.
    p.mix = 0.5f;
    plate->setSettings(p);
    run(*plate, 4800, 4800);
    p.mix = 0.0f;
    plate->setSettings(p);
    const int32_t earlyBefore = plate->engine()->earlyIndex();
    const std::vector<float> out = run(*plate, 9600, 4800);
    EXPECT_NE(out[100], tone(9600 + 100));
    for (int32_t i = 480; i < 4800; ++i) ASSERT_EQ(out[static_cast<size_t>(i)], tone(9600 + i)) << i;
    EXPECT_NE(plate->engine()->earlyIndex(), earlyBefore);
}

TEST(ReverbSlot, SwitchedOffItPassesTheInputAndSwitchedOnItResumesTheSameTail) {
    auto plate = preparedPlate(defaults());
    auto twin = preparedPlate(defaults());
    run(*plate, 0, 9600);
    run(*twin, 0, 9600);
    PlateSettings off = defaults();
    off.bypassed = true;
    plate->setSettings(off);
    const std::vector<float> passed = run(*plate, 9600, 48000);
    for (int32_t i = 0; i < 48000; ++i) ASSERT_EQ(passed[static_cast<size_t>(i)], tone(9600 + i)) << i;
    // Back on: the tail continues where it stood, as the twin's did without the pause (the
    // slot's fade jumps back to the engine while it is off, so nothing fades in).
    plate->setSettings(defaults());
    EXPECT_EQ(run(*plate, 9600, 9600), run(*twin, 9600, 9600));
}

// A patch applied right after a prepare gets an engine built for it (no crossfade, exactly a new
// engine's sound, nothing allocated); during playback the same change crossfades in the engine.
TEST(ReverbSlot, APatchRightAfterAPrepareRebuildsTheEngineAndLaterOnesCrossfade) {
    PlateSettings patch = defaults();
    patch.commits = 2;
    patch.velmMode = 9;
    patch.size = 1.4f;
    patch.velm[36] = 0.5;  // shape
    patch.velm[0] = 80.0;  // pre-delay
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing);
        auto plate = preparedPlate(defaults());
        if (playing) run(*plate, 0, 4800);
        const ov::ReverbEngine* engine = plate->engine();
        std::vector<float> out(9600);
        const ovtest::AllocationScope allocations;
        plate->setSettings(patch);
        runInto(*plate, 0, out);
        const size_t allocated = allocations.count();
        EXPECT_EQ(allocated, 0u);
        EXPECT_EQ(plate->engine(), engine);
        EXPECT_EQ(plate->engine()->current(), 9);
        EXPECT_EQ(plate->rebuilds(), playing ? 0u : 1u);
        EXPECT_EQ(plate->builtSettings().model, playing ? 0 : 9);
        if (!playing) {
            // The sound of an engine constructed from the patch.
            ov::ReverbEngine fresh(kRate, plate->pendingSettings());
            std::vector<float> want(9600);
            for (int32_t i = 0; i < 9600; ++i) {
                float r = 0.0f;
                fresh.processFrame(tone(i), -tone(i), want[static_cast<size_t>(i)], r);
            }
            EXPECT_EQ(out, want);
        }
    }
    // A change that moves nothing structural (decay) in the fresh window keeps the engine.
    auto plate = preparedPlate(defaults());
    PlateSettings longer = defaults();
    longer.commits = 2;
    longer.decay = 5.0f;
    plate->setSettings(longer);
    EXPECT_EQ(plate->rebuilds(), 0u);
    EXPECT_EQ(plate->engine()->settings().decaySeconds, 5.0f);
}

TEST(ReverbSlot, WetMeterFollowsTheTailOfAnImpulse) {
    auto chain = std::make_unique<FxChain>();
    chain->prepare(48000.0);
    chain->setSilentInput(false);
    chain->plate().setOff(false);
    chain->plate().setMix(0.5f);
    float l = 0.0f, r = 0.0f;
    float tail[3][12] = {};  // "tail level", "tank energy", "damped band" every 8th period
    for (int32_t period = 0; period < 12 * 8; ++period) {
        for (int32_t i = 0; i < kWindow; ++i) chain->processStereo(period == 0 && i == 0 ? 0.5f : 0.0f, 0.0f, &l, &r);
        ov::FxTelemetrySnapshot s;
        chain->meters().readLatest(s);
        if (period % 8 == 0)
            for (int k = 0; k < 3; ++k) tail[k][period / 8] = s.slots[ov::slotIndex(ov::FxSlotType::Reverb)].aux[k];
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_GT(tail[k][1], 1e-4f);
        for (int p = 2; p < 12; ++p) EXPECT_LT(tail[k][p], tail[k][1]) << p;
        EXPECT_LT(tail[k][11], tail[k][1] * 0.5f);
        EXPECT_GT(tail[k][11], 0.0f);
    }
    EXPECT_LT(tail[1][1], tail[0][1]);  // the RMS under the peak
}

}  // namespace

}  // namespace reverb_slot_test
