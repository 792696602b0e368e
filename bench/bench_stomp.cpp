// The pedal per base-rate sample at 48 kHz, one circuit at a time (SCREAM, RAT, KLON and FACE at
// 16x, MUFF and OPMUFF at 4x), driven hard by a decaying 110 Hz sawtooth (a plucked low string)
// so the solvers work; FACE also with the general 4x4 solver forced; and the idle tick the chain
// runs while it sleeps. Time per iteration = ns per sample. KLON and FACE report their mean
// Newton iterations per 16x sample and the share of flagged samples as counters.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "fx/stomp/stomp.h"

namespace {

std::unique_ptr<ov::Stomp> makePedal(int32_t circuit) {
    auto p = std::make_unique<ov::Stomp>();
    p->prepare(48000.0);
    ov::StompSettings s;
    s.off = false;
    s.circuit = s.circuitModel = circuit;
    s.drive = 30.0f;
    s.tone = 0.6f;
    p->setSettings(s);
    return p;
}

// One second of plucks: a 110 Hz sawtooth decaying by 60 dB over each half second.
std::vector<float> plucks() {
    std::vector<float> x(48000);
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i % 24000) / 48000.0;
        const double saw = 2.0 * std::fmod(110.0 * t, 1.0) - 1.0;
        x[i] = static_cast<float>(0.8 * saw * std::exp(-13.8 * t));
    }
    return x;
}

void BM_StompCircuit(benchmark::State& state) {
    auto p = makePedal(static_cast<int32_t>(state.range(0)));
    p->setForceGeneralSolver(state.range(1) != 0);
    const std::vector<float> x = plucks();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(p->process(x[i]));
        i = i + 1 == x.size() ? 0 : i + 1;
    }
    if (p->solverStats().solved > 0) {
        state.counters["iterations"] = p->solverStats().meanIterations();
        state.counters["flagged"] = p->solverStats().flaggedShare();
    }
}
BENCHMARK(BM_StompCircuit)
    ->ArgNames({"circuit", "general"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({3, 0})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({5, 1});

// The pedal as the chain's mono front runs it: processRun over blocks of 256 samples, at the
// default controls (drive 1, tone 0.5) settled, for SCREAM, RAT and KLON. Time per iteration =
// ns per sample.
void BM_StompRun(benchmark::State& state) {
    constexpr int32_t kBlock = 256;
    auto p = std::make_unique<ov::Stomp>();
    p->prepare(48000.0);
    ov::StompSettings s;
    s.off = false;
    s.circuit = s.circuitModel = static_cast<int32_t>(state.range(0));
    p->setSettings(s);
    p->process(0.0f);
    ++s.primeClears;  // the next prime snaps the controls onto their targets
    p->setSettings(s);
    const std::vector<float> x = plucks();
    std::vector<float> y(kBlock);
    std::size_t at = 0;
    for (auto _ : state) {
        p->processRun(x.data() + at, y.data(), kBlock);
        benchmark::DoNotOptimize(y.data());
        at = at + 2 * kBlock <= x.size() ? at + kBlock : 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBlock);
    state.counters["nsPerSample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StompRun)->ArgName("circuit")->Arg(0)->Arg(2)->Arg(4);

// The left and right pedals of a stereo chain, each with its own plucks (the right a quarter
// second later): one after the other (paired 0) or through Stomp::processPair (paired 1).
// Time per iteration = ns per stereo sample.
void BM_StompStereo(benchmark::State& state) {
    const auto circuit = static_cast<int32_t>(state.range(0));
    auto l = makePedal(circuit);
    auto r = makePedal(circuit);
    const bool paired = state.range(1) != 0;
    const std::vector<float> x = plucks();
    const std::size_t offset = x.size() / 4;
    std::size_t i = 0;
    for (auto _ : state) {
        float a = x[i];
        float b = x[(i + offset) % x.size()];
        if (paired) {
            ov::Stomp::processPair(*l, *r, a, b);
        } else {
            a = l->process(a);
            b = r->process(b);
        }
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        i = i + 1 == x.size() ? 0 : i + 1;
    }
}
BENCHMARK(BM_StompStereo)->ArgNames({"circuit", "paired"})->Args({0, 0})->Args({0, 1})->Args({2, 0})->Args({2, 1})->Args({4, 0})->Args({4, 1});

void BM_StompIdleTick(benchmark::State& state) {
    auto p = makePedal(ov::StompSettings::kScream);
    for (auto _ : state) {
        p->idleTick();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StompIdleTick);

}  // namespace
