// Chaotic LFO kernels: one RK4 step, the per-sample advance of a slow and a capped (audio-rate)
// LFO, and a placement on the orbit (re-seed cost).
#include <benchmark/benchmark.h>

#include "modules/chaos_integrators.h"

namespace {

void BM_LorenzStep(benchmark::State& state) {
    ov::ChaosState s = ov::kLorenzOrbit[10];
    for (auto _ : state) {
        ov::lorenzStep(s.x, s.y, s.z, 0.001);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_LorenzStep);

void BM_RosslerStep(benchmark::State& state) {
    ov::ChaosState s = ov::kRosslerOrbit[10];
    for (auto _ : state) {
        ov::rosslerStep(s.x, s.y, s.z, 0.001);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_RosslerStep);

// Per-sample advance: argument = LFO frequency in Hz at 48 kHz (2 Hz: one step; 30000 Hz: capped
// at eight steps).
void BM_AdvanceLorenz(benchmark::State& state) {
    ov::ChaosState s = ov::kLorenzOrbit[10];
    const double d = static_cast<double>(state.range(0)) / 48000.0;
    for (auto _ : state) {
        ov::advanceLorenz(s, d);
        if (ov::chaosRunaway(s)) s = ov::kLorenzOrbit[10];
        benchmark::DoNotOptimize(ov::lorenzOutput(s));
    }
}
BENCHMARK(BM_AdvanceLorenz)->Arg(2)->Arg(30000);

void BM_PlaceLorenz(benchmark::State& state) {
    ov::ChaosState s;
    double u = 0.0;
    for (auto _ : state) {
        u += 0.618034;
        if (u >= 1.0) u -= 1.0;
        ov::placeLorenz(s.x, s.y, s.z, ov::kLorenzOrbit, u);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_PlaceLorenz);

}  // namespace
