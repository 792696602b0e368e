// Sound sources of a voice, per sample at a 96 kHz internal rate (items = samples; read the
// time per item as ns per sample):
//   BM_VaWave/w/sync   VA core at 1234.5 Hz, waveform w (0 SIN .. 3 PLS), sync 0 off or 1 hard
//                      from a 311 Hz master pattern (the sync input of the slave only)
//   BM_VaAnalog        SAW with reset time, jitter, grit, sag and curve all on
//   BM_Wavetable/w     wavetable core at 1234.5 Hz, spectrum w (0 SAW, 1 PLS, 5 GLASS)
//   BM_Noise/t         noise colour t (0 WHITE .. 3 VINYL) at level 1
//   BM_RingMod/m       ring modulator, mode m (0 DIODE with transformer, 1 IDEAL), mix 1
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "modules/noise.h"
#include "modules/osc_slot.h"
#include "modules/osc_wt.h"
#include "modules/ring_mod.h"

namespace {

constexpr double kRate = 96000.0;
constexpr int kBlock = 256;

// The sync input a 311 Hz master would send: its wrap fraction on the samples where it wraps.
std::vector<float> syncPattern(int n) {
    std::vector<float> s(static_cast<size_t>(n), 0.0f);
    double phase = 0.0;
    const double inc = 311.0 / kRate;
    for (float& v : s) {
        if (phase + inc >= 1.0) v = static_cast<float>((1.0 - phase) / inc);
        phase += inc;
        if (phase >= 1.0) phase -= 1.0;
    }
    return s;
}

void BM_VaWave(benchmark::State& state) {
    ov::OscSlot osc;
    osc.setWave(static_cast<int32_t>(state.range(0)));
    osc.setSyncMode(static_cast<int32_t>(state.range(1)));
    osc.prepare(kRate);
    osc.setFrequency(1234.5);
    const std::vector<float> sync = syncPattern(kBlock * 64);
    size_t pos = 0;
    float out[2];
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            const float in[2] = {0.0f, sync[pos]};
            pos = pos + 1 == sync.size() ? 0 : pos + 1;
            osc.process(in, out);
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_VaWave)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

void BM_VaAnalog(benchmark::State& state) {
    ov::OscSlot osc;
    osc.setWave(ov::OscVA::kWaveSaw);
    osc.setResetTimeUs(20.0);
    osc.setResetTrim(0.5);
    osc.setJitter(1.0f);
    osc.setGrit(1.0f);
    osc.setSag(1.0f);
    osc.setCurve(0.5f);
    osc.prepare(kRate);
    osc.setFrequency(1234.5);
    const float in[2] = {0.0f, 0.0f};
    float out[2];
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            osc.process(in, out);
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_VaAnalog);

void BM_Wavetable(benchmark::State& state) {
    ov::wt::OscWt osc;
    osc.setWave(static_cast<int32_t>(state.range(0)));
    osc.setModel(true);
    osc.prepare(kRate);
    osc.setFrequency(1234.5);
    const float in[2] = {0.0f, 0.0f};
    float out[2];
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            osc.process(in, out);
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_Wavetable)->Arg(0)->Arg(1)->Arg(5);

void BM_Noise(benchmark::State& state) {
    ov::Noise noise;
    noise.setType(static_cast<int32_t>(state.range(0)));
    noise.setLevel(1.0f);
    noise.setSeed(99u);
    noise.prepare(kRate);
    float out[1];
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            noise.process(nullptr, out);
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_Noise)->DenseRange(0, 3);

void BM_RingMod(benchmark::State& state) {
    ov::RingMod ring;
    ring.setMode(static_cast<int32_t>(state.range(0)));
    ring.setMix(1.0f);
    ring.prepare(kRate);
    std::vector<float> bus(kBlock), carrier(kBlock);
    for (int i = 0; i < kBlock; ++i) {
        bus[static_cast<size_t>(i)] = static_cast<float>(0.8 * std::sin(0.05 * i));
        carrier[static_cast<size_t>(i)] = static_cast<float>(std::sin(0.013 * i));
    }
    float out[1];
    for (auto _ : state) {
        for (int i = 0; i < kBlock; ++i) {
            const float in[2] = {bus[static_cast<size_t>(i)], carrier[static_cast<size_t>(i)]};
            ring.process(in, out);
            benchmark::DoNotOptimize(out[0]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_RingMod)->Arg(0)->Arg(1);

}  // namespace
