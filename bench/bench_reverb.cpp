// The reverb engine per stereo frame, for each of the ten algorithms at 48 and 96 kHz with the
// room-shape layer off (shape 0) and on (shape 0.5; 49 more taps per ear). The slot's constructed
// settings otherwise (mix 0.35, decay 6 s, size 1.35, modulation 0.35 at 0.5 Hz, half random).
// Time per iteration = ns per stereo frame. BM_ReverbFrameDynamics: one stereo frame at 48 kHz
// with the shimmer's two voices, ducking and clarity on (algorithm as given, shape off).
// BM_ReverbBlock: the default record in runs of 64 frames, as the effects chain calls it.
// BM_ReverbBuild: constructing an engine (ten networks allocated and cleared); its counter is
// the engine's buffer memory. BM_ReverbRebuild: the slot's in-place rebuild of a used engine.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/reverb/reverb_engine.h"

namespace {

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

void BM_ReverbFrame(benchmark::State& state) {
    ov::ReverbSettings s;
    s.model = static_cast<int32_t>(state.range(0));
    s.shape = state.range(2) != 0 ? 0.5 : 0.0;
    auto engine = std::make_unique<ov::ReverbEngine>(static_cast<double>(state.range(1)), s);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    float l = 0.0f, r = 0.0f;
    for (auto _ : state) {
        engine->processFrame(x[i & 4095], x[(i + 100) & 4095], l, r);
        ++i;
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReverbFrame)
    ->ArgNames({"algorithm", "rate", "shape"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {48000, 96000}, {0, 1}});

// The slot's call in the effects chain: runs of 64 frames (Plate::kRunBlock) at 48 kHz, the
// default record (the algorithm as given); 512 frames per iteration. Time per iteration / 512 =
// ns per stereo frame (the counter).
void BM_ReverbBlock(benchmark::State& state) {
    ov::ReverbSettings s;
    s.model = static_cast<int32_t>(state.range(0));
    auto engine = std::make_unique<ov::ReverbEngine>(48000.0, s);
    const std::vector<float> x = signal();
    std::vector<float> l(512), r(512);
    std::size_t at = 0;
    for (auto _ : state) {
        for (std::size_t k = 0; k < 512; k += 64)
            engine->process(x.data() + at + k, x.data() + ((at + 1024) & 4095) + k, l.data() + k, r.data() + k, 64);
        at = (at + 512) & 2047;
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 512.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReverbBlock)->ArgName("algorithm")->Arg(0)->Arg(4);

void BM_ReverbFrameDynamics(benchmark::State& state) {
    ov::ReverbSettings s;
    s.model = static_cast<int32_t>(state.range(0));
    s.shimmer = 0.6;
    s.shimPitch = 12.0;
    s.shimPitch2 = 7.0;
    s.duckDb = 12.0;
    s.duckThresholdDb = -30.0;
    s.clarity = 0.8;
    auto engine = std::make_unique<ov::ReverbEngine>(48000.0, s);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    float l = 0.0f, r = 0.0f;
    for (auto _ : state) {
        engine->processFrame(x[i & 4095], x[(i + 100) & 4095], l, r);
        ++i;
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ReverbFrameDynamics)->ArgName("algorithm")->DenseRange(0, 9);

void BM_ReverbRebuild(benchmark::State& state) {
    auto engine = std::make_unique<ov::ReverbEngine>(static_cast<double>(state.range(0)), ov::ReverbSettings{});
    ov::ReverbSettings s;
    int32_t k = 0;
    for (auto _ : state) {
        s.model = k++ % 10;
        engine->rebuild(s);
        benchmark::DoNotOptimize(engine.get());
    }
}
BENCHMARK(BM_ReverbRebuild)->ArgName("rate")->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

void BM_ReverbBuild(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto engine = std::make_unique<ov::ReverbEngine>(rate, ov::ReverbSettings{});
        bytes = engine->bufferBytes();
        benchmark::DoNotOptimize(engine.get());
    }
    state.counters["MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReverbBuild)->ArgName("rate")->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

}  // namespace
