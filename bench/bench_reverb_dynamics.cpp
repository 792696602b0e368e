// Not a timing: the reverb's dynamic paths measured at 48 kHz, reported as counters. One
// iteration each (a render of a few seconds).
//   BM_ShimmerOctave (window): a held 440 Hz sine (0.25, 1.5 s) into "HALL" with shimmer 1 at 12
//     semitones, wet only; in the 0.5 s window starting at window x 0.5 s: the 880 Hz cluster's
//     offset from the octave in cents (power-weighted, +-50 cents), its level in dB of full scale,
//     and how far it stands above the same window without shimmer.
//   BM_DuckDepth (duckDb): a loud key (0 dBFS steady level) against threshold -24 dB: the wet
//     reduction in dB against min(24, duckDb).
//   BM_GateHold (decay in tenths of a second): "GATED" after a 0.1 s burst: the time from the last
//     loud sample to the envelope's half-way point, against 0.12 x decay (0.08..1.2 s).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "fx/reverb/reverb_engine.h"
#include "support/tone_level.h"

namespace {

constexpr double kRate = 48000.0;

float sine(std::size_t i, double hz, double amplitude) {
    return static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate));
}

std::vector<float> wetOf(const ov::ReverbSettings& s, std::size_t n, float (*in)(std::size_t)) {
    auto e = std::make_unique<ov::ReverbEngine>(kRate, s);
    std::vector<float> out(n);
    float r = 0.0f;
    for (std::size_t i = 0; i < n; ++i) e->processFrame(in(i), in(i), out[i], r);
    return out;
}

float heldSine(std::size_t i) { return i < 72000 ? sine(i, 440.0, 0.25) : 0.0f; }

void BM_ShimmerOctave(benchmark::State& state) {
    ov::ReverbSettings s;
    s.mix = 1.0;
    s.earlyBypass = 1.0;
    s.decaySeconds = 3.0;
    s.modDepth = 0.0;
    ov::ReverbSettings plain = s;
    s.shimmer = 1.0;
    s.shimPitch = 12.0;
    const auto first = static_cast<std::size_t>(state.range(0)) * 24000;
    ovtest::Band octave, without;
    for (auto _ : state) {
        const std::vector<float> a = wetOf(s, first + 24000, heldSine);
        const std::vector<float> b = wetOf(plain, first + 24000, heldSine);
        octave = ovtest::bandAround(a, first, 24000, 880.0, kRate, 50);
        without = ovtest::bandAround(b, first, 24000, 880.0, kRate, 50);
    }
    state.counters["error_cents"] = octave.centroidCents;
    // The band's power is a sum over 101 one-cent readings of one tone's level.
    state.counters["level_dbfs"] = 10.0 * std::log10(octave.power / 101.0);
    state.counters["over_plain_db"] = 10.0 * std::log10(octave.power / without.power);
}
BENCHMARK(BM_ShimmerOctave)->ArgName("window")->DenseRange(1, 6)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DuckDepth(benchmark::State& state) {
    ov::ReverbSettings s;
    s.mix = 1.0;
    s.duckThresholdDb = -24.0;
    s.duckAttackMs = 5.0;
    ov::ReverbSettings open = s;
    s.duckDb = static_cast<double>(state.range(0));
    auto loud = [](std::size_t) { return 1.0f; };
    double reduction = 0.0;
    for (auto _ : state) {
        const std::vector<float> a = wetOf(s, 48000, +loud);
        const std::vector<float> b = wetOf(open, 48000, +loud);
        double ea = 0.0, eb = 0.0;
        for (std::size_t i = 43200; i < 48000; ++i) {
            ea += double(a[i]) * a[i];
            eb += double(b[i]) * b[i];
        }
        reduction = -10.0 * std::log10(ea / eb);
    }
    state.counters["reduction_db"] = reduction;
    state.counters["error_db"] = reduction - std::min(24.0, static_cast<double>(state.range(0)));
}
BENCHMARK(BM_DuckDepth)->ArgName("duck_db")->Arg(3)->Arg(6)->Arg(12)->Arg(24)->Iterations(1);

void BM_GateHold(benchmark::State& state) {
    const double decay = static_cast<double>(state.range(0)) / 10.0;
    ov::ReverbSettings s;
    s.model = 7;
    s.mix = 1.0;
    s.decaySeconds = decay;
    double held = 0.0;
    for (auto _ : state) {
        auto e = std::make_unique<ov::ReverbEngine>(kRate, s);
        std::size_t lastLoud = 0, half = 0;
        float l = 0.0f, r = 0.0f;
        for (std::size_t i = 0; i < static_cast<std::size_t>(2.0 * kRate); ++i) {
            const float x = i < 4800 ? sine(i, 200.0, 0.5) : 0.0f;
            if (std::fabs(x) > 0.008f) lastLoud = i;
            e->processFrame(x, x, l, r);
            if (half == 0 && i > lastLoud && e->gateEnvelope() < 0.5) half = i;
        }
        held = static_cast<double>(half - lastLoud) / kRate;
    }
    const double expected = std::clamp(0.12 * decay, 0.08, 1.2);
    state.counters["hold_s"] = held;
    state.counters["over_expected_ms"] = (held - expected) * 1000.0;
}
BENCHMARK(BM_GateHold)->ArgName("decay_ds")->Arg(2)->Arg(10)->Arg(22)->Arg(60)->Arg(150)->Iterations(1);

}  // namespace
