// The effects chain's frame per output sample (one call of an entry): every slot bypassed, the
// character stage on (air, saturation and width at 1), the chain asleep, and the master switch
// off (bypass path). Time per iteration = ns per (stereo) sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/fx_chain.h"

namespace {

// 0 every slot bypassed, 1 character stage fully on, 2 master switch off (bypass path),
// 3 air only, 4 saturation only.
enum Mode { kSlotsBypassed = 0, kCharacterOn = 1, kMasterOff = 2, kAirOnly = 3, kWarmthOnly = 4 };

std::unique_ptr<ov::FxChain> makeChain(int mode) {
    auto chain = std::make_unique<ov::FxChain>();
    if (mode == kCharacterOn) {
        chain->setCharacterAir(1.0f);
        chain->setCharacterWarmth(1.0f);
        chain->setCharacterWidth(1.0f);
    }
    if (mode == kAirOnly) chain->setCharacterAir(1.0f);
    if (mode == kWarmthOnly) chain->setCharacterWarmth(1.0f);
    if (mode == kMasterOff) chain->setMasterOn(false);
    chain->prepare(48000.0);
    chain->setSilentInput(false);
    return chain;
}

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.5f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

void BM_FxChainMono(benchmark::State& state) {
    auto chain = makeChain(static_cast<int>(state.range(0)));
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(chain->processMono(x[i++ & 4095]));
}
BENCHMARK(BM_FxChainMono)
    ->ArgName("mode")
    ->Arg(kSlotsBypassed)
    ->Arg(kCharacterOn)
    ->Arg(kMasterOff)
    ->Arg(kAirOnly)
    ->Arg(kWarmthOnly);

void BM_FxChainMonoToStereo(benchmark::State& state) {
    auto chain = makeChain(static_cast<int>(state.range(0)));
    const std::vector<float> x = signal();
    std::size_t i = 0;
    float l = 0.0f, r = 0.0f;
    for (auto _ : state) {
        chain->processMonoToStereo(x[i++ & 4095], &l, &r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FxChainMonoToStereo)->ArgName("mode")->Arg(kSlotsBypassed)->Arg(kCharacterOn)->Arg(kMasterOff);

void BM_FxChainStereo(benchmark::State& state) {
    auto chain = makeChain(static_cast<int>(state.range(0)));
    const std::vector<float> x = signal();
    std::size_t i = 0;
    float l = 0.0f, r = 0.0f;
    for (auto _ : state) {
        const float v = x[i++ & 4095];
        chain->processStereo(v, -v, &l, &r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FxChainStereo)->ArgName("mode")->Arg(kSlotsBypassed)->Arg(kCharacterOn)->Arg(kMasterOff);

void BM_FxChainStereoDualBus(benchmark::State& state) {
    auto chain = makeChain(static_cast<int>(state.range(0)));
    chain->setBusB(3, true);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    float l = 0.0f, r = 0.0f;
    for (auto _ : state) {
        const float v = x[i++ & 4095];
        chain->processStereoDualBus(v, -v, true, 0.5f * v, v, true, &l, &r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FxChainStereoDualBus)->ArgName("mode")->Arg(kSlotsBypassed)->Arg(kCharacterOn);

// The render loop's runs of 256 samples on the mono-to-stereo entry (beginRun, the chain's front
// run ahead over the coming inputs, one entry call per sample, endRun) with only the EQ working,
// the cheapest slot: mostly the chain's own frame around its slots (the character stage, the
// meter taps and ticks, the output stage) as the six effects take it. Time per iteration = ns per
// sample.
void BM_FxChainRun(benchmark::State& state) {
    constexpr int32_t kRun = 256;
    auto chain = makeChain(kSlotsBypassed);
    chain->eq(0).setOff(false);
    chain->eq(1).setOff(false);
    const std::vector<float> x = signal();
    std::vector<float> l(kRun), r(kRun);
    std::size_t at = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        const float* in = x.data() + at;
        chain->beginRun();
        for (int32_t i = 0, front = 0; i < kRun; ++i) {
            if (i >= front) front = i + chain->runFront(in + i, kRun - i, false);
            chain->processMonoToStereo(in[i], &l[static_cast<std::size_t>(i)], &r[static_cast<std::size_t>(i)]);
        }
        chain->endRun();
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        at = at + 2 * kRun <= x.size() ? at + kRun : 0;
        samples += kRun;
    }
    state.counters["nsPerSample"] =
        benchmark::Counter(static_cast<double>(samples) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FxChainRun);

// Asleep: only the idle ticks and the meter clock run.
void BM_FxChainIdle(benchmark::State& state) {
    auto chain = makeChain(kSlotsBypassed);
    chain->setSilentInput(true);
    float l = 0.0f, r = 0.0f;
    chain->processMonoToStereo(0.5f, &l, &r);
    for (int32_t i = 0; i < chain->idleHold(); ++i) chain->processMonoToStereo(0.0f, &l, &r);
    for (auto _ : state) {
        chain->processMonoToStereo(0.0f, &l, &r);
        benchmark::DoNotOptimize(l);
    }
    if (!chain->idle()) state.SkipWithError("the chain did not stay asleep");
}
BENCHMARK(BM_FxChainIdle);

}  // namespace
