// One filter response measurement (128 points) through the engine's query at a 96 kHz host
// (the probe runs at the internal rate, 96 kHz), per model (argument 0), at a resonance that
// settles fast (argument 1 = 0: 0.5) or decays slowly (1: 3.5 on the user's 0..4.2 range).
// The low-pass gate includes its settling on silence. Reported per measurement, in ms.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/engine.h"
#include "ov_api.h"

namespace {

void BM_FilterResponse(benchmark::State& state) {
    OvEngine* api = ov_create(96000.0);
    ov::Engine& engine = *reinterpret_cast<ov::Engine*>(api);
    ov_set_param(api, engine.findParam("filter_model"), static_cast<float>(state.range(0)));
    ov_set_param(api, engine.findParam("reso"), state.range(1) != 0 ? 3.5f : 0.5f);
    ov_set_param(api, engine.findParam("cutoff"), 1000.0f);
    std::vector<float> db(128);
    float info[10] = {};
    ov_filter_response_ex(api, 0, db.data(), 128, info, 10);  // builds the probe
    for (auto _ : state) {
        benchmark::DoNotOptimize(ov_filter_response_ex(api, 0, db.data(), 128, info, 10));
    }
    state.counters["samples"] = info[4];
    state.counters["flags"] = info[1];
    ov_destroy(api);
}
BENCHMARK(BM_FilterResponse)->ArgsProduct({benchmark::CreateDenseRange(0, 13, 1), {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
