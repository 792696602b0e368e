// The effects' half-band 2x stages: one interpolator call (two outputs) and one decimator call
// (two inputs) per design length, and a 4x round trip (two stages each way) per base sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "fx/half_band_oversampler.h"

namespace {

using ov::HalfbandDecimator;
using ov::HalfbandInterpolator;
using ov::HalfbandOversampler;

// The length is 4096, a power of two, so callers wrap their read index with & 4095. A different
// length needs a new mask in each loop.
std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

// Picks the design routine from the tap count at compile time. Only the matching branch is
// instantiated, so each routine need accept just its own stage type. Any length other than 63 or
// 65 falls through to design95, so a new length needs its own branch.
template <int N>
void designStage(HalfbandInterpolator<N>& s) {
    if constexpr (N == 63) HalfbandOversampler::design(s, 0.22, 9.0);
    else if constexpr (N == 65) HalfbandOversampler::design65(s, 0.22, 9.0);
    else HalfbandOversampler::design95(s, 0.2375, 9.0);
}

template <int N>
void BM_HalfbandInterpolator(benchmark::State& state) {
    HalfbandInterpolator<N> up;
    designStage(up);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        const ov::HalfbandPair p = up.process(x[i++ & 4095]);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_HalfbandInterpolator<63>);
BENCHMARK(BM_HalfbandInterpolator<65>);
BENCHMARK(BM_HalfbandInterpolator<95>);

template <int N>
void BM_HalfbandDecimator(benchmark::State& state) {
    // One designDecimator call serves all three lengths, whereas the interpolators go through
    // designStage.
    HalfbandDecimator<N> down;
    HalfbandOversampler::designDecimator(down, 0.22, 9.0);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(down.process(x[i & 4095], x[(i + 1) & 4095]));
        // Two inputs make one output, so the index moves by two and stays even: after the pair
        // 4094, 4095 it wraps to 0, 1.
        i += 2;
    }
}
BENCHMARK(BM_HalfbandDecimator<63>);
BENCHMARK(BM_HalfbandDecimator<65>);
BENCHMARK(BM_HalfbandDecimator<95>);

// 4x round trip with the 65-tap stages, per base-rate sample.
void BM_Halfband4xRoundTrip65(benchmark::State& state) {
    // Index 0 is the stage next to the base rate, index 1 the one between 2x and 4x.
    HalfbandInterpolator<65> up[2];
    HalfbandDecimator<65> down[2];
    for (int s = 0; s < 2; ++s) {
        HalfbandOversampler::design65(up[s], 0.22, 9.0);
        HalfbandOversampler::designDecimator(down[s], 0.22, 9.0);
    }
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        const ov::HalfbandPair p = up[0].process(x[i++ & 4095]);
        // The outer stage runs twice per base sample, so one iteration costs three interpolator
        // and three decimator calls. The stages carry filter history, so the even half has to go
        // through before the odd one, both up and down.
        const ov::HalfbandPair q0 = up[1].process(p.even);
        const ov::HalfbandPair q1 = up[1].process(p.odd);
        const float d0 = down[1].process(q0.even, q0.odd);
        const float d1 = down[1].process(q1.even, q1.odd);
        benchmark::DoNotOptimize(down[0].process(d0, d1));
    }
}
BENCHMARK(BM_Halfband4xRoundTrip65);

}  // namespace
