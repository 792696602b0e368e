// Voices rendered on the render workers give the same output, to the bit, as
// voices rendered on the audio thread alone: random patches with routes
// (the input follower among the sources, pan among the destinations), bends,
// pressure, MPE, external input, setting changes while notes sound and blocks
// of every size, played into two engines at once. Also: a prepare while notes
// sound re-arms the workers without a stuck voice, and blocks rendered from
// changing threads still match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "support/machine_share.h"
#include "ov_api.h"
#include "voice/mod_routing.h"

namespace threaded_render_test {

namespace {

using Handle = std::unique_ptr<OvEngine, void (*)(OvEngine*)>;

#if defined(__SANITIZE_THREAD__)
constexpr int kPatches = 6;  // the race detector needs a few, not the whole table
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kPatches = 25;  // the memory checker needs a spread of patches; the optimised build compares them all
#else
constexpr int kPatches = 250;  // the first of them on a small machine
#endif

ov::Engine& engineOf(OvEngine* e) { return *reinterpret_cast<ov::Engine*>(e); }

// Two engines that receive every call alike: one renders on its own thread,
// the other with three workers.
struct Pair {
    Handle single{ov_create(48000.0), &ov_destroy};
    Handle threaded{ov_create(48000.0), &ov_destroy};
    Pair() {
        ov_set_render_threads(single.get(), 0);
        ov_set_render_threads(threaded.get(), 3);
        // Every chunk that can be shared is, however light.
        reinterpret_cast<ov::Engine*>(threaded.get())->synth().setParallelAlways(true);
    }
    template <typename F>
    void both(F&& f) {
        f(single.get());
        f(threaded.get());
    }
    // Renders n samples through both; false (with a message) at the first differing bit.
    ::testing::AssertionResult render(const float* input, int32_t n, bool stereo) {
        std::vector<float> l1(static_cast<size_t>(n)), r1(l1), l2(l1), r2(l1);
        if (stereo) {
            ov_render_io_stereo(single.get(), input, l1.data(), r1.data(), n);
            ov_render_io_stereo(threaded.get(), input, l2.data(), r2.data(), n);
        } else {
            ov_render_io(single.get(), input, l1.data(), n);
            ov_render_io(threaded.get(), input, l2.data(), n);
        }
        if (std::memcmp(l1.data(), l2.data(), l1.size() * sizeof(float)) != 0 ||
            std::memcmp(r1.data(), r2.data(), r1.size() * sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "outputs differ in a block of " << n;
        return ::testing::AssertionSuccess();
    }
};

TEST(ThreadedRender, RandomPatchesRenderTheSameBitsOnOneThreadAndOnWorkers) {
    std::mt19937 rng(61061u);
    auto pick = [&](int32_t n) { return static_cast<int32_t>(rng() % static_cast<uint32_t>(n)); };
    auto unit = [&] { return static_cast<float>(rng() % 100001u) / 100000.0f; };
    uint64_t byWorkers = 0;
    int32_t mostVoices = 0;
    const int patches = ovtest::casesForThisMachine(kPatches, std::min(kPatches, 60));
    for (int patch = 0; patch < patches; ++patch) {
        Pair pair;
        ov::Engine& ref = engineOf(pair.single.get());
        const ::Params& params = ref.params();
        auto setParam = [&](int32_t index, float value) {
            pair.both([&](OvEngine* e) { ov_set_param(e, index, value); });
        };
        auto setId = [&](const char* id, float value) { setParam(ref.findParam(id), value); };
        auto randomSetting = [&] {
            const int32_t index = pick(params.count());
            const ::ParamDef& d = params.spec(index);
            setParam(index, d.min + (d.max - d.min) * unit());
        };
        for (int k = 0; k < 40; ++k) randomSetting();
        setId("render_quality", static_cast<float>(pick(3)));
        setId("poly", static_cast<float>(4 + pick(29)));
        setId("release_poly", static_cast<float>(pick(9)));
        if (pick(3) == 0) setId("mpe_zone", 1.0f);
        if (pick(3) == 0) setId("ext_route", static_cast<float>(pick(4)));
        if (pick(2) == 0) setId("voice_spread", unit());
        for (int r = 0, routes = pick(7); r < routes; ++r) {
            const int32_t source = pick(5) == 0 ? ov::kSrcEnvFollower : pick(ov::kModSourceCount);
            const int32_t destination = pick(6) == 0 ? ov::kDestPan : pick(ov::kModDestinationCount);
            const int32_t slot = pick(64);
            pair.both([&](OvEngine* e) { ov_set_mod_route(e, slot, source, destination); });
        }

        std::vector<float> input(700);
        for (float& x : input) x = unit() * 2.0f - 1.0f;
        const bool stereo = pick(4) != 0;
        const int32_t notes = 1 + pick(32);
        for (int32_t k = 0; k < notes; ++k) {
            const int32_t note = 36 + pick(60), channel = pick(16);
            const float velocity = 0.2f + 0.8f * unit();
            pair.both([&](OvEngine* e) { ov_note_on(e, note, velocity, channel); });
        }
        for (int block = 0; block < 6; ++block) {
            const int32_t n = 1 + pick(block == 0 ? 16 : 600);
            ASSERT_TRUE(pair.render(pick(2) == 0 ? input.data() : nullptr, n, stereo)) << "patch " << patch;
            mostVoices = std::max(mostVoices, ov_active_voices(pair.threaded.get()));
            // Between blocks: bends, pressure, a setting, a release.
            const int32_t channel = pick(16), value = pick(16384);
            pair.both([&](OvEngine* e) { ov_midi_pitch_bend(e, channel, value); });
            pair.both([&](OvEngine* e) { ov_midi_channel_pressure(e, channel, value & 127); });
            randomSetting();
            if (pick(3) == 0) {
                const int32_t note = 36 + pick(60);
                pair.both([&](OvEngine* e) { ov_note_off(e, note, channel); });
            }
        }
        std::vector<float> snap1(static_cast<size_t>(ov_mod_snapshot_size())), snap2(snap1);
        ov_mod_snapshot(pair.single.get(), snap1.data(), static_cast<int32_t>(snap1.size()));
        ov_mod_snapshot(pair.threaded.get(), snap2.data(), static_cast<int32_t>(snap2.size()));
        ASSERT_EQ(std::memcmp(snap1.data(), snap2.data(), snap1.size() * sizeof(float)), 0) << "patch " << patch;
        byWorkers += engineOf(pair.threaded.get()).synth().chunksByWorkers();
        EXPECT_EQ(engineOf(pair.single.get()).synth().chunksByWorkers(), 0u);
    }
    EXPECT_GT(byWorkers, 0u) << "the workers never rendered a voice";
    EXPECT_GE(mostVoices, 16);
}

// A second prepare while a pad sounds, a new block size and calls from a
// new thread for every block: still the same bits, and no voice is left
// sounding once the keys are up and the tails are over.
TEST(ThreadedRender, PrepareWhileNotesSoundAndBlocksFromChangingThreads) {
    Pair pair;
    const ov::Engine& ref = engineOf(pair.single.get());
    const int32_t poly = ref.findParam("poly"), release = ref.findParam("env_r");
    pair.both([&](OvEngine* e) { ov_set_param(e, poly, 32.0f); });
    pair.both([&](OvEngine* e) { ov_set_param(e, release, 0.05f); });  // short tails
    auto playPad = [&] {
        for (int32_t k = 0; k < 24; ++k) pair.both([&](OvEngine* e) { ov_note_on(e, 40 + k, 0.8f, 0); });
    };
    playPad();
    ASSERT_TRUE(pair.render(nullptr, 512, true));
    pair.both([](OvEngine* e) { ov_prepare(e, 44100.0); });
    EXPECT_EQ(engineOf(pair.threaded.get()).synth().renderThreads(), 3);
    EXPECT_EQ(ov_active_voices(pair.threaded.get()), 0);  // the rebuilt pool starts silent
    playPad();
    for (int32_t n : {64, 1024, 37, 600}) {
        bool same = false;
        std::thread block([&] { same = pair.render(nullptr, n, true); });
        block.join();
        ASSERT_TRUE(same) << n;
    }
    EXPECT_EQ(ov_active_voices(pair.threaded.get()), 24);
    for (int32_t k = 0; k < 24; ++k) pair.both([&](OvEngine* e) { ov_note_off(e, 40 + k, 0); });
    for (int i = 0; i < 60 && ov_active_voices(pair.threaded.get()) > 0; ++i) ASSERT_TRUE(pair.render(nullptr, 2048, true));
    EXPECT_EQ(ov_active_voices(pair.threaded.get()), 0);
    EXPECT_GT(engineOf(pair.threaded.get()).synth().chunksByWorkers(), 0u);
}

// The workers join a chunk only when its voices are worth the threads: four
// light voices in short blocks stay on the audio thread, a 32-voice pad at the
// top quality tier is shared. The pad plays at 192 kHz, where each host
// sample's deadline is a quarter of its deadline at 48 kHz, so that it needs
// far more than the share of a core that calls the workers on any machine
// (at 48 kHz a fast one renders it with time to spare, rightly alone).
TEST(ThreadedRender, WorkersJoinOnlyWhenTheVoicesAreWorthIt) {
    Handle e{ov_create(48000.0), &ov_destroy};
    ov_set_render_threads(e.get(), 3);
    const ov::Engine& ref = engineOf(e.get());
    ov_set_param(e.get(), ref.findParam("poly"), 32.0f);
    ov_set_param(e.get(), ref.findParam("render_quality"), 0.0f);
    std::vector<float> l(256), r(256);
    for (int32_t k = 0; k < 4; ++k) ov_note_on(e.get(), 60 + k, 0.8f, 0);
    for (int block = 0; block < 200; ++block) ov_render_io_stereo(e.get(), nullptr, l.data(), r.data(), 64);
    ASSERT_EQ(ov_active_voices(e.get()), 4);
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // (A checked build renders many times slower, and its light load is heavy.)
    EXPECT_EQ(engineOf(e.get()).synth().chunksByWorkers(), 0u) << "four light voices were shared";
#endif

    Handle pad{ov_create(192000.0), &ov_destroy};
    ov_set_render_threads(pad.get(), 3);
    ov_set_param(pad.get(), ref.findParam("poly"), 32.0f);
    ov_set_param(pad.get(), ref.findParam("render_quality"), 4.0f);
    for (int32_t k = 0; k < 32; ++k) ov_note_on(pad.get(), 48 + k, 0.8f, 0);
    for (int block = 0; block < 400 && engineOf(pad.get()).synth().chunksByWorkers() == 0; ++block)
        ov_render_io_stereo(pad.get(), nullptr, l.data(), r.data(), 256);
    EXPECT_EQ(ov_active_voices(pad.get()), 32);
    EXPECT_GT(engineOf(pad.get()).synth().chunksByWorkers(), 0u) << "a heavy pad stayed on the audio thread";
}

}  // namespace

}  // namespace threaded_render_test
