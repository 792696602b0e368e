// FIR kernels per call: the 243-tap synth-section filter and the 31-tap 2x stages.
#include <benchmark/benchmark.h>

#include <vector>

#include "dsp/downsampler_2x.h"
#include "dsp/fir243.h"
#include "dsp/fir243_decimator.h"
#include "dsp/fir_design.h"
#include "dsp/fir_dot.h"
#include "dsp/upsampler_2x.h"

namespace {

std::vector<float> noise(std::size_t n) {
    std::vector<float> x(n);
    unsigned s = 12345u;
    for (float& v : x) {
        s = s * 1664525u + 1013904223u;
        v = static_cast<float>(s >> 8) / 8388608.0f - 1.0f;
    }
    return x;
}

// One output of the 243-tap filter (the cost of one decimated sample, without the pushes).
void BM_Fir243Output(benchmark::State& state) {
    ov::Fir243 fir;
    const std::vector<float> x = noise(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        fir.push(x[i++ & 4095]);
        benchmark::DoNotOptimize(fir.output());
    }
}
BENCHMARK(BM_Fir243Output);

// The decimator's work per host-rate sample: two pushes and one output.
void BM_Fir243Decimate2x(benchmark::State& state) {
    ov::Fir243 fir;
    const std::vector<float> x = noise(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        fir.push(x[i++ & 4095]);
        fir.push(x[i++ & 4095]);
        benchmark::DoNotOptimize(fir.output());
    }
}
BENCHMARK(BM_Fir243Decimate2x);

// The same sums a block of 256 host-rate outputs at a time (the render's
// chunk); reported per output, to set beside the line above.
void BM_Fir243DecimatorBlock(benchmark::State& state) {
    ov::Fir243Decimator fir;
    const std::vector<float> x = noise(512);
    float y[256];
    for (auto _ : state) {
        fir.process(x.data(), y, 256);
        benchmark::DoNotOptimize(y);
    }
    state.SetItemsProcessed(state.iterations() * 256);
    state.counters["ns_per_output"] = benchmark::Counter(static_cast<double>(state.iterations() * 256),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Fir243DecimatorBlock);

void BM_Upsampler2x(benchmark::State& state) {
    ov::Upsampler2x up;
    up.setTaps(ov::designKaiserSinc31(0.19, 9.0));
    const std::vector<float> x = noise(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const ov::UpsampledPair p = up.process(x[i++ & 4095]);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_Upsampler2x);

void BM_Downsampler2x(benchmark::State& state) {
    ov::Downsampler2x down;
    down.setTaps(ov::designKaiserSinc31(0.19, 9.0));
    const std::vector<float> x = noise(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const float a = x[i++ & 4095];
        const float b = x[i++ & 4095];
        benchmark::DoNotOptimize(down.process(a, b));
    }
}
BENCHMARK(BM_Downsampler2x);

void BM_FirDot95(benchmark::State& state) {
    const std::vector<float> taps = noise(95), hist = noise(95 + 64);
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(ov::firDot95(taps.data(), hist.data() + (i++ & 63)));
}
BENCHMARK(BM_FirDot95);

// Preparation cost of a design (runs on prepare, not per sample).
void BM_DesignKaiserLowpass243(benchmark::State& state) {
    float taps[243];
    for (auto _ : state) {
        ov::designKaiserLowpass(taps, 0.2375, 9.51);
        benchmark::DoNotOptimize(taps);
    }
}
BENCHMARK(BM_DesignKaiserLowpass243);

}  // namespace
