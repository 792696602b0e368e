// The render path through the ov_ API: silence from a fresh engine, the
// internal rate per tier, the external input through the effects chain into
// the output stage, peaks, and recovery from non-finite input.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "support/engine_rig.h"

namespace render_path_test {

namespace {

using ovtest::Rig;

TEST(RenderPath, FreshEngineRendersExactZerosForAnyBlockSize) {
    Rig rig;
    for (int32_t n : {1, 7, 64, 4096, 10000}) {
        std::vector<float> l(static_cast<size_t>(n), 9.0f), r(static_cast<size_t>(n), 9.0f), m(static_cast<size_t>(n), 9.0f);
        ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), n);
        ov_render_io(rig.api(), nullptr, m.data(), n);
        for (int32_t i = 0; i < n; ++i) {
            ASSERT_EQ(l[static_cast<size_t>(i)], 0.0f) << n << "/" << i;
            ASSERT_EQ(r[static_cast<size_t>(i)], 0.0f);
            ASSERT_EQ(m[static_cast<size_t>(i)], 0.0f);
        }
    }
    float peaks[4] = {1, 1, 1, 1};
    ASSERT_EQ(ov_output_peaks(rig.api(), peaks, 4), 4);
    for (float p : peaks) EXPECT_EQ(p, 0.0f);
    EXPECT_EQ(rig.engine().sampleClock(), 2u * (1 + 7 + 64 + 4096 + 10000));
}

// The engine reports a silent block (which lets the plug-in skip scanning it) only for a block
// of +0 on every channel, and an idle engine does report it: through a note, its release, the
// chain falling asleep, and a note again, in blocks of any size, mono and stereo.
TEST(RenderPath, SilentBlockReportedOnlyForBlocksOfPositiveZero) {
    Rig rig;
    std::mt19937 rng(5u);
    int32_t reported = 0;
    auto render = [&](int32_t samples) {
        for (int32_t done = 0; done < samples;) {
            const auto n = 1 + static_cast<int32_t>(rng() % 700u);
            const bool stereo = rng() % 4u != 0u;
            std::vector<float> l(static_cast<size_t>(n), 9.0f), r(l);
            if (stereo)
                ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), n);
            else
                ov_render_io(rig.api(), nullptr, l.data(), n);
            auto positiveZero = [](float x) { return std::bit_cast<uint32_t>(x) == 0u; };
            const bool zeros = std::all_of(l.begin(), l.end(), positiveZero) &&
                               (!stereo || std::all_of(r.begin(), r.end(), positiveZero));
            const bool silent = ov_last_render_silent(rig.api()) == 1;
            if (silent && !zeros) return ::testing::AssertionFailure() << "a block of " << n << " after " << done;
            reported += silent ? 1 : 0;
            done += n;
        }
        return ::testing::AssertionSuccess();
    };
    ov_note_on(rig.api(), 60, 0.9f, 0);
    ASSERT_TRUE(render(24000));
    EXPECT_EQ(reported, 0);
    ov_note_off(rig.api(), 60, 0);
    ASSERT_TRUE(render(4 * 48000));
    EXPECT_GT(reported, 0);
    ov_note_on(rig.api(), 67, 0.9f, 0);
    const int32_t before = reported;
    ASSERT_TRUE(render(4800));
    EXPECT_EQ(reported, before);
    EXPECT_EQ(ov_last_render_silent(nullptr), 0);
}

TEST(RenderPath, InternalRatePerTierAndHostRate) {
    struct Row {
        double host;
        float tier;
        int32_t factor;
        double internal;
    };
    const Row rows[] = {{48000.0, 2, 2, 96000.0},  {96000.0, 2, 1, 96000.0}, {192000.0, 2, 1, 192000.0},
                        {48000.0, 0, 1, 48000.0},  {192000.0, 4, 2, 384000.0}, {88200.0, 3, 2, 176400.0},
                        {-1.0, 2, 2, 96000.0}};
    for (const Row& row : rows) {
        Rig rig(row.host);
        rig.set("render_quality", row.tier);
        float out[16];
        ov_render_io(rig.api(), nullptr, out, 16);  // the tier applies at the next block
        EXPECT_EQ(rig.engine().synth().factor(), row.factor) << row.host << " tier " << row.tier;
        EXPECT_DOUBLE_EQ(rig.engine().synth().internalRate(), row.internal) << row.host << " tier " << row.tier;
    }
}

