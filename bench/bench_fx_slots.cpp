// Each of the six common effects (stomp box, amplifier, cabinet, reverb, tape delay, ensemble)
// through the whole engine at 48 kHz stereo, at its default setting and at its heaviest model,
// alone, and the six together at their defaults. The signal is the external input routed into the
// effects chain (no voice sounds, so the time is the chain's): a chord of four sawtooths (C3, G3,
// C4, E4 at 0.06 each) struck every half second and decaying by 40 dB over it, as a synth's
// chords reach the chain. Case "none" is the chain with every effect off, the floor to subtract.
// Time per iteration is one block of 256 samples; the counter nsPerSample divides it by 256, and
// percentOfCore is the share of one core the case takes at 48 kHz.
//
// Heaviest models: the pedal's KLON and FACE (16x with Newton solves); the amplifier's HI-GAIN
// and ROAR; the cabinet with the RIBBON microphone, the reflections and the air room; the
// reverb's ROOM with the shimmer; the tape in TAPE mode with diffusion; the modulation slot's
// 12-stage PHASER (the ensemble has no heavier setting).
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"

namespace {

constexpr int32_t kBlock = 256;
constexpr double kRate = 48000.0;

using Setting = std::pair<const char*, float>;

struct Case {
    const char* name;
    std::vector<Setting> settings;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"none", {}},
        {"stomp SCREAM (default)", {{"stomp_on", 1}}},
        {"stomp KLON", {{"stomp_on", 1}, {"stomp_circuit", 4}}},
        {"stomp FACE", {{"stomp_on", 1}, {"stomp_circuit", 5}}},
        {"amp CLEAN (default)", {{"amp_on", 1}}},
        {"amp HI-GAIN", {{"amp_on", 1}, {"amp_model", 3}}},
        {"amp ROAR", {{"amp_on", 1}, {"amp_model", 6}}},
        {"cab (default)", {{"cab_on", 1}}},
        {"cab RIBBON, reflections, room", {{"cab_on", 1}, {"cab_mic", 3}, {"cab_size_reso", 1}, {"cab_air", 2}}},
        {"reverb HALL (default)", {{"plate_on", 1}}},
        {"reverb ROOM, shimmer", {{"plate_on", 1}, {"plate_velm_mode", 9}, {"plate_velm_shimmer", 1}}},
        {"tape TAPE (default)", {{"tape_on", 1}}},
        {"tape TAPE, diffusion", {{"tape_on", 1}, {"tape_diffusion", 1}}},
        {"ensemble (default)", {{"modfx_on", 1}, {"modfx_mode", 3}}},
        {"modulation PHASER 12", {{"modfx_on", 1}, {"modfx_mode", 2}, {"modfx_stages", 3}}},
        {"six effects (defaults)",
         {{"stomp_on", 1}, {"amp_on", 1}, {"cab_on", 1}, {"plate_on", 1}, {"tape_on", 1}, {"modfx_on", 1}, {"modfx_mode", 3}}},
    };
    return all;
}

int32_t indexOf(OvEngine* e, const char* id) { return reinterpret_cast<ov::Engine*>(e)->findParam(id); }

// One second of struck chords, the input the chain hears.
std::vector<float> chords() {
    std::vector<float> x(static_cast<size_t>(kRate));
    const double notes[] = {130.81, 196.0, 261.63, 329.63};
    for (size_t i = 0; i < x.size(); ++i) {
        const double t = static_cast<double>(i % (x.size() / 2)) / kRate;
        double s = 0.0;
        for (const double f : notes) s += 2.0 * std::fmod(f * static_cast<double>(i) / kRate, 1.0) - 1.0;
        x[i] = static_cast<float>(0.06 * s * std::exp(-9.2 * t));
    }
    return x;
}

void BM_FxSlot(benchmark::State& state) {
    const Case& c = cases()[static_cast<size_t>(state.range(0))];
    state.SetLabel(c.name);
    OvEngine* e = ov_create(kRate);
    ov_set_param(e, indexOf(e, "ext_route"), 3.0f);  // the input through the effects
    for (const auto& [id, value] : c.settings) {
        const int32_t index = indexOf(e, id);
        if (index < 0) {
            state.SkipWithError(id);
            ov_destroy(e);
            return;
        }
        ov_set_param(e, index, value);
    }
    const std::vector<float> x = chords();
    std::vector<float> l(kBlock), r(kBlock);
    size_t at = 0;
    for (auto _ : state) {
        ov_render_io_stereo(e, x.data() + at, l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
        at = at + 2 * kBlock <= x.size() ? at + kBlock : 0;
    }
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    state.counters["nsPerSample"] = benchmark::Counter(samples * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // Seconds of CPU per second of audio, as a percentage.
    state.counters["percentOfCore"] =
        benchmark::Counter(samples / kRate * 0.01, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    ov_destroy(e);
}
BENCHMARK(BM_FxSlot)->ArgName("case")->Apply([](benchmark::internal::Benchmark* b) {
    for (size_t i = 0; i < cases().size(); ++i) b->Arg(static_cast<int64_t>(i));
});

}  // namespace
