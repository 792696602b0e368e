// Global modulation's per-block cost, as the render entry runs it before the samples: the sum
// over the sounding voices (50 sources each) and the walk over the destination table. The
// patch holds 16 sounding voices and four global routes: LFO 1 into FX Out, Velocity into Tone
// Saturation (which also reaches all 64 voices' mixers), Key Follow into EQ Mid Gain (the whole
// EQ group re-sent to both EQs) and Env 1 into Stomp Drive (ratio law, both stomp records
// handed over). The idle case is a block whose global modulation is all 0 and unflagged.
#include <benchmark/benchmark.h>

#include <array>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "voice/mod_routing.h"

namespace {

constexpr int32_t kVoices = 16;

struct Patch {
    OvEngine* handle = ov_create(48000.0);
    ov::Engine& engine = *reinterpret_cast<ov::Engine*>(handle);

    Patch() {
        ov_set_param(handle, engine.findParam("poly"), static_cast<float>(kVoices));
        const float depths[4] = {-3.0f, 5.0f, 2.0f, 1.5f};
        for (int k = 0; k < 4; ++k) ov_set_param(handle, engine.findParam(depthId(k)), depths[k]);
        ov_set_mod_route(handle, 0, ov::kSrcLfo1, ov::kDestFxOut);
        ov_set_mod_route(handle, 1, ov::kSrcVelocity, ov::kDestToneSaturation);
        ov_set_mod_route(handle, 2, ov::kSrcKeyFollow, ov::kDestEqMidGain);
        ov_set_mod_route(handle, 3, ov::kSrcEnv1, ov::kDestStompDrive);
        for (int k = 0; k < kVoices; ++k) ov_note_on(handle, 40 + 2 * k, 0.5f + 0.03f * static_cast<float>(k), 0);
        std::vector<float> l(256), r(256);
        ov_render_io_stereo(handle, nullptr, l.data(), r.data(), 256);
    }
    ~Patch() { ov_destroy(handle); }

    static const char* depthId(int k) {
        static const char* const ids[4] = {"mod1_depth", "mod2_depth", "mod3_depth", "mod4_depth"};
        return ids[k];
    }
};

}  // namespace

static void BM_GlobalModSumAndApply16Voices4Routes(benchmark::State& state) {
    Patch patch;
    if (ov_active_voices(patch.handle) != kVoices) state.SkipWithError("expected 16 sounding voices");
    ov::VoiceManager& synth = patch.engine.synth();
    for (auto _ : state) {
        synth.sumGlobalModulation();
        patch.engine.applyGlobalDestinations(synth.globalDestinations());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_block"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GlobalModSumAndApply16Voices4Routes);

static void BM_GlobalModSum16Voices(benchmark::State& state) {
    Patch patch;
    ov::VoiceManager& synth = patch.engine.synth();
    for (auto _ : state) {
        synth.sumGlobalModulation();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobalModSum16Voices);

static void BM_GlobalModApplyIdle(benchmark::State& state) {
    Patch patch;
    const std::array<float, ov::kModDestinationCount> zero{};
    patch.engine.applyGlobalDestinations(zero.data());  // clears every mark
    for (auto _ : state) {
        patch.engine.applyGlobalDestinations(zero.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlobalModApplyIdle);
