// Global modulation's per-block cost, as the render entry runs it before the samples: the sum
// over the sounding voices (50 sources each) and the walk over the destination table. The
// small patch holds 16 sounding voices and four global routes: LFO 1 into FX Out, Velocity into
// Tone Saturation (which also reaches all 64 voices' mixers), Key Follow into EQ Mid Gain (the
// whole EQ group re-sent to both EQs) and Env 1 into Stomp Drive (ratio law, both stomp records
// handed over). The full patch holds 63 sounding voices, the most the allocation lets sound (32
// held notes beside 31 release tails: the tail allowance stays below the polyphony), and all 64
// route slots, each into a global destination with a setting (the table's rows in turn), from
// sources that move. The idle case is a block whose global modulation is all 0 and unflagged.
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/global_destinations.h"
#include "ov_api.h"
#include "voice/mod_routing.h"

namespace {

struct Patch {
    OvEngine* handle = ov_create(48000.0);
    ov::Engine& engine = *reinterpret_cast<ov::Engine*>(handle);

    // notes held; with tails, as many released notes keep sounding beside them (release
    // voices); routes = 4 (the small patch) or 64 (every slot).
    Patch(int notes, bool tails, int routes) {
        ov_set_param(handle, engine.findParam("poly"), static_cast<float>(notes));
        if (tails) {
            ov_set_param(handle, engine.findParam("release_poly"), static_cast<float>(notes));
            ov_set_param(handle, engine.findParam("env_r"), 10.0f);
        }
        if (routes == 4) {
            const float depths[4] = {-3.0f, 5.0f, 2.0f, 1.5f};
            for (int k = 0; k < 4; ++k) ov_set_param(handle, engine.findParam(depthId(k).c_str()), depths[k]);
            ov_set_mod_route(handle, 0, ov::kSrcLfo1, ov::kDestFxOut);
            ov_set_mod_route(handle, 1, ov::kSrcVelocity, ov::kDestToneSaturation);
            ov_set_mod_route(handle, 2, ov::kSrcKeyFollow, ov::kDestEqMidGain);
            ov_set_mod_route(handle, 3, ov::kSrcEnv1, ov::kDestStompDrive);
        } else {
            const int sources[4] = {ov::kSrcLfo1, ov::kSrcVelocity, ov::kSrcKeyFollow, ov::kSrcEnv1};
            for (int k = 0; k < routes; ++k) {
                ov_set_param(handle, engine.findParam(depthId(k).c_str()), 0.5f + 0.01f * static_cast<float>(k));
                const uint16_t destination = ov::kGlobalDestinationRows[k % ov::kGlobalDestinationRowCount].destination;
                ov_set_mod_route(handle, k, sources[k % 4], destination);
            }
        }
        std::vector<float> l(256), r(256);
        for (int k = 0; k < notes; ++k) ov_note_on(handle, 36 + 2 * k, 0.5f + 0.01f * static_cast<float>(k), 0);
        ov_render_io_stereo(handle, nullptr, l.data(), r.data(), 256);
        if (tails) {
            for (int k = 0; k < notes; ++k) ov_note_off(handle, 36 + 2 * k, 0);
            for (int k = 0; k < notes; ++k) ov_note_on(handle, 37 + 2 * k, 0.6f, 0);
            ov_render_io_stereo(handle, nullptr, l.data(), r.data(), 256);
        }
    }
    ~Patch() { ov_destroy(handle); }

    static std::string depthId(int k) { return "mod" + std::to_string(k + 1) + "_depth"; }
};

void sumAndApply(benchmark::State& state, Patch& patch, int voices) {
    if (ov_active_voices(patch.handle) != voices) state.SkipWithError("not the expected number of sounding voices");
    ov::VoiceManager& synth = patch.engine.synth();
    for (auto _ : state) {
        synth.sumGlobalModulation();
        patch.engine.applyGlobalDestinations(synth.globalDestinations());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

static void BM_GlobalModSumAndApply16Voices4Routes(benchmark::State& state) {
    Patch patch(16, false, 4);
    sumAndApply(state, patch, 16);
}
BENCHMARK(BM_GlobalModSumAndApply16Voices4Routes);

static void BM_GlobalModSumAndApply63Voices64Routes(benchmark::State& state) {
    Patch patch(32, true, 64);
    sumAndApply(state, patch, 63);
}
BENCHMARK(BM_GlobalModSumAndApply63Voices64Routes);

static void BM_GlobalModSum16Voices(benchmark::State& state) {
    Patch patch(16, false, 4);
    ov::VoiceManager& synth = patch.engine.synth();
    for (auto _ : state) {
        synth.sumGlobalModulation();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobalModSum16Voices);

static void BM_GlobalModApplyIdle(benchmark::State& state) {
    Patch patch(16, false, 4);
    const std::array<float, ov::kModDestinationCount> zero{};
    patch.engine.applyGlobalDestinations(zero.data());  // clears every mark
    for (auto _ : state) {
        patch.engine.applyGlobalDestinations(zero.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobalModApplyIdle);
