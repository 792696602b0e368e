// Filter models per input sample at 96 kHz: the ladder in each quality tier (arguments: tier,
// and 1 when the cutoff offset sweeps so the coefficients are recomputed every sample, 0 for
// a fixed cutoff) with drive 2 and resonance 3 (the log-cosh grid's cubic), the ladder as the
// default patch sets it in each tier (drive 1, so the exact log cosh below quality 3,
// resonance 0.6, cutoff 1200 Hz, sweeping), the low-pass gate (argument: mode; cutoff
// sweeping, gate level moving), the other circuit models on a full-scale 110 Hz sawtooth (second
// argument 1: cutoff sweeping; the solvers' mean Newton updates per sample reported as
// "newton"; for the OTA cascades, first argument the drive, 1 at the base rate or 3 at twice
// it for the cascade and PRO 3, their mean Newton iterations per input sample; the 15-mode filter
// in each drive character), and the bank's dispatch overhead (the ladder through a bank versus called
// directly), and a filter slot with its stereo twin running (argument: the model, both banks
// alike, cutoff sweeping; the twin filters a second signal). Inputs and sweeps are tabulated
// beforehand, so the loops time the filters alone.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "filters/cem3320.h"
#include "filters/comb_filter.h"
#include "filters/diode_ladder.h"
#include "filters/filter_bank.h"
#include "filters/formant_filter.h"
#include "filters/ladder_filter.h"
#include "filters/lowpass_gate.h"
#include "filters/one_pole_filter.h"
#include "filters/roland_ota.h"
#include "filters/sallen_key.h"
#include "filters/ssm2040.h"
#include "filters/steiner_parker.h"
#include "filters/svf_ota.h"
#include "filters/wasp_filter.h"
#include "filters/xpander.h"
#include "modules/filter_slot.h"

namespace {

constexpr double kRate = 96000.0;

std::vector<float> testSignal() {
    std::vector<float> x(4096);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = static_cast<float>(0.6 * std::sin(0.031 * i) + 0.3 * std::sin(0.2 * i));
    return x;
}

// A slow cutoff sweep in octaves (+-1, period 16384 samples), so the coefficient path runs as
// it does under modulation.
constexpr std::size_t kSweepLength = 16384;

const std::vector<float>& sweepTable() {
    static const std::vector<float> table = [] {
        std::vector<float> t(kSweepLength);
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / kSweepLength));
        return t;
    }();
    return table;
}

