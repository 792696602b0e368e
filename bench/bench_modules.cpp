// The voice's control and utility modules, one process call per iteration through the module
// interface (as the voice graph calls them): ns per sample at 48 kHz.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "modules/adsr.h"
#include "modules/combiner.h"
#include "modules/env_cutoff_depth.h"
#include "modules/ext_input_source.h"
#include "modules/feedback_hop.h"
#include "modules/lfo.h"
#include "modules/mixer.h"
#include "modules/ramp.h"
#include "modules/sample_hold.h"
#include "modules/scale.h"
#include "modules/shaper.h"
#include "modules/shaper_tap.h"
#include "modules/slew.h"
#include "modules/sum.h"
#include "modules/tap.h"
#include "modules/value_source.h"
#include "modules/vca.h"

namespace {

constexpr double kRate = 48000.0;

// 4096 frames of 8 distinct sines, read round-robin as module inputs.
struct Inputs {
    std::vector<float> frames;
    Inputs() : frames(4096 * 8) {
        for (int i = 0; i < 4096; ++i) {
            for (int p = 0; p < 8; ++p) {
                frames[i * 8 + p] =
                    static_cast<float>(0.8 * std::sin(2.0 * std::numbers::pi * (110.0 + 61.0 * p) / kRate * i));
            }
        }
    }
    const float* frame(int i) const { return &frames[(i & 4095) * 8]; }
};

template <class M>
void runModule(benchmark::State& state, M& m) {
    static const Inputs inputs;
    float out[2] = {};
    float acc = 0.0f;
    int i = 0;
    for (auto _ : state) {
        m.process(inputs.frame(i++), out);
        acc += out[0];
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}

// Envelope held in a looping attack-decay cycle so every sample does contour work.
// Arguments: personality 0 ANALOG / 1 SNAP, punch x 100.
void BM_Adsr(benchmark::State& state) {
    ov::Adsr env;
    env.prepare(kRate);
    env.setSnap(state.range(0) != 0);
    env.setPunch(static_cast<float>(state.range(1)) / 100.0f);
    env.setAttack(0.01f);
    env.setDecay(0.05f);
    env.setSustain(0.5f);
    env.setLoop(true);
    env.gateOn(false, true);
    runModule(state, env);
}
BENCHMARK(BM_Adsr)->ArgsProduct({{0, 1}, {0, -75, 60}})->ArgNames({"snap", "punch"});

// Argument: shape 0..8; analog amount 0.5 on the periodic shapes, smoothing on the random ones.
void BM_Lfo(benchmark::State& state) {
    const auto shape = static_cast<int32_t>(state.range(0));
    ov::Lfo lfo;
    lfo.prepare(kRate);
    lfo.seed(1234);
    lfo.setShape(shape);
    lfo.setRate(5.0);
    lfo.setAnalog(state.range(1) != 0 ? 0.5f : 0.0f);
    lfo.setSmooth(0.3f);
    runModule(state, lfo);
}
BENCHMARK(BM_Lfo)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0}})->ArgNames({"shape", "analog"});
BENCHMARK(BM_Lfo)->ArgsProduct({{0, 4}, {1}})->ArgNames({"shape", "analog"});

// Chaotic shapes at a very high rate: the capped 8 RK4 steps per sample.
void BM_LfoChaosCapped(benchmark::State& state) {
    ov::Lfo lfo;
    lfo.prepare(kRate);
    lfo.seed(1234);
    lfo.setShape(static_cast<int32_t>(state.range(0)));
    lfo.setRate(30000.0);
    runModule(state, lfo);
}
BENCHMARK(BM_LfoChaosCapped)->Arg(ov::Lfo::kLorenz)->Arg(ov::Lfo::kRossler)->ArgName("shape");

void BM_LfoTickControlRate(benchmark::State& state) {
    ov::Lfo lfo;
    lfo.prepare(kRate);
    lfo.setRate(5.0);
    float acc = 0.0f;
    for (auto _ : state) acc += lfo.tickControlRate();
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LfoTickControlRate);

// Arguments: fan on, drive x 100.
void BM_Mixer(benchmark::State& state) {
    ov::Mixer mixer;
    for (int k = 0; k < 8; ++k) mixer.setGain(k, 0.4f);
    mixer.setLeak(0.2f);
    const float pans[4] = {-0.5f, 0.5f, -0.2f, 0.8f};
    mixer.setPans(state.range(0) != 0, pans, 1.0f);
    mixer.setDrive(static_cast<float>(state.range(1)) / 100.0f);
    mixer.prepare(kRate);
    runModule(state, mixer);
}
BENCHMARK(BM_Mixer)->ArgsProduct({{0, 1}, {0, 70}})->ArgNames({"fan", "drive"});

// Arguments: quality 0..4, curve 0 TUBE .. 3 FOLD; mix 1.
void BM_Shaper(benchmark::State& state) {
    ov::Shaper shaper;
    shaper.setQuality(static_cast<int32_t>(state.range(0)));
    shaper.setCurve(static_cast<int32_t>(state.range(1)));
    shaper.setDrive(20.0f);
    shaper.setMix(1.0f);
    shaper.prepare(kRate);
    runModule(state, shaper);
}
BENCHMARK(BM_Shaper)->ArgsProduct({{0, 2, 3, 4}, {0, 1, 2, 3}})->ArgNames({"quality", "curve"});

