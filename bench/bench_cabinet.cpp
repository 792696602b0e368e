// The cabinet per sample at 48 and 96 kHz: the convolution alone (STOCK microphone at the cap,
// close), with the five-biquad microphone chain, while a kernel crossfade runs (both
// convolvers; a new kernel is requested every 4096 samples), with the size stage moving (BIG412,
// its 15 stages and 3 comb taps, the size switching between 1.5 and 2.5 every 4096 samples, so
// the cascade is rebuilt every 32 samples most of the time) and with the six reflections on.
// Time per iteration = ns per sample.
// BM_CabPrepare: building the ten kernels, their display bands and both convolvers at a rate.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/cabinet/cab.h"

namespace {

enum Mode { kConvolution = 0, kMicrophone = 1, kCrossfading = 2, kSizeMoving = 3, kReflections = 4 };

void BM_CabSample(benchmark::State& state) {
    const auto mode = static_cast<Mode>(state.range(0));
    auto cab = std::make_unique<ov::Cab>();
    cab->prepare(static_cast<double>(state.range(1)));
    ov::CabSettings s;
    s.off = false;
    if (mode == kMicrophone) {
        s.mic = 3;
        s.micPos = 3.5f;
        s.micDist = 0.8f;
    }
    if (mode == kSizeMoving) {
        s.ir = 9;
        ++s.irRequests;
    }
    if (mode == kReflections) s.sizeReso = 0.7f;
    cab->setSettings(s);
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * static_cast<float>(std::sin(0.031 * i));
    std::size_t i = 0;
    for (auto _ : state) {
        if (mode == kCrossfading && (i & 4095) == 0) {
            s.ir = static_cast<int32_t>((i >> 12) % 10);
            ++s.irRequests;
            cab->setSettings(s);
        }
        if (mode == kSizeMoving && (i & 4095) == 0) {
            s.size = (i & 4096) != 0 ? 1.5f : 2.5f;
            cab->setSettings(s);
        }
        benchmark::DoNotOptimize(cab->process(x[i & 4095]));
        ++i;
    }
}
BENCHMARK(BM_CabSample)->ArgNames({"mode", "rate"})->ArgsProduct({{kConvolution, kMicrophone, kCrossfading, kSizeMoving, kReflections}, {48000, 96000}});

void BM_CabPrepare(benchmark::State& state) {
    auto cab = std::make_unique<ov::Cab>();
    for (auto _ : state) {
        cab->prepare(static_cast<double>(state.range(0)));
        benchmark::DoNotOptimize(cab->partitions());
    }
}
BENCHMARK(BM_CabPrepare)->ArgNames({"rate"})->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

}  // namespace
