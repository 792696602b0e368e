// The parameter pull: a full pull after one changed parameter (every voice re-applied, the
// effects re-sent) and the gate of a block in which nothing changed.
#include <benchmark/benchmark.h>

#include "engine/engine.h"

namespace {

ov::Engine* makeEngine() {
    auto* engine = new ov::Engine();
    engine->prepare(48000.0);
    return engine;
}

void BM_FullPullAfterOneChange(benchmark::State& state) {
    ov::Engine* engine = makeEngine();
    engine->noteOn(60, 0.8f, 0);
    const int32_t cutoff = engine->findParam("cutoff");
    float value = 1000.0f;
    for (auto _ : state) {
        value = value == 1000.0f ? 1001.0f : 1000.0f;
        engine->params().set(cutoff, value);
        engine->applyParams();
    }
    state.counters["voices"] = engine->synth().voiceCount();
    delete engine;
}
BENCHMARK(BM_FullPullAfterOneChange)->Unit(benchmark::kMicrosecond);

void BM_UnchangedBlockGate(benchmark::State& state) {
    ov::Engine* engine = makeEngine();
    engine->applyParams();
    for (auto _ : state) {
        engine->applyParams();
        benchmark::ClobberMemory();
    }
    delete engine;
}
BENCHMARK(BM_UnchangedBlockGate)->Unit(benchmark::kNanosecond);

}  // namespace