// A ladder at cutoff 1200 Hz in the tier of the first argument, one sample per iteration;
// offsets from the sweep when `sweeping`.
void runLadder(benchmark::State& state, float resonance, float drive, bool sweeping) {
    ov::Ladder ladder;
    ladder.setQuality(static_cast<int32_t>(state.range(0)));
    ladder.prepare(kRate);
    ladder.setCutoff(1200.0);
    ladder.setResonance(resonance);
    ladder.setDrive(drive);
    const std::vector<float> x = testSignal();
    const std::vector<float>& offsets = sweepTable();
    std::size_t i = 0;
    float out = 0.0f;
    for (auto _ : state) {
        const float in[2] = {x[i & 4095], sweeping ? offsets[i % kSweepLength] : 0.0f};
        ladder.process(in, &out);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Ladder(benchmark::State& state) { runLadder(state, 3.0f, 2.0f, state.range(1) != 0); }
BENCHMARK(BM_Ladder)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

void BM_LadderDefaultPatch(benchmark::State& state) { runLadder(state, 0.6f, 1.0f, true); }
BENCHMARK(BM_LadderDefaultPatch)->DenseRange(0, 4);

void BM_LowpassGate(benchmark::State& state) {
    ov::LowpassGate gate;
    gate.setMode(static_cast<int32_t>(state.range(0)));
    gate.prepare(kRate);
    gate.setCutoff(1200.0);
    gate.setResonance(2.0f);
    const std::vector<float> x = testSignal();
    const std::vector<float>& offsets = sweepTable();
    // The gate level moves slowly between 0 and 1 (as an envelope drives it in a voice).
    std::vector<float> level(kSweepLength);
    for (std::size_t k = 0; k < level.size(); ++k) level[k] = 0.5f + 0.5f * static_cast<float>(std::sin(0.001 * k));
    std::size_t i = 0;
    float out = 0.0f;
    for (auto _ : state) {
        const std::size_t k = i % kSweepLength;
        gate.setGate(level[k]);
        const float in[2] = {x[i & 4095], offsets[k]};
        gate.process(in, &out);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LowpassGate)->DenseRange(0, 2);

// A full-scale sawtooth at 110 Hz: every harmonic drives the models' curves.
std::vector<float> loudSawtooth() {
    std::vector<float> x(4096);
    double phase = 0.0;
    for (float& v : x) {
        v = static_cast<float>(2.0 * phase - 1.0);
        phase += 110.0 / kRate;
        if (phase >= 1.0) phase -= 1.0;
    }
    return x;
}

// A circuit model at cutoff 1200 Hz on the loud sawtooth, one sample per iteration; offsets from
// the sweep when `sweeping`. `updates` reads a solver's Newton update count.
template <class Model, class Setup, class Updates>
void runModel(benchmark::State& state, bool sweeping, Model& model, Setup setup, Updates updates) {
    model.prepare(kRate);
    model.setCutoff(1200.0);
    setup(model);
    const std::vector<float> x = loudSawtooth();
    const std::vector<float>& offsets = sweepTable();
    const uint64_t before = updates(model);
    std::size_t i = 0;
    float out = 0.0f;
    for (auto _ : state) {
        const float in[2] = {x[i & 4095], sweeping ? offsets[i % kSweepLength] : 0.0f};
        model.process(in, &out);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    const uint64_t made = updates(model) - before;
    if (made > 0) state.counters["newton"] = static_cast<double>(made) / static_cast<double>(state.iterations());
}

constexpr auto kNoSolver = [](const auto&) { return uint64_t{0}; };
constexpr auto kNewtonUpdates = [](const auto& m) { return m.newtonUpdates(); };

void BM_OnePole(benchmark::State& state) {
    ov::OnePole f;
    runModel(state, state.range(0) != 0, f, [](ov::OnePole&) {}, kNoSolver);
}
BENCHMARK(BM_OnePole)->DenseRange(0, 1);

// Argument 0: the bank's resonance at the top of the user range (29.5877) or none.
void BM_DiodeLadder(benchmark::State& state) {
    ov::DiodeLadder f;
    const float resonance = state.range(0) != 0 ? 29.5877f : 0.0f;
    runModel(state, state.range(1) != 0, f, [resonance](ov::DiodeLadder& m) { m.setResonance(resonance); },
             kNewtonUpdates);
}
BENCHMARK(BM_DiodeLadder)->ArgsProduct({{0, 1}, {0, 1}});

// Argument 0: resonance at the top of its range (4) or 1; band-pass to high-pass blend.
void BM_SvfOta(benchmark::State& state) {
    ov::SvfOta f;
    const float resonance = state.range(0) != 0 ? 4.0f : 1.0f;
    runModel(state, state.range(1) != 0, f,
             [resonance](ov::SvfOta& m) {
                 m.setResonance(resonance);
                 m.setMorph(0.5f);
             },
             kNewtonUpdates);
}
BENCHMARK(BM_SvfOta)->ArgsProduct({{0, 1}, {0, 1}});

void BM_Comb(benchmark::State& state) {
    ov::Comb f;
    runModel(state, state.range(0) != 0, f, [](ov::Comb& m) { m.setResonance(0.9f); }, kNoSolver);
}
BENCHMARK(BM_Comb)->DenseRange(0, 1);

// Argument 0: the variant, revision x 2 + response (VINTAGE LP 12, VINTAGE HP 6, LATE LP 12,
// LATE HP 6), at the bank's top resonance 2.3129 (ringing).
void BM_SallenKey(benchmark::State& state) {
    ov::SallenKey f;
    const int32_t variant = static_cast<int32_t>(state.range(0));
    runModel(state, state.range(1) != 0, f,
             [variant](ov::SallenKey& m) {
                 m.setRevision(variant / 2);
                 m.setResponse(variant % 2);
                 m.setResonance(2.3129f);
             },
             kNewtonUpdates);
}
BENCHMARK(BM_SallenKey)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

constexpr auto kNewtonIterations = [](const auto& m) { return m.newtonIterations(); };

// Argument 0: the drive, 1 (base rate) or 3 (twice the rate); resonance 3.
void BM_RolandOta(benchmark::State& state) {
    ov::RolandOta f;
    const float drive = static_cast<float>(state.range(0));
    runModel(state, state.range(1) != 0, f,
             [drive](ov::RolandOta& m) {
                 m.setResonance(3.0f);
                 m.setDrive(drive);
             },
             kNewtonIterations);
}
BENCHMARK(BM_RolandOta)->ArgsProduct({{1, 3}, {0, 1}});

// PRO 3. Arguments: the drive, 1 (base rate) or 3 (twice the rate); the slope, 0 "4 POLE" or
// 1 "2 POLE"; sweeping. Resonance 3.
void BM_Cem3320(benchmark::State& state) {
    ov::Cem3320 f;
    const float drive = static_cast<float>(state.range(0));
    const int32_t slope = static_cast<int32_t>(state.range(1));
    runModel(state, state.range(2) != 0, f,
             [drive, slope](ov::Cem3320& m) {
                 m.setResonance(3.0f);
                 m.setDrive(drive);
                 m.setSlope(slope);
             },
             kNewtonIterations);
}
BENCHMARK(BM_Cem3320)->ArgsProduct({{1, 3}, {0, 1}, {0, 1}});

// PRO 2 (no oversampling). Argument 0: the drive, 1 or 3; resonance 3.
void BM_Ssm2040(benchmark::State& state) {
    ov::Ssm2040 f;
    const float drive = static_cast<float>(state.range(0));
    runModel(state, state.range(1) != 0, f,
             [drive](ov::Ssm2040& m) {
                 m.setResonance(3.0f);
                 m.setDrive(drive);
             },
             kNewtonIterations);
}
BENCHMARK(BM_Ssm2040)->ArgsProduct({{1, 3}, {0, 1}});

// 15-MODE, "LP 24". Argument 0: the drive character 0..4 ("TUBE" .. "CLEAN"); drive 3,
// resonance 3.
void BM_Xpander(benchmark::State& state) {
    ov::Xpander f;
    const int32_t character = static_cast<int32_t>(state.range(0));
    runModel(state, state.range(1) != 0, f,
             [character](ov::Xpander& m) {
                 m.setResonance(3.0f);
                 m.setDrive(3.0f);
                 m.setDriveChar(character);
             },
             kNewtonIterations);
}
BENCHMARK(BM_Xpander)->ArgsProduct({{0, 1, 2, 3, 4}, {0, 1}});

// STEINER. Argument 0: the input blend in halves (0 low-pass node, 1 band-pass, 2 high-pass);
// resonance 2.5 (just below where it rings), drive 3.
void BM_SteinerParker(benchmark::State& state) {
    ov::SteinerParker f;
    const float blend = 0.5f * static_cast<float>(state.range(0));
    runModel(state, state.range(1) != 0, f,
             [blend](ov::SteinerParker& m) {
                 m.setResonance(2.5f);
                 m.setDrive(3.0f);
                 m.setInputBlend(blend);
             },
             kNewtonIterations);
}
BENCHMARK(BM_SteinerParker)->ArgsProduct({{0, 1, 2}, {0, 1}});

// WASP, LOWPASS. Arguments: the build, 0 "EDP" or 1 "DOEPFER"; the drive, 1 (base rate for
// DOEPFER, four times the rate for EDP above 115/192) or 3 (four times the rate for both);
// sweeping. Resonance 3.
void BM_WaspFilter(benchmark::State& state) {
    ov::WaspFilter f;
    const int32_t variant = static_cast<int32_t>(state.range(0));
    const float drive = static_cast<float>(state.range(1));
    runModel(state, state.range(2) != 0, f,
             [variant, drive](ov::WaspFilter& m) {
                 m.setVariant(variant);
                 m.setResonance(3.0f);
                 m.setDrive(drive);
             },
             kNewtonIterations);
}
BENCHMARK(BM_WaspFilter)->ArgsProduct({{0, 1}, {1, 3}, {0, 1}});

// FORMANT. Argument 0: the vowel in quarters (0 "a" .. 4 "u"); resonance 2, drive 3.
// Sweeping recomputes the five bands every sample.
void BM_Formant(benchmark::State& state) {
    ov::Formant f;
    const float vowel = 0.25f * static_cast<float>(state.range(0));
    runModel(state, state.range(1) != 0, f,
             [vowel](ov::Formant& m) {
                 m.setVowel(vowel);
                 m.setResonance(2.0f);
                 m.setDrive(3.0f);
             },
             kNoSolver);
}
BENCHMARK(BM_Formant)->ArgsProduct({{0, 2, 4}, {0, 1}});

// Fixed cutoff here, so the difference to BM_LadderDirect is the bank's dispatch and gain.
template <bool kThroughBank>
void BM_LadderDispatch(benchmark::State& state) {
    ov::FilterBank bank;
    bank.prepare(kRate);
    bank.setCutoff(1200.0);
    bank.setResonance(3.0f);
    bank.setDrive(0.5f);  // gain != 1: the bank multiplies
    ov::FilterModel& target = kThroughBank ? static_cast<ov::FilterModel&>(bank) : bank.ladder();
    const std::vector<float> x = testSignal();
    std::size_t i = 0;
    float out = 0.0f;
    for (auto _ : state) {
        const float in[2] = {x[i & 4095], 0.0f};
        target.process(in, &out);
        benchmark::DoNotOptimize(out);
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LadderDispatch<true>)->Name("BM_LadderThroughBank");
BENCHMARK(BM_LadderDispatch<false>)->Name("BM_LadderDirect");

// Both banks of a slot with the twin running, as a voice with a side signal runs them: same
// settings, same cutoff offset, each its own audio. Per input sample (both banks).
void BM_FilterSlotTwin(benchmark::State& state) {
    ov::FilterSlot slot;
    float side = 0.0f;
    slot.setTwinSource(&side);
    slot.prepare(kRate);
    slot.setTwinEnabled(true);
    for (ov::FilterBank* b : {&slot.bank(), &slot.twin()}) {
        b->setModel(static_cast<int32_t>(state.range(0)));
        b->setCutoff(1200.0);
        b->setResonance(2.0f);
        b->setDrive(1.0f);
    }
    const std::vector<float> x = testSignal();
    const std::vector<float>& offsets = sweepTable();
    std::size_t i = 0;
    float out = 0.0f;
    for (auto _ : state) {
        side = 0.5f * x[(i + 1000) & 4095];
        const float in[2] = {x[i & 4095], offsets[i % kSweepLength]};
        slot.process(in, &out);
        benchmark::DoNotOptimize(out);
        benchmark::DoNotOptimize(slot.twinOutput());
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FilterSlotTwin)->DenseRange(0, 13);

}  // namespace
