// The modulation slot and the string ensemble per stereo sample at 48 kHz (time per iteration =
// ns per stereo sample): CHORUS, FLANGER and PHASER (4 and 12 stages) with the SINE LFO, the
// chorus with a TRI and a LORENZ LFO, and the three-voice ensemble (SINE and TRI). Depth 0.7,
// feedback 0.5, mix 0.5, spread 1, 0.5 Hz.
// As counters, the figures measured from the output at 48 kHz:
//   BM_EnsembleDelay     the delay found by cross-correlating the wet output with white noise at
//                        depth 0 (against the brigade's 15 ms), and the clock's sweep at depth 1
//                        as the voices' delay range (ms);
//   BM_FlangerComb       the first three notches of the depth-0 flanger, half dry, found in its
//                        measured response, against 1 / (2 x 5.05 ms) x (1, 3, 5);
//   BM_PhaserNotches     the first notch of the depth-0 phaser for 4, 6, 8 and 12 stages, found
//                        in its measured response (Hz).
#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/ensemble.h"
#include "fx/modulation.h"

namespace {

constexpr double kRate = 48000.0;

std::vector<float> signal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = 0.3f * static_cast<float>(std::sin(0.031 * i));
    return x;
}

ov::ModulationSettings modulationSettings(int32_t mode, int32_t stagesIndex, int32_t shape, float depth, float mix,
                                          float feedback) {
    ov::ModulationSettings s;
    s.bypassed = false;
    s.mode = mode;
    s.rate = 0.5f;
    s.depth = depth;
    s.feedback = feedback;
    s.mix = mix;
    s.spread = 1.0f;
    s.stages = stagesIndex;
    s.lfoShape = shape;
    return s;
}

std::unique_ptr<ov::Modulation> makeModulation(const ov::ModulationSettings& s) {
    auto m = std::make_unique<ov::Modulation>();
    m->prepare(kRate);
    m->setSettings(s);
    m->reset();
    return m;
}

