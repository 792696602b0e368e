// The three-band equaliser per sample at 48000 Hz with every band active (non-zero gain), one
// instance (mono) and the chain's left/right pair (stereo). Time per iteration = ns per sample
// (stereo: per frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fx/eq.h"

namespace {

ov::Eq activeEq() {
    ov::Eq eq;
    eq.prepare(48000.0);
    eq.setOff(false);
    eq.setLow(120.0f, 6.0f);
    eq.setMid(1000.0f, -9.0f, 1.2f);
    eq.setHigh(6000.0f, 4.0f);
    return eq;
}

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

void BM_EqMono(benchmark::State& state) {
    ov::Eq eq = activeEq();
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(eq.process(x[i++ & 4095]));
}
BENCHMARK(BM_EqMono);

void BM_EqStereo(benchmark::State& state) {
    ov::Eq left = activeEq();
    ov::Eq right = activeEq();
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        const float v = x[i++ & 4095];
        benchmark::DoNotOptimize(left.process(v));
        benchmark::DoNotOptimize(right.process(-v));
    }
}
BENCHMARK(BM_EqStereo);

}  // namespace
