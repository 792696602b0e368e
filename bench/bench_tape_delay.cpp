// The tape delay per sample at 48 kHz, in each mode, mono (the chain's mono path: the mode's
// process, the ducking gain and the mix) and stereo (processStereo), with the diffuser off and
// on. Registry defaults otherwise (wow and flutter 0.35, feedback 0.35, ping-pong 1, 350 ms),
// with the ducker at 0.5 so its follower runs. Time per iteration = ns per (stereo) sample.
// BM_TapeDelayLines reports the memory of both heads' lines and diffusers at 48 and 96 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/tape_delay.h"

namespace {

std::unique_ptr<ov::TapeDelay> makeDelay(int mode, bool diffusion) {
    ov::TapeSettings s;
    s.bypassed = false;
    s.mode = mode;
    s.timeMs = 350.0f;
    s.feedback = 0.35f;
    s.mix = 0.8f;
    s.speed = 7.5f;
    s.drive = 1.0f;
    s.wow = s.flutter = 0.35f;
    s.pingpong = 1.0f;
    s.duckThresholdDb = -24.0f;
    s.duckAttackMs = 10.0f;
    s.duckReleaseMs = 250.0f;
    s.duck = 0.5f;
    s.setDiffusion(diffusion ? 0.5f : 0.0f);
    auto d = std::make_unique<ov::TapeDelay>();
    d->prepare(48000.0);
    d->setSettings(s);
    return d;
}

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

void BM_TapeDelayMono(benchmark::State& state) {
    auto d = makeDelay(static_cast<int>(state.range(0)), state.range(1) != 0);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        const float in = x[i++ & 4095];
        float w = d->tapeCharacter() ? d->processTapeMono(in) : d->processCleanMono(in);
        if (d->ducking()) w *= d->duckGain(in, in);
        benchmark::DoNotOptimize((1.0f - d->mix()) * in + d->mix() * w);
    }
}
BENCHMARK(BM_TapeDelayMono)->ArgNames({"mode", "diffusion"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

void BM_TapeDelayStereo(benchmark::State& state) {
    auto d = makeDelay(static_cast<int>(state.range(0)), state.range(1) != 0);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        float l = x[i & 4095];
        float r = x[(i + 100) & 4095];
        ++i;
        d->processStereo(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TapeDelayStereo)->ArgNames({"mode", "diffusion"})->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

// prepare at the rate (allocation and clearing of every line); the counter is the lines' memory.
void BM_TapeDelayLines(benchmark::State& state) {
    auto d = std::make_unique<ov::TapeDelay>();
    const double rate = static_cast<double>(state.range(0));
    for (auto _ : state) {
        d->prepare(rate);
        benchmark::ClobberMemory();
    }
    state.counters["MiB"] = static_cast<double>(d->lineBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_TapeDelayLines)->ArgName("rate")->Arg(48000)->Arg(96000)->Unit(benchmark::kMillisecond);

}  // namespace