// args: mode, stages index, LFO shape.
void BM_ModulationStereo(benchmark::State& state) {
    auto m = makeModulation(modulationSettings(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                               static_cast<int32_t>(state.range(2)), 0.7f, 0.5f, 0.5f));
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        float l = x[i & 4095], r = x[(i + 7) & 4095];
        ++i;
        m->processStereo(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_ModulationStereo)
    ->ArgNames({"mode", "stages", "shape"})
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({2, 3, 0})
    ->Args({0, 0, 1})
    ->Args({0, 0, 7});

std::unique_ptr<ov::Ensemble> makeEnsemble(float depth, float mix, int32_t shape, float feedback = 0.5f) {
    ov::EnsembleSettings s;
    s.bypassed = false;
    s.rate = 0.5f;
    s.depth = depth;
    s.mix = mix;
    s.feedback = feedback;
    s.spread = 1.0f;
    s.lfoShape = shape;
    auto e = std::make_unique<ov::Ensemble>();
    e->prepare(kRate);
    e->setSettings(s);
    e->reset();
    return e;
}

// arg: LFO shape.
void BM_EnsembleStereo(benchmark::State& state) {
    auto e = makeEnsemble(0.7f, 0.5f, static_cast<int32_t>(state.range(0)));
    const std::vector<float> x = signal();
    std::size_t i = 0;
    for (auto _ : state) {
        float l = x[i & 4095], r = x[(i + 7) & 4095];
        ++i;
        e->processStereo(l, r);
        benchmark::DoNotOptimize(l);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_EnsembleStereo)->ArgNames({"shape"})->Arg(0)->Arg(1);

// The ensemble as the chain runs it: processStereoRun over 512-sample blocks at the slot's
// default controls (0.5 Hz SINE, depth 0.5, feedback 0, mix 0.5, spread 1); time per iteration =
// ns per stereo sample.
void BM_EnsembleStereoRun(benchmark::State& state) {
    constexpr int32_t kBlock = 512;
    auto e = makeEnsemble(0.5f, 0.5f, 0, 0.0f);
    const std::vector<float> x = signal();
    std::vector<float> l(kBlock), r(kBlock);
    std::size_t i = 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < kBlock; ++k, ++i) {
            l[static_cast<std::size_t>(k)] = x[i & 4095];
            r[static_cast<std::size_t>(k)] = x[(i + 7) & 4095];
        }
        e->processStereoRun(l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
    }
    state.counters["nsPerSample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EnsembleStereoRun);

std::vector<float> whiteNoise(std::size_t n) {
    std::vector<float> x(n);
    uint32_t seed = 2463534242u;
    for (float& v : x) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        v = 0.2f * static_cast<float>(static_cast<int32_t>(seed) * 0x1p-31);
    }
    return x;
}

void BM_EnsembleDelay(benchmark::State& state) {
    double lagMs = 0.0, loMs = 0.0, hiMs = 0.0;
    for (auto _ : state) {
        auto e = makeEnsemble(0.0f, 1.0f, 0);
        const std::vector<float> in = whiteNoise(24000);
        std::vector<float> out(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = e->processMono(in[i]);
        int32_t best = 0;
        double bestValue = -1e300;
        for (int32_t lag = 0; lag < 1200; ++lag) {
            double c = 0.0;
            for (std::size_t i = 4000; i < in.size(); ++i) c += static_cast<double>(out[i]) * in[i - static_cast<std::size_t>(lag)];
            if (c > bestValue) {
                bestValue = c;
                best = lag;
            }
        }
        lagMs = best * 1000.0 / kRate;
        auto swept = makeEnsemble(1.0f, 1.0f, 0);
        loMs = 1e300;
        hiMs = 0.0;
        for (int32_t i = 0; i < 96000; ++i) {  // one cycle at 0.5 Hz
            swept->processMono(0.0f);
            const double ms = swept->currentDelayMs();
            loMs = std::min(loMs, ms);
            hiMs = std::max(hiMs, ms);
        }
    }
    state.counters["xcorr_delay_ms"] = lagMs;
    state.counters["brigade_delay_ms"] = 15.0;
    state.counters["depth1_min_ms"] = loMs;
    state.counters["depth1_max_ms"] = hiMs;
}
BENCHMARK(BM_EnsembleDelay)->Iterations(1)->Unit(benchmark::kMillisecond);

// Magnitude response of a static (depth 0) setting from its impulse response, on a 1 Hz grid,
// and the first `count` local minima below -20 dB.
std::vector<double> notches(const ov::ModulationSettings& s, double maxHz, int32_t count) {
    auto m = makeModulation(s);
    std::vector<double> h(16384);
    for (std::size_t i = 0; i < h.size(); ++i) h[i] = m->processMono(i == 0 ? 1.0f : 0.0f);
    const auto magnitude = [&](double hz) {
        std::complex<double> acc;
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi * hz / kRate);
        std::complex<double> w = 1.0;
        for (double v : h) {
            acc += v * w;
            w *= step;
        }
        return std::abs(acc);
    };
    std::vector<double> found;
    double prev2 = magnitude(1.0), prev = magnitude(2.0);
    for (double hz = 3.0; hz < maxHz && static_cast<int32_t>(found.size()) < count; hz += 1.0) {
        const double now = magnitude(hz);
        if (prev < prev2 && prev <= now && prev < 0.1) {
            // Refine the minimum between the neighbours by a parabola through the three points.
            const double denom = prev2 - 2.0 * prev + now;
            found.push_back(hz - 1.0 + (denom != 0.0 ? 0.5 * (prev2 - now) / denom : 0.0));
        }
        prev2 = prev;
        prev = now;
    }
    return found;
}

void BM_FlangerComb(benchmark::State& state) {
    std::vector<double> found;
    for (auto _ : state) found = notches(modulationSettings(1, 0, 0, 0.0f, 0.5f, 0.0f), 600.0, 3);
    const double expected = 1.0 / (2.0 * 0.00505);
    for (std::size_t k = 0; k < found.size(); ++k) {
        state.counters["notch" + std::to_string(k + 1) + "_hz"] = found[k];
        state.counters["expected" + std::to_string(k + 1) + "_hz"] = expected * static_cast<double>(2 * k + 1);
    }
}
BENCHMARK(BM_FlangerComb)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PhaserNotches(benchmark::State& state) {
    const int32_t stagesIndex = static_cast<int32_t>(state.range(0));
    std::vector<double> found;
    for (auto _ : state) found = notches(modulationSettings(2, stagesIndex, 0, 0.0f, 0.5f, 0.0f), 20000.0, 2);
    state.counters["stages"] = ov::ModulationLine::kStageCounts[stagesIndex];
    for (std::size_t k = 0; k < found.size(); ++k) state.counters["notch" + std::to_string(k + 1) + "_hz"] = found[k];
}
BENCHMARK(BM_PhaserNotches)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
