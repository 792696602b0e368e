// The effect meter frame read through ov_fx_meters from a running engine: the resting frame of a
// fresh engine at several rates, the mono path, the chain switched off, idle periods, the EQ's
// live spectrum, and a reader thread hammering the frame while the audio thread renders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "support/allocation_counter.h"
#include "support/engine_rig.h"
#include "support/wait_limits.h"

namespace fx_meter_frame_test {

namespace {

using ovtest::Rig;

constexpr int32_t kFrame = 1198;
constexpr int32_t kScopeAt = 238;
constexpr int32_t kSpectrumAt = 1006;
constexpr int32_t kCabinetAt = 1038;
constexpr int32_t kFeedbackScopeAt = 1070;
constexpr float kSilentColumn = 32896.0f;
// The level fields of a slot record: input peak, RMS, hold (L, R), output likewise.
constexpr int32_t kLevelOffsets[12] = {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15};

std::vector<float> readFrame(Rig& rig) {
    std::vector<float> f(kFrame, 7.0f);
    EXPECT_EQ(ov_fx_meters(rig.api(), f.data(), kFrame), kFrame);
    return f;
}

const float* slotRecord(const std::vector<float>& f, int32_t type) { return f.data() + 18 + 20 * type; }

// The external input routed into the effects is the chain's only signal.
Rig& inputIntoEffects(Rig& rig) { return rig.set("ext_route", 2.0f); }

void renderMono(Rig& rig, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t at = 0; at < in.size(); at += 800) {
        const auto n = static_cast<int32_t>(std::min<size_t>(800, in.size() - at));
        ov_render_io(rig.api(), in.data() + at, out.data() + at, n);
    }
}

std::vector<float> sine(size_t n, double cyclesPerSample, float amplitude) {
    std::vector<float> x(n);
    for (size_t i = 0; i < n; ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * cyclesPerSample * static_cast<double>(i)));
    return x;
}

TEST(FxMeterFrameApi, FreshEngineReadsTheRestingFrame) {
    struct Row {
        double rate;
        float window;
    };
    const int32_t shipped[11] = {1, 2, 3, 4, 5, 0, 6, 8, 9, 10, 7};  // position of each slot type
    for (const Row r : {Row{48000.0, 800.0f}, Row{44100.0, 735.0f}, Row{8000.0, 133.0f}}) {
        SCOPED_TRACE(r.rate);
        Rig rig(r.rate);
        const std::vector<float> f = readFrame(rig);
        const float header[18] = {18, 20, 11, static_cast<float>(r.rate), r.window, 0, 1, 1, -120,
                                  -120, 12, 64, 0.5f, 32, 32, -120, -120, 2};
        for (int i = 0; i < 18; ++i) EXPECT_EQ(f[i], header[i]) << "header " << i;
        for (int t = 0; t < 11; ++t) {
            const float* s = slotRecord(f, t);
            EXPECT_EQ(s[0], shipped[t]) << t;
            EXPECT_EQ(s[1], 0.0f) << t;  // nothing bypassed
            EXPECT_EQ(s[2], 0.0f) << t;
            for (int32_t k : kLevelOffsets) EXPECT_EQ(s[k], -120.0f) << t << "/" << k;
            EXPECT_EQ(s[9], 0.0f);
            EXPECT_EQ(s[16], 0.0f);
        }
        for (int i = kScopeAt; i < kSpectrumAt; ++i) ASSERT_EQ(f[i], kSilentColumn) << i;
        for (int i = kSpectrumAt; i < kCabinetAt; ++i) ASSERT_EQ(f[i], -100.0f) << i;
        // The left cabinet's curve: the default 4X12 and a flat microphone.
        std::vector<float> cabinet(32);
        rig.engine().synth().fx().cab(0).responseDb(cabinet.data(), 32);
        for (int i = kCabinetAt; i < kFeedbackScopeAt; ++i) ASSERT_EQ(f[i], cabinet[static_cast<size_t>(i - kCabinetAt)]) << i;
        EXPECT_LT(cabinet[0], -20.0f);
        for (int i = kFeedbackScopeAt; i < kFrame; ++i) ASSERT_EQ(f[i], kSilentColumn) << i;
    }
}

