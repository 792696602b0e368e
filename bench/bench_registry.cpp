// Registry costs: the JSON document (built on the message thread at load and
// on every page load), engine creation (the plug-in builds a temporary engine
// at load), and the per-block parameter accessors.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "ov_api.h"

static void BM_ParamsJson(benchmark::State& state) {
    OvEngine* e = ov_create(48000.0);
    size_t bytes = 0;
    for (auto _ : state) {
        const char* json = ov_params_json(e);
        benchmark::DoNotOptimize(json);
        bytes = std::char_traits<char>::length(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    ov_destroy(e);
}
BENCHMARK(BM_ParamsJson)->Unit(benchmark::kMicrosecond);

static void BM_CreateDestroy(benchmark::State& state) {
    for (auto _ : state) {
        OvEngine* e = ov_create(48000.0);
        benchmark::DoNotOptimize(e);
        ov_destroy(e);
    }
}
BENCHMARK(BM_CreateDestroy)->Unit(benchmark::kMicrosecond);

static void BM_ParamSetGet(benchmark::State& state) {
    ov::Engine engine;
    Params& p = engine.params();
    const int32_t n = p.count();
    int32_t i = 0;
    float x = 0.0f;
    for (auto _ : state) {
        p.set(i, x);
        benchmark::DoNotOptimize(p.get(i));
        i = (i + 7) % n;
        x += 0.001f;
    }
}
BENCHMARK(BM_ParamSetGet);
