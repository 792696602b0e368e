// The amplifier per base-rate sample at 48 kHz, one model at a time, on each stage path: full
// (a decaying 110 Hz sawtooth, loud, quality tier 4 and, for the tier sweep, 1..3), low-level
// (the same plucks 40 dB down, voices sounding), quiet (silence with no voice sounding) and
// economy (the loud plucks at quality tier 0). Default trim -12 dB, drive 0.7, presence 0.5.
// Time per iteration = ns per sample; the counter "clipping" is the share of stage evaluations
// with grid current or the tube cut off. BM_AmpStereo: the two instances of a stereo chain.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/amp/amp.h"

namespace {

enum Path : int64_t { kFull = 0, kLowLevel, kQuiet, kEconomy };

std::vector<float> plucks(float gain) {
    std::vector<float> x(48000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i % 24000) / 48000.0;
        const double saw = 2.0 * std::fmod(110.0 * t, 1.0) - 1.0;
        x[i] = static_cast<float>(gain * 0.8 * saw * std::exp(-6.9 * t));
    }
    return x;
}

std::unique_ptr<ov::Amp> makeAmp(int32_t model, Path path, uint8_t tier) {
    auto a = std::make_unique<ov::Amp>();
    a->prepare(48000.0);
    ov::AmpSettings s;
    s.off = false;
    s.model = model;
    s.modelChanges = 1;
    s.setInput(-12.0f);
    s.drive = 0.7f;
    s.presence = 0.5f;
    a->setSettings(s);
    a->setQualityTier(path == kEconomy ? 0 : tier);
    a->setSilentInput(path == kQuiet);
    return a;
}

void BM_Amp(benchmark::State& state) {
    const auto model = static_cast<int32_t>(state.range(0));
    const auto path = static_cast<Path>(state.range(1));
    const auto tier = static_cast<uint8_t>(state.range(2));
    auto a = makeAmp(model, path, tier);
    const std::vector<float> x = path == kQuiet ? std::vector<float>(48000, 0.0f) : plucks(path == kLowLevel ? 0.01f : 1.0f);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a->process(x[i]));
        i = i + 1 == x.size() ? 0 : i + 1;
    }
    state.counters["clipping"] = a->takeMeterReading().clipping;
}

void modelsAndPaths(benchmark::internal::Benchmark* b) {
    b->ArgNames({"model", "path", "tier"});
    for (int64_t m = 0; m < ov::kAmpModelCount; ++m) {
        b->Args({m, kFull, 4});
        b->Args({m, kLowLevel, 4});
        b->Args({m, kQuiet, 4});
        b->Args({m, kEconomy, 0});
    }
    for (int64_t tier = 1; tier <= 3; ++tier) b->Args({3, kFull, tier});
}
BENCHMARK(BM_Amp)->Apply(modelsAndPaths);

// The mono chain's front takes the amplifier over runs of up to 256 samples (Amp::processRun):
// the same plucks at the default quality tier 2, full or low-level. Time per iteration = ns per
// sample.
void BM_AmpRun(benchmark::State& state) {
    constexpr int32_t kRun = 256;
    const auto model = static_cast<int32_t>(state.range(0));
    const auto path = static_cast<Path>(state.range(1));
    auto a = makeAmp(model, path, 2);
    const std::vector<float> x = plucks(path == kLowLevel ? 0.01f : 1.0f);
    std::vector<float> y(kRun);
    std::size_t i = 0;
    for (auto _ : state) {
        a->processRun(x.data() + i, y.data(), kRun);
        benchmark::DoNotOptimize(y.data());
        i = i + 2 * kRun <= x.size() ? i + kRun : 0;
    }
    state.counters["nsPerSample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRun * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AmpRun)->ArgNames({"model", "path"})->ArgsProduct({{0, 3, 6}, {kFull, kLowLevel}});

// The left and right instances of a stereo chain on the full or the low-level path (the right
// channel's plucks a little later), stepped together (together = 1, Amp::processPair) or one
// after the other. Time per iteration = ns per stereo sample.
void BM_AmpStereo(benchmark::State& state) {
    const auto model = static_cast<int32_t>(state.range(0));
    const auto path = static_cast<Path>(state.range(1));
    const bool together = state.range(2) != 0;
    auto left = makeAmp(model, path, 4);
    auto right = makeAmp(model, path, 4);
    const std::vector<float> x = plucks(path == kLowLevel ? 0.01f : 1.0f);
    std::size_t i = 0;
    std::size_t j = x.size() / 3;
    for (auto _ : state) {
        float l = x[i];
        float r = x[j];
        if (together) {
            ov::Amp::processPair(*left, *right, l, r);
        } else {
            l = left->process(l);
            r = right->process(r);
        }
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
        i = i + 1 == x.size() ? 0 : i + 1;
        j = j + 1 == x.size() ? 0 : j + 1;
    }
}
BENCHMARK(BM_AmpStereo)->ArgNames({"model", "path", "together"})->ArgsProduct({{0, 3, 6}, {kFull, kLowLevel}, {0, 1}});

}  // namespace
