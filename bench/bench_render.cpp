// Whole-engine render cost per host sample at 48 kHz: an idle engine (no
// voices, silent effects chain), the external input through the chain, and
// one held note on the 2x path (voice at 96 kHz, 243-tap decimation).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ov_api.h"

namespace {

void renderLoop(benchmark::State& state, OvEngine* e, const float* input) {
    constexpr int32_t kBlock = 256;
    std::vector<float> l(kBlock), r(kBlock);
    for (auto _ : state) {
        ov_render_io_stereo(e, input, l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlock), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

int32_t indexOf(OvEngine* e, const char* id) {
    const std::string json = ov_params_json(e);
    int32_t index = 0;
    const std::string key = std::string("{\"id\":\"") + id + "\"";
    for (size_t p = json.find("{\"id\":\""); p != std::string::npos; p = json.find("{\"id\":\"", p + 1), ++index)
        if (json.compare(p, key.size(), key) == 0) return index;
    return -1;
}

}  // namespace

static void BM_IdleEngine(benchmark::State& state) {
    OvEngine* e = ov_create(48000.0);
    renderLoop(state, e, nullptr);
    ov_destroy(e);
}
BENCHMARK(BM_IdleEngine);

// The same with the effects chain switched off: its bypass path.
static void BM_IdleEngineEffectsOff(benchmark::State& state) {
    OvEngine* e = ov_create(48000.0);
    ov_set_param(e, indexOf(e, "fx_on"), 0.0f);
    renderLoop(state, e, nullptr);
    ov_destroy(e);
}
BENCHMARK(BM_IdleEngineEffectsOff);

static void BM_ExternalInputThroughChain(benchmark::State& state) {
    OvEngine* e = ov_create(48000.0);
    ov_set_param(e, indexOf(e, "ext_route"), 3.0f);  // voices and effects
    std::vector<float> in(256, 0.25f);
    renderLoop(state, e, in.data());
    ov_destroy(e);
}
BENCHMARK(BM_ExternalInputThroughChain);

// The default tier at 48 kHz runs the voices at twice the host rate: one held
// note ticks twice per host sample and its mix is decimated by the 243-tap
// low-pass.
static void BM_DecimationOneVoice(benchmark::State& state) {
    OvEngine* e = ov_create(48000.0);
    ov_note_on(e, 60, 1.0f, 0);
    std::vector<float> l(256), r(256);
    ov_render_io_stereo(e, nullptr, l.data(), r.data(), 256);
    if (ov_active_voices(e) != 1) state.SkipWithError("expected one sounding voice");
    renderLoop(state, e, nullptr);
    if (ov_active_voices(e) != 1) state.SkipWithError("the voice stopped during the run");
    ov_destroy(e);
}
BENCHMARK(BM_DecimationOneVoice);
