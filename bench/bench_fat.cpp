// The fat stage at 48 kHz. BM_FatMode: the mono step per sample in each mode at drive 0.6 with
// colour, density, transient, body and the automatic gain on (every stage runs); SQUASH at
// quality tier 0 (clipping at the base rate) and above it (oversampled). BM_FatStereo: the same
// per stereo frame. Time per iteration = ns per (stereo) sample.
// BM_FatSquashLatency (counters): the delay of a small click through SQUASH (wet peak) and of
// the dry path at mix 0, against the latency the processor reports.
// BM_FatCurve (counters): each mode's static curve at inputs 0.25, 0.5, 1, 2 and 4 (TAPE and
// TUBE share the soft curve; TUBE's even term at shape 1; IRON's fold; SQUASH at shape 0 and 1).
// BM_FatTransient (counters): the transient shaper's largest lift or cut in the first 4 ms of a
// drum-like burst at transient +1 and -1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../plugin/src/processor/FxLatency.h"
#include "fx/fat/fat.h"
#include "fx/fat/fat_curves.h"

namespace {

constexpr double kRate = 48000.0;

std::unique_ptr<ov::Fat> makeFat(int32_t mode, bool oversample, float drive = 0.6f, bool everything = true) {
    ov::FatSettings s;
    s.bypassed = false;
    s.mode = mode;
    s.drive = drive;
    s.color = everything ? 0.3f : 0.0f;
    s.shape = everything ? 0.5f : 0.0f;
    s.density = everything ? 0.3f : 0.0f;
    s.transient = everything ? 0.4f : 0.0f;
    s.body = everything ? 0.2f : 0.0f;
    s.setMix(everything ? 0.8f : 1.0f);
    s.autoGain = everything;
    auto f = std::make_unique<ov::Fat>();
    f->prepare(kRate);
    f->setOversample(oversample);
    f->setSettings(s);
    f->reset();
    return f;
}

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.5 * std::sin(0.031 * i) * (0.5 + 0.5 * std::sin(0.0015 * i)));
    return x;
}

// Args: mode, oversample (SQUASH's quality tier above 0).
void BM_FatMode(benchmark::State& state) {
    auto f = makeFat(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(f->processChannel(0, x[i++ & 4095]));
}
BENCHMARK(BM_FatMode)->ArgNames({"mode", "oversample"})->Args({0, 1})->Args({1, 1})->Args({2, 1})->Args({3, 0})->Args({3, 1});

void BM_FatStereo(benchmark::State& state) {
    auto f = makeFat(static_cast<int32_t>(state.range(0)), state.range(1) != 0);
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        float l = x[i & 4095], r = x[(i + 100) & 4095];
        ++i;
        f->processStereo(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_FatStereo)->ArgNames({"mode", "oversample"})->Args({0, 1})->Args({1, 1})->Args({2, 1})->Args({3, 0})->Args({3, 1});

std::size_t peakIndex(ov::Fat& f) {
    std::size_t peak = 0;
    float best = 0.0f;
    for (std::size_t i = 0; i < 256; ++i) {
        const float y = std::fabs(f.processChannel(0, i == 100 ? 1e-3f : 0.0f));
        if (y > best) best = y, peak = i;
    }
    return peak;
}

void BM_FatSquashLatency(benchmark::State& state) {
    double wet = 0.0, dry = 0.0;
    for (auto _ : state) {
        auto f = makeFat(ov::Fat::kSquash, true, 0.5f, false);
        wet = static_cast<double>(peakIndex(*f)) - 100.0;
        auto d = makeFat(ov::Fat::kSquash, true, 0.5f, false);
        ov::FatSettings s;
        s.bypassed = false;
        s.mode = ov::Fat::kSquash;
        s.drive = 0.5f;
        s.setMix(0.0f);
        d->setSettings(s);
        dry = static_cast<double>(peakIndex(*d)) - 100.0;
    }
    state.counters["wetSamples"] = wet;
    state.counters["drySamples"] = dry;
    state.counters["reported"] = fxlatency::kFatSamples;
}
BENCHMARK(BM_FatSquashLatency)->Iterations(1);

void BM_FatCurve(benchmark::State& state) {
    const auto which = static_cast<int32_t>(state.range(0));  // 0 soft, 1 tube shape 1, 2 iron, 3 squash 0, 4 squash 1
    auto curve = [which](double x) {
        switch (which) {
            case 0: return ov::softSaturate(x);
            case 1: {
                const double t = ov::softSaturate(x);
                return t + 0.35 * t * t;
            }
            case 2: return ov::ironFold(x);
            case 3: return ov::squashClip(x, 0.0);
            default: return ov::squashClip(x, 1.0);
        }
    };
    double sum = 0.0;
    for (auto _ : state)
        for (double x = -4.0; x <= 4.0; x += 1.0 / 1024.0) sum += curve(x);
    benchmark::DoNotOptimize(sum);
    for (double x : {0.25, 0.5, 1.0, 2.0, 4.0}) state.counters["at" + std::to_string(x).substr(0, 4)] = curve(x);
}
BENCHMARK(BM_FatCurve)->ArgName("curve")->DenseRange(0, 4);

void BM_FatTransient(benchmark::State& state) {
    const float amount = static_cast<float>(state.range(0));
    double swingDb = 0.0;
    for (auto _ : state) {
        ov::FatSettings s;
        s.bypassed = false;
        s.mode = ov::Fat::kTape;
        s.drive = 0.0f;
        s.transient = amount;
        s.setMix(1.0f);
        ov::Fat f;
        f.prepare(kRate);
        f.setSettings(s);
        f.reset();
        swingDb = 0.0;
        for (std::size_t i = 0; i < 9600; ++i) {
            const double env = i < 1000 ? 0.0 : 0.7 * std::exp(-(i - 1000.0) / 2400.0);
            f.processChannel(0, static_cast<float>(env * std::sin(0.2 * i)));
            const double g = 20.0 * std::log10(f.transientGain());
            if (i >= 1000 && i < 1200 && std::fabs(g) > std::fabs(swingDb)) swingDb = g;
        }
    }
    state.counters["amount"] = amount;
    state.counters["attackSwingDb"] = swingDb;
}
BENCHMARK(BM_FatTransient)->ArgName("transient")->Arg(1)->Arg(-1)->Iterations(1);

}  // namespace
