// The cabinet per sample at 48 and 96 kHz: the convolution alone (STOCK microphone at the cap,
// close), with the five-biquad microphone chain, while a kernel crossfade runs (both
// convolvers; a new kernel is requested every 4096 samples), with the size stage moving (BIG412,
// its 15 stages and 3 comb taps, the size switching between 1.5 and 2.5 every 4096 samples, so
// the cascade is rebuilt every 32 samples most of the time), with the six reflections on, with
// the air room on (the shipped room's 18 taps, process() adding the room) and with the room's
// shape gliding back and forth across the 0.25 segment boundary every 512 samples (morph taps
// retargeted every 32 samples; counter "taps" is the mean number read per sample).
// Time per iteration = ns per sample.
// BM_AirMorphTapSum: the two tap sums of a full 54-tap morph set, the most a segment change can
// read (ns per sample).
// BM_CabPrepare: building the ten kernels, their display bands and both convolvers at a rate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "fx/cabinet/cab.h"

namespace {

enum Mode { kConvolution = 0, kMicrophone = 1, kCrossfading = 2, kSizeMoving = 3, kReflections = 4, kRoom = 5, kRoomMorph = 6 };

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
    if (mode == kRoom || mode == kRoomMorph) s.air = 0.8f;
    if (mode == kRoomMorph) s.roomShape = 0.1f;
    cab->setSettings(s);
    double taps = 0.0;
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
        if (mode == kRoomMorph && (i & 511) == 0) {
            s.roomShape = (i & 512) != 0 ? 0.4f : 0.1f;
            cab->setSettings(s);
        }
        benchmark::DoNotOptimize(cab->process(x[i & 4095]));
        if (mode == kRoom) taps += cab->airRoom().tapCount();
        if (mode == kRoomMorph) taps += cab->airRoom().morphTapCount();
        ++i;
    }
    if (mode >= kRoom) state.counters["taps"] = taps / static_cast<double>(std::max<std::size_t>(i, 1));
}
BENCHMARK(BM_CabSample)->ArgNames({"mode", "rate"})->ArgsProduct({{kConvolution, kMicrophone, kCrossfading, kSizeMoving, kReflections, kRoom, kRoomMorph}, {48000, 96000}});

// The default cabinet (the convolution alone) as the chain runs it: processRun over 512-sample
// blocks at 48 kHz; counter nsPerSample.
void BM_CabRun(benchmark::State& state) {
    constexpr int32_t kBlock = 512;
    auto cab = std::make_unique<ov::Cab>();
    cab->prepare(48000.0);
    ov::CabSettings s;
    s.off = false;
    cab->setSettings(s);
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * static_cast<float>(std::sin(0.031 * i));
    std::vector<float> y(kBlock);
    std::size_t at = 0;
    for (auto _ : state) {
        cab->processRun(x.data() + at, y.data(), kBlock);
        benchmark::DoNotOptimize(y.data());
        at = (at + kBlock) & 4095;
    }
    state.counters["nsPerSample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CabRun);

void BM_AirMorphTapSum(benchmark::State& state) {
    constexpr int32_t kTaps = ov::CabAirRoom::kMaxMorphTaps;
    std::vector<float> line(16384);
    for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    float delays[kTaps], gains[kTaps];
    for (int32_t k = 0; k < kTaps; ++k) {
        delays[k] = 40.0f + 73.3f * static_cast<float>(k);
        gains[k] = 0.13f;
    }
    int32_t w = 0;
    float offset = 0.0f;
    for (auto _ : state) {
        w = (w + 1) & 16383;
        offset = offset > 30.0f ? -30.0f : offset + 0.01f;
        const ov::AirLineView view{line.data(), 16384, w};
        benchmark::DoNotOptimize(ov::sumMorphTaps(view, 1.7f, offset, delays, gains, 0, 24) +
                                 ov::sumMorphTaps(view, 1.7f, -offset, delays, gains, 24, kTaps));
    }
}
BENCHMARK(BM_AirMorphTapSum);

void BM_CabPrepare(benchmark::State& state) {
    auto cab = std::make_unique<ov::Cab>();
    for (auto _ : state) {
        cab->prepare(static_cast<double>(state.range(0)));
        benchmark::DoNotOptimize(cab->partitions());
    }
}
BENCHMARK(BM_CabPrepare)->ArgNames({"rate"})->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

}  // namespace