TEST(RenderPath, TierChangeWaitsForSilenceBeforeTheFactorChanges) {
    Rig rig;
    std::vector<float> l(512), r(512);
    ov_note_on(rig.api(), 60, 1.0f, 0);
    ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), 512);
    rig.set("render_quality", 0.0f);  // ECO: host rate
    ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), 512);
    EXPECT_EQ(rig.engine().synth().factor(), 2);  // a voice sounds: kept
    ov_note_off(rig.api(), 60, 0);
    for (int b = 0; b < 400 && ov_active_voices(rig.api()) > 0; ++b)
        ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), 512);
    ASSERT_EQ(ov_active_voices(rig.api()), 0);
    ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), 512);
    EXPECT_EQ(rig.engine().synth().factor(), 1);
    EXPECT_DOUBLE_EQ(rig.engine().synth().internalRate(), 48000.0);
    // The voices play on at the new rate, at the right pitch.
    ov_note_on(rig.api(), 69, 1.0f, 0);
    std::vector<float> tone(48000), right(48000);
    for (int pos = 0; pos < 48000; pos += 512)
        ov_render_io_stereo(rig.api(), nullptr, tone.data() + pos, right.data() + pos, std::min(512, 48000 - pos));
    int crossings = 0;
    for (size_t i = 24001; i < tone.size(); ++i)
        if (tone[i - 1] < 0.0f && tone[i] >= 0.0f) ++crossings;
    EXPECT_NEAR(crossings, 220, 3);  // 440 Hz over half a second
}

TEST(RenderPath, ExternalInputThroughTheChainAndOutputStage) {
    Rig rig;
    rig.set("ext_route", 2.0f);  // FX
    std::vector<float> in(256, 0.5f), l(256), r(256);
    ov_render_io_stereo(rig.api(), in.data(), l.data(), r.data(), 256);
    // Default volume: the -14 dB headroom; the effects chain is transparent
    // with every slot off and the character stage at 0.
    EXPECT_NEAR(l[200], 0.5f * 0.199526f, 1e-6f);
    EXPECT_NEAR(r[200], 0.5f * 0.199526f, 1e-6f);

    // Full volume, 6 dB of input gain: 1.0 into the clip.
    rig.set("volume", 5.011878f);
    rig.set("ext_gain", 20.0f * std::log10(2.0f));
    ov_render_io_stereo(rig.api(), in.data(), l.data(), r.data(), 256);
    EXPECT_NEAR(l[200], 0.94040f, 1e-4f);
    ov_set_output_clip(rig.api(), 0);
    ov_render_io_stereo(rig.api(), in.data(), l.data(), r.data(), 256);
    EXPECT_NEAR(l[200], 1.0f, 1e-4f);
    float peaks[4];
    ASSERT_EQ(ov_output_peaks(rig.api(), peaks, 4), 4);
    EXPECT_NEAR(peaks[0], 1.0f, 1e-4f);
    EXPECT_NEAR(peaks[2], 1.0f, 1e-4f);
    ASSERT_EQ(ov_output_peaks(rig.api(), peaks, 4), 4);
    EXPECT_EQ(peaks[0], 0.0f);

    // Route OFF: the input no longer reaches the output.
    rig.set("ext_route", 0.0f);
    for (int b = 0; b < 8; ++b) ov_render_io_stereo(rig.api(), in.data(), l.data(), r.data(), 256);
    EXPECT_EQ(l[255], 0.0f);
}

TEST(RenderPath, NonFiniteInputDoesNotStick) {
    Rig rig;
    rig.set("ext_route", 3.0f);  // BOTH
    std::vector<float> in(64, 0.25f), out(64);
    in[10] = std::numeric_limits<float>::quiet_NaN();
    in[11] = std::numeric_limits<float>::infinity();
    ov_render_io(rig.api(), in.data(), out.data(), 64);
    for (float v : out) EXPECT_TRUE(std::isfinite(v));
    std::fill(in.begin(), in.end(), 0.25f);
    ov_render_io(rig.api(), in.data(), out.data(), 64);
    EXPECT_NEAR(out[63], 0.25f * 0.199526f, 1e-6f);
    EXPECT_TRUE(std::isfinite(rig.engine().synth().followerOutput()));
}

TEST(RenderPath, FollowerTracksTheExternalInput) {
    Rig rig;
    rig.set("ext_route", 1.0f);  // VOICE
    rig.set("env_follow_optical", 0.0f);
    std::vector<float> in(4800, 0.5f), out(4800);
    for (int b = 0; b < 40; ++b) ov_render_io(rig.api(), in.data(), out.data(), 4800);
    EXPECT_NEAR(rig.engine().synth().followerOutput(), 0.5545f, 1e-3f);
    rig.set("env_follow_optical", 0.4f);
    for (int b = 0; b < 200; ++b) ov_render_io(rig.api(), in.data(), out.data(), 4800);
    EXPECT_NEAR(rig.engine().synth().followerOutput(), 0.597f, 2e-3f);
}

TEST(RenderPath, ArpeggiatorFrameThroughTheApi) {
    Rig rig;
    std::vector<float> frame(100, -9.0f);
    EXPECT_EQ(ov_arp_state(rig.api(), frame.data(), 83), 0);
    EXPECT_EQ(ov_arp_state(rig.api(), frame.data(), 100), 84);
    EXPECT_EQ(frame[6], -1.0f);  // no step yet
}