// A quality change across the families every 96 samples: the shaper runs both kernels always.
void BM_ShaperCrossfading(benchmark::State& state) {
    ov::Shaper shaper;
    shaper.setDrive(20.0f);
    shaper.setMix(1.0f);
    shaper.prepare(kRate);
    static const Inputs inputs;
    float out[2] = {};
    float acc = 0.0f;
    int i = 0;
    for (auto _ : state) {
        if (shaper.transition() == 0) shaper.setQuality(shaper.quality() >= 3 ? 1 : 4);
        shaper.process(inputs.frame(i++), out);
        acc += out[0];
    }
    benchmark::DoNotOptimize(acc);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ShaperCrossfading);

void BM_RampFreeRunning(benchmark::State& state) {
    ov::Ramp ramp;
    ramp.prepare(kRate);
    ramp.setRise(0.01f);
    ramp.setFall(0.02f);
    ramp.setRest(0.005f);
    runModule(state, ramp);
}
BENCHMARK(BM_RampFreeRunning);

void BM_SampleHold(benchmark::State& state) {
    ov::SampleHold sh;
    sh.prepare(kRate);
    sh.setExternalClock(state.range(0) != 0);
    sh.setRate(50.0);
    sh.setDroop(0.5f);
    runModule(state, sh);
}
BENCHMARK(BM_SampleHold)->Arg(0)->Arg(1)->ArgName("external");

void BM_Slew(benchmark::State& state) {
    ov::Slew lag;
    lag.prepare(kRate);
    lag.setExponential(state.range(0) != 0);
    lag.setRiseTime(0.003);
    lag.setFallTime(0.01);
    runModule(state, lag);
}
BENCHMARK(BM_Slew)->Arg(0)->Arg(1)->ArgName("exponential");

// Arguments: response 0 LINEAR / 1 EXP, with offset and feedthrough (not the plain path).
void BM_Vca(benchmark::State& state) {
    ov::Vca vca;
    vca.setResponse(static_cast<int32_t>(state.range(0)));
    vca.setOffset(0.1f);
    vca.setCvFeedthrough(0.2f);
    runModule(state, vca);
}
BENCHMARK(BM_Vca)->Arg(0)->Arg(1)->ArgName("exp");

void BM_VcaPlain(benchmark::State& state) {
    ov::Vca vca;
    runModule(state, vca);
}
BENCHMARK(BM_VcaPlain);

void BM_Combiner(benchmark::State& state) {
    ov::Combiner comb;
    comb.setOperation(static_cast<int32_t>(state.range(0)));
    runModule(state, comb);
}
BENCHMARK(BM_Combiner)->DenseRange(0, 6)->ArgName("operation");

// The one-line modules, each set up as the voice uses it and run through the same harness.
// Each is a few instructions, so these figures lie close to the harness's own floor.
void setUp(ov::Scale& m, const benchmark::State&) { m.setFactor(0.7f); }
void setUp(ov::Sum&, const benchmark::State&) {}
void setUp(ov::Tap&, const benchmark::State&) {}
void setUp(ov::EnvCutoffDepth& m, const benchmark::State&) {
    m.setDepth(2.0f);
    m.setUseSecond(true);
}
void setUp(ov::ValueSource& m, const benchmark::State&) { m.setValue(0.3f); }
void setUp(ov::FeedbackHop& m, const benchmark::State&) { m.setValue(0.3f); }
void setUp(ov::ExtInputSource& m, const benchmark::State&) {
    static const float sample = 0.25f;
    m.setSource(&sample);
}
// Argument: the tap switched on (running a TUBE shaper at quality 2) or passing through.
void setUp(ov::ShaperTap& m, const benchmark::State& state) {
    static ov::Shaper shaper;
    shaper.setQuality(2);
    shaper.setDrive(20.0f);
    shaper.setMix(1.0f);
    shaper.prepare(kRate);
    m.bind(&shaper);
    m.setEnabled(state.range(0) != 0);
}

template <class M>
void BM_OneLine(benchmark::State& state) {
    M m;
    m.prepare(kRate);
    setUp(m, state);
    runModule(state, m);
}
BENCHMARK_TEMPLATE(BM_OneLine, ov::Scale);
BENCHMARK_TEMPLATE(BM_OneLine, ov::Sum);
BENCHMARK_TEMPLATE(BM_OneLine, ov::Tap);
BENCHMARK_TEMPLATE(BM_OneLine, ov::EnvCutoffDepth);
BENCHMARK_TEMPLATE(BM_OneLine, ov::ShaperTap)->Arg(0)->Arg(1)->ArgName("on");
BENCHMARK_TEMPLATE(BM_OneLine, ov::ExtInputSource);
BENCHMARK_TEMPLATE(BM_OneLine, ov::StackSource);
BENCHMARK_TEMPLATE(BM_OneLine, ov::DriftSource);
BENCHMARK_TEMPLATE(BM_OneLine, ov::FeedbackSource);
BENCHMARK_TEMPLATE(BM_OneLine, ov::FeedbackHop);

}  // namespace
