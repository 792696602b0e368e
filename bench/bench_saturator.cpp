// Oversampling saturator per sample at 1x, 2x and 4x (argument: oversampling exponent), with
// the mixer-style settings (bias, output low-pass) and emphasis on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/oversampling_saturator.h"

namespace {

void BM_SaturatorProcess(benchmark::State& state) {
    ov::OversamplingSaturator s;
    s.settings.knee = 1.1f;
    s.settings.asymmetry = 0.8f;
    s.settings.bias = 0.2f;
    s.settings.emphasisDb = 6.0f;
    s.settings.smoothHz = 9000.0f;
    s.settings.slew = 0.3f;
    s.prepare(48000.0, static_cast<int>(state.range(0)));
    s.settings.outputGain = s.compensationGain(1.25f);
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1.5f * static_cast<float>(std::sin(0.05 * i));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.process(x[i++ & 4095]));
}
BENCHMARK(BM_SaturatorProcess)->Arg(0)->Arg(1)->Arg(2);

void BM_SaturatorCompensationGain(benchmark::State& state) {
    ov::OversamplingSaturator s;
    s.settings.bias = 0.2f;
    s.prepare(48000.0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(s.compensationGain(1.25f));
}
BENCHMARK(BM_SaturatorCompensationGain);

}  // namespace
