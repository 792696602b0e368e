// Oversampling saturator per sample at 1x, 2x and 4x (argument: oversampling exponent), with
// the mixer-style settings (bias, output low-pass) and emphasis on; and a stereo block at 4x,
// channel by channel or as one pair.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "dsp/oversampling_saturator.h"

namespace {

// The mixer-style settings: bias, emphasis and output low-pass on.
void configure(ov::OversamplingSaturator& s, int exponent) {
    s.settings.knee = 1.1f;
    s.settings.asymmetry = 0.8f;
    s.settings.bias = 0.2f;
    s.settings.emphasisDb = 6.0f;
    s.settings.smoothHz = 9000.0f;
    s.settings.slew = 0.3f;
    s.prepare(48000.0, exponent);
    s.settings.outputGain = s.compensationGain(1.25f);
}

void BM_SaturatorProcess(benchmark::State& state) {
    ov::OversamplingSaturator s;
    configure(s, static_cast<int>(state.range(0)));
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 1.5f * static_cast<float>(std::sin(0.05 * i));
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.process(x[i++ & 4095]));
}
BENCHMARK(BM_SaturatorProcess)->Arg(0)->Arg(1)->Arg(2);

// Two channels of a 512-sample block at 4x, as a stereo output runs them (argument 0: each
// channel's block in turn through process(); 1: the two channels sample by sample through
// processPair()). Time per iteration = one block; ns_per_sample per stereo sample.
void BM_SaturatorStereoBlock(benchmark::State& state) {
    ov::OversamplingSaturator sats[2];
    for (ov::OversamplingSaturator& s : sats) configure(s, 2);
    constexpr int kBlock = 512;
    std::vector<float> l(kBlock), r(kBlock);
    const bool paired = state.range(0) != 0;
    int64_t t = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i, ++t) {
            l[static_cast<std::size_t>(i)] = 0.6f * static_cast<float>(std::sin(0.031 * static_cast<double>(t)));
            r[static_cast<std::size_t>(i)] = 0.6f * static_cast<float>(std::sin(0.023 * static_cast<double>(t)));
        }
        if (paired) {
            for (int i = 0; i < kBlock; ++i) ov::OversamplingSaturator::processPair(sats[0], sats[1], l[i], r[i]);
        } else {
            for (float& v : l) v = sats[0].process(v);
            for (float& v : r) v = sats[1].process(v);
        }
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SaturatorStereoBlock)->ArgName("paired")->Arg(0)->Arg(1);

void BM_SaturatorCompensationGain(benchmark::State& state) {
    ov::OversamplingSaturator s;
    s.settings.bias = 0.2f;
    s.prepare(48000.0, 0);
    for (auto _ : state) benchmark::DoNotOptimize(s.compensationGain(1.25f));
}
BENCHMARK(BM_SaturatorCompensationGain);

}  // namespace