TEST(FxMeterFrameApi, MonoPathReadsEqualChannelsAndSwitchedOffChainReadsBypassed) {
    Rig rig;
    inputIntoEffects(rig).set("eq_on", 1.0f);
    renderMono(rig, sine(1600, 0.01, 0.5f));
    std::vector<float> f = readFrame(rig);
    EXPECT_EQ(f[5], 2.0f);
    EXPECT_EQ(f[6], 0.0f);
    EXPECT_NEAR(f[8], -6.02f, 0.05f);  // the chain head's input peak
    for (int t = 0; t < 11; ++t) {
        const float* s = slotRecord(f, t);
        EXPECT_EQ(s[1], t == 4 ? 0.0f : 1.0f) << t;  // only the EQ is on
        EXPECT_EQ(s[2], 0.0f) << t;
        EXPECT_NEAR(s[3], -6.02f, 0.05f) << t;
        EXPECT_NEAR(s[5], -9.03f, 0.05f) << t;  // RMS of a sine
        for (int k : {3, 5, 7, 10, 12, 14}) EXPECT_EQ(s[k], s[k + 1]) << t << "/" << k;  // left = right
    }

    // Switched off (after the 10 ms fade): every slot reads bypassed, the levels still move.
    rig.set("fx_on", 0.0f);
    renderMono(rig, sine(2400, 0.01, 0.25f));
    f = readFrame(rig);
    for (int t = 0; t < 11; ++t) {
        EXPECT_EQ(slotRecord(f, t)[1], 1.0f) << t;
        EXPECT_NEAR(slotRecord(f, t)[3], -12.04f, 0.05f) << t;
        EXPECT_NEAR(slotRecord(f, t)[10], -12.04f, 0.05f) << t;
    }
}

TEST(FxMeterFrameApi, IdlePeriodsPublishSleepingFrames) {
    Rig rig;
    rig.render(1600);  // no voice, no input: the chain sleeps
    std::vector<float> f = readFrame(rig);
    EXPECT_EQ(f[5], 2.0f);  // periods close on the idle path too
    EXPECT_EQ(f[6], 1.0f);
    renderMono(inputIntoEffects(rig), sine(800, 0.01, 0.5f));
    f = readFrame(rig);
    EXPECT_EQ(f[5], 3.0f);
    EXPECT_EQ(f[6], 0.0f);
}

TEST(FxMeterFrameApi, SpectrumShowsTheEngagedEqAndTheFloorWhileBypassed) {
    // A full-scale sine on FFT bin 43 (1007.8 Hz) reads 0 dB in band 18 (974..1208 Hz).
    Rig rig;
    inputIntoEffects(rig).set("eq_on", 1.0f);
    renderMono(rig, sine(4000, 43.0 / 2048.0, 1.0f));
    std::vector<float> f(kFrame);
    const ovtest::AllocationScope allocations;  // the reader allocates nothing either
    EXPECT_EQ(ov_fx_meters(rig.api(), f.data(), kFrame), kFrame);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_NEAR(f[kSpectrumAt + 18], 0.0f, 0.1f);
    EXPECT_LT(f[kSpectrumAt + 10], -60.0f);
    EXPECT_LT(f[kSpectrumAt + 26], -60.0f);

    rig.set("eq_on", 0.0f);
    renderMono(rig, sine(800, 43.0 / 2048.0, 1.0f));
    f = readFrame(rig);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(f[kSpectrumAt + i], -100.0f) << i;

    // At 22050 Hz bands 30 and 31 lie above the last bin: noise reads there as the floor.
    Rig low(22050.0);
    inputIntoEffects(low).set("eq_on", 1.0f);
    std::vector<float> noise(3000);
    uint32_t seed = 99u;
    for (float& x : noise) {
        seed = seed * 1664525u + 1013904223u;
        x = 0.5f * (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f);
    }
    renderMono(low, noise);
    f = readFrame(low);
    EXPECT_EQ(f[3], 22050.0f);
    EXPECT_GT(f[kSpectrumAt + 29], -60.0f);
    EXPECT_EQ(f[kSpectrumAt + 30], -100.0f);
    EXPECT_EQ(f[kSpectrumAt + 31], -100.0f);
}

