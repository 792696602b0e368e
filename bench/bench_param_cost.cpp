// What moving one parameter costs the audio thread: a 256-sample stereo block at 48 kHz with a
// four-note chord sounding, in which one parameter (the benchmark's argument, a registry index)
// moves between a quarter and three quarters of its range (between its two ends for a switch)
// at the block's start, as automation does. BM_NothingMoves is the same block with nothing
// moved; BM_OneParameterHeld holds the parameter at three quarters of its range (the far end
// for a switch) without moving it, so what the setting itself costs to play (a ring modulator
// or a second filter running, drift) is told apart from what the move costs: the move's cost
// is Moves minus Held. The slowest parameters:
//   bench_param_cost --benchmark_format=csv | sort -t, -k4 -g -r | head
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/engine.h"

namespace {

constexpr int32_t kBlock = 256;

struct Rig {
    std::unique_ptr<ov::Engine> engine = std::make_unique<ov::Engine>();
    std::vector<float> left = std::vector<float>(kBlock), right = std::vector<float>(kBlock);

    Rig() {
        engine->prepare(48000.0);
        for (const int32_t note : {48, 55, 60, 64}) engine->noteOn(note, 0.8f, 0);
        for (int b = 0; b < 20; ++b) block();
    }
    void block() { engine->renderStereo(nullptr, left.data(), right.data(), kBlock); }
};

// One engine for every argument: each run leaves the parameter it moved where it started.
Rig& rig() {
    static Rig shared;
    return shared;
}

void BM_NothingMoves(benchmark::State& state) {
    Rig& r = rig();
    for (auto _ : state) {
        r.block();
        benchmark::DoNotOptimize(r.left.data());
    }
}
BENCHMARK(BM_NothingMoves)->Unit(benchmark::kMicrosecond)->Iterations(200);

void BM_OneParameterMoves(benchmark::State& state) {
    Rig& r = rig();
    const auto index = static_cast<int32_t>(state.range(0));
    const ParamDef& spec = r.engine->params().spec(index);
    const float start = r.engine->params().get(index);
    const bool isSwitch = spec.choiceCount > 0 && spec.choiceCount <= 2;
    const float lo = isSwitch ? spec.min : spec.min + 0.25f * (spec.max - spec.min);
    const float hi = isSwitch ? spec.max : spec.min + 0.75f * (spec.max - spec.min);
    bool up = false;
    for (auto _ : state) {
        up = !up;
        r.engine->params().set(index, up ? hi : lo);  // as ov_set_param: the block pulls it
        r.block();
        benchmark::DoNotOptimize(r.left.data());
    }
    r.engine->params().set(index, start);
    r.block();
    state.SetLabel(spec.id);
}

void BM_OneParameterHeld(benchmark::State& state) {
    Rig& r = rig();
    const auto index = static_cast<int32_t>(state.range(0));
    const ParamDef& spec = r.engine->params().spec(index);
    const float start = r.engine->params().get(index);
    const bool isSwitch = spec.choiceCount > 0 && spec.choiceCount <= 2;
    r.engine->params().set(index, isSwitch ? spec.max : spec.min + 0.75f * (spec.max - spec.min));
    r.block();
    for (auto _ : state) {
        r.block();
        benchmark::DoNotOptimize(r.left.data());
    }
    r.engine->params().set(index, start);
    r.block();
    state.SetLabel(spec.id);
}

void allParameters(benchmark::internal::Benchmark* b) {
    const int32_t count = rig().engine->params().count();
    for (int32_t i = 0; i < count; ++i) b->Arg(i);
}
BENCHMARK(BM_OneParameterMoves)->Apply(allParameters)->Unit(benchmark::kMicrosecond)->Iterations(40);

BENCHMARK(BM_OneParameterHeld)->Apply(allParameters)->Unit(benchmark::kMicrosecond)->Iterations(40);

}  // namespace