// The editor's thread reads and clears the peaks while the audio thread raises
// them. Each block carries a constant input of a known level, so every peak
// read is one of those levels through the output gain, and the largest one
// comes back (a read racing a raise may split it across reads, never lose
// it). Under ThreadSanitizer an unsynchronised peak is reported.
TEST(RenderPath, PeaksReadWhileRenderingAreNeverLost) {
    Rig rig(8000.0);
    rig.set("ext_route", 2.0f);
    ov_set_output_clip(rig.api(), 0);
    constexpr int32_t kBlocks = 3000;
    constexpr int32_t kN = 32;
    const auto level = [](int32_t b) { return 0.001f * static_cast<float>(1 + (b * 37) % 500); };
    std::atomic<bool> done{false};
    float readMax = 0.0f;
    std::atomic<int32_t> reads{0};
    std::thread reader([&] {
        float p[4];
        while (!done.load(std::memory_order_acquire)) {
            ASSERT_EQ(ov_output_peaks(rig.api(), p, 4), 4);
            for (float v : p) ASSERT_TRUE(std::isfinite(v));
            readMax = std::max(readMax, p[0]);
            reads.fetch_add(1, std::memory_order_release);
        }
    });
    // The rendering starts once the reader runs: on a busy machine the reader's thread may
    // otherwise not be scheduled before the last block, and no read would race a raise.
    // (A reader stopped by a failed assertion never reads: the wait has a generous limit.)
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reads.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    std::vector<float> in(kN), l(kN), r(kN);
    float renderedMax = 0.0f;
    for (int32_t b = 0; b < kBlocks; ++b) {
        std::fill(in.begin(), in.end(), level(b));
        ov_render_io_stereo(rig.api(), in.data(), l.data(), r.data(), kN);
        renderedMax = std::max(renderedMax, l[kN - 1]);
    }
    done.store(true, std::memory_order_release);
    reader.join();
    float p[4];
    ASSERT_EQ(ov_output_peaks(rig.api(), p, 4), 4);
    readMax = std::max(readMax, p[0]);
    EXPECT_GT(reads.load(), 0);
    EXPECT_GT(renderedMax, 0.0f);
    EXPECT_EQ(readMax, renderedMax);
}

// The editor measures the filter curves while the audio thread renders and the
// host moves the settings the measurement reads: the quality choices whose set
// order picks the filter's tier (which also moves the internal rate between
// the host rate and twice it), the model, the cutoff. Every measurement sees
// whole values and a rate the engine runs at; under ThreadSanitizer an
// unsynchronised read of what the audio thread writes is reported.
TEST(RenderPath, FilterResponseMeasuredWhileRenderingAndAutomating) {
    Rig rig(8000.0);
    const char* const quality[] = {"render_quality", "engine_quality", "solver", "solver2", "filter1_quality",
                                   "filter2_quality"};
    const int32_t points = ov_filter_response_points();
    std::atomic<bool> done{false};
    std::atomic<int32_t> measured{0};
    int32_t bad = 0;
    std::thread editor([&] {
        std::vector<float> db(static_cast<size_t>(points));
        float info[10];
        for (int32_t k = 0; !done.load(std::memory_order_acquire); ++k) {
            const int32_t n = ov_filter_response_ex(rig.api(), k % 2, db.data(), points, info, 10);
            const bool rateOk = info[3] == 8000.0f || info[3] == 16000.0f;
            const bool finite = std::all_of(db.begin(), db.begin() + n, [](float v) { return std::isfinite(v); });
            if (!rateOk || !finite || (n != 0 && n != points)) ++bad;
            measured.fetch_add(1, std::memory_order_release);
        }
    });
    std::vector<float> l(64), r(64);
    // Until the editor has measured a good number of curves, with a generous limit on blocks.
    for (int32_t b = 0; b < 200000 && (b < 400 || measured.load(std::memory_order_acquire) < 40); ++b) {
        rig.set(quality[b % 6], static_cast<float>((b / 6) % 5));
        rig.set(b % 2 == 0 ? "filter_model" : "filter2_model", static_cast<float>((b / 2) % 14));
        rig.set(b % 2 == 0 ? "cutoff" : "cutoff2", 200.0f + static_cast<float>((b * 37) % 3000));
        ov_render_io_stereo(rig.api(), nullptr, l.data(), r.data(), 64);
        if (b % 8 == 0) std::this_thread::yield();
    }
    done.store(true, std::memory_order_release);
    editor.join();
    EXPECT_GE(measured.load(), 40);
    EXPECT_EQ(bad, 0);
}

}  // namespace

}  // namespace render_path_test