// Period g (generation g) plays a square wave of level(g - 1): the generation a frame shows and
// every level in it must belong to the same period, which a torn copy of the snapshot would
// break. The EQ is on, so the reader also computes the spectrum from the ring the audio thread is
// writing, and the pull keeps rewriting the EQ and cabinet settings; under ThreadSanitizer any
// unsynchronised read among these is reported.
float periodLevel(int32_t period) { return 0.01f * static_cast<float>(1 + period % 90); }

TEST(FxMeterFrameApi, ReaderThreadNeverSeesATornFrame) {
    Rig rig(8000.0);
    inputIntoEffects(rig).set("eq_on", 1.0f);
    // At least this many periods, and then on until the reader has checked enough frames of
    // enough periods: how many a reader takes in a while depends on how the machine shares its
    // time between the two threads.
    constexpr int32_t kPeriods = 2000;
    constexpr int32_t kFramesWanted = 100;
    constexpr int32_t kGenerationsWanted = 20;
    std::atomic<bool> done{false};
    std::atomic<int32_t> framesChecked{0};
    std::atomic<int32_t> generationsSeen{0};
    int32_t torn = 0;
    std::thread reader([&] {
        std::vector<float> f(kFrame);
        float lastGeneration = -1.0f;
        while (!done.load(std::memory_order_acquire)) {
            if (ov_fx_meters(rig.api(), f.data(), kFrame) != kFrame) {
                ++torn;
                continue;
            }
            const float generation = f[5];
            if (generation < 1.0f) continue;
            const float want = 20.0f * std::log10(periodLevel(static_cast<int32_t>(generation) - 1));
            bool ok = std::fabs(f[8] - want) < 0.01f;
            for (int t = 0; t < 11; ++t) {
                const float* s = slotRecord(f, t);
                for (int k : {3, 4, 5, 6, 10, 11, 12, 13}) ok = ok && std::fabs(s[k] - want) < 0.01f;
            }
            for (int i = 0; i < kFrame; ++i) ok = ok && std::isfinite(f[i]);
            if (!ok) ++torn;
            framesChecked.fetch_add(1, std::memory_order_relaxed);
            if (generation != lastGeneration) generationsSeen.fetch_add(1, std::memory_order_relaxed);
            lastGeneration = generation;
        }
    });
    std::vector<float> in(133), out(133);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ovtest::kEventWaitMs);
    const auto enoughSeen = [&] {
        return framesChecked.load(std::memory_order_relaxed) > kFramesWanted &&
               generationsSeen.load(std::memory_order_relaxed) > kGenerationsWanted;
    };
    for (int32_t period = 0; period < kPeriods || (!enoughSeen() && std::chrono::steady_clock::now() < until);
         ++period) {
        // The pull rewrites the EQ's and cabinet's settings whenever a parameter moved.
        if (period % 10 == 0) {
            rig.set("eq_low_freq", period % 20 == 0 ? 100.0f : 200.0f);
            rig.set("cab_ir", static_cast<float>(period % 3));
        }
        const float a = periodLevel(period);
        for (int32_t i = 0; i < 133; ++i) in[static_cast<size_t>(i)] = (i & 1) ? -a : a;
        ov_render_io(rig.api(), in.data(), out.data(), 133);
        if (period % 16 == 0) std::this_thread::yield();
    }
    done.store(true, std::memory_order_release);
    reader.join();
    EXPECT_EQ(torn, 0);
    EXPECT_GT(framesChecked.load(), kFramesWanted);
    EXPECT_GT(generationsSeen.load(), kGenerationsWanted);
}

}  // namespace

}  // namespace fx_meter_frame_test
