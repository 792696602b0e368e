// The cost of the instrument: the default patch at a 48 kHz host in the
// default quality tier (voices at 96 kHz), with 1, 8 and 64 voices held.
// "rtf" is the real-time factor: seconds of audio rendered per second of one
// core (above 1 means real time).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "ov_api.h"

namespace {

int32_t indexOf(OvEngine* e, const char* id) {
    const std::string json = ov_params_json(e);
    const std::string key = std::string("{\"id\":\"") + id + "\"";
    int32_t index = 0;
    for (size_t p = json.find("{\"id\":\""); p != std::string::npos; p = json.find("{\"id\":\"", p + 1), ++index)
        if (json.compare(p, key.size(), key) == 0) return index;
    return -1;
}

}  // namespace

static void BM_DefaultPatchVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    OvEngine* e = ov_create(48000.0);
    ov_set_param(e, indexOf(e, "poly"), 32.0f);
    constexpr int32_t kBlock = 256;
    std::vector<float> l(kBlock), r(kBlock);
    ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
    // Polyphony holds at most 32 keys; the pool's other 32 voices are release
    // tails. For 64 sounding voices, 32 keys are struck and released with a
    // long release, then 32 more are held.
    if (voices > 32) {
        ov_set_param(e, indexOf(e, "release_poly"), 32.0f);
        ov_set_param(e, indexOf(e, "env_r"), 30.0f);
        ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
        for (int k = 0; k < 32; ++k) ov_note_on(e, 30 + k, 0.8f, 0);
        ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
        for (int k = 0; k < 32; ++k) ov_note_off(e, 30 + k, 0);
    }
    const int keys = voices > 32 ? 32 : voices;
    for (int k = 0; k < keys; ++k) ov_note_on(e, 62 + k % 32, 0.8f, 0);
    ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
    for (auto _ : state) {
        ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    state.counters["voices"] = ov_active_voices(e);
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / 48000.0,
                                               benchmark::Counter::kIsRate);
    ov_destroy(e);
}
BENCHMARK(BM_DefaultPatchVoices)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
