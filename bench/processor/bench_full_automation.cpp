// Full automation through the processor: every host parameter moved to a random value before
// every 512-sample block at 48 kHz, as a host plays automation lanes for all of them, with
// eight notes held from the first block and one render thread. "Quality" and "Render Quality"
// are held at STUDIO and "Polyphony" at 16 (the settings that set what playing costs); every
// other parameter moves. The random sequence comes from a fixed seed, so every run plays the
// same settings in the same blocks.
//
// range(0), what moves:
//   0  every parameter, every block (the figure that must reach real time)
//   1  the same random settings, applied only every 200th block (the cost of playing them)
//   2  nothing: the eight notes alone on the default patch
// BM_FullAutomationOfTheEngine moves the engine's parameters alone through ov_set_param, every
// block, with no processor (twice:1 renders each block's settings a second time, to tell the
// cost of moving from the cost of playing).
//
// Options before Google Benchmark's own: --blocks=N (2000) and --seed=S pick the sequence's
// length and its random settings; --hold=id=value,... holds more parameters (to see what a
// setting costs to play); --trace=FILE writes one line per block of the processor's
// runs (mode, block, CPU ms, sounding voices) to find the worst blocks again; --dump=FILE
// appends every block the processor renders (both channels, raw 32-bit floats) to FILE, to
// compare two builds' output byte for byte; --workers=N lets the engine spread the voices
// over N render workers beside the audio thread (0, the figure's setting, keeps them all on
// the audio thread). With workers the block's time is wall time, not the audio thread's CPU
// time, since the audio thread waits for them.
//
// Each iteration is one block; the time is the audio thread's CPU time in processBlock (or
// the engine's render, for 3) with the host's parameter writes before it kept out. Counters:
// realtime_x (block duration over mean CPU time), mean_ms and worst_ms of CPU per block,
// worst_blocks (the worst block over one block's duration), and allocs_per_block counted
// on the audio thread inside processBlock (must be 0) and host_allocs for the parameter
// writes themselves (the framework's, not ours).
//   bench_full_automation --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "processor/PluginProcessor.h"
#include "support/allocation_counter.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
uint32_t gSeed = 20240607u;
int64_t gBlocks = 2000;
const char* gTracePath = nullptr;
const char* gDumpPath = nullptr;
int gWorkers = 0;
constexpr int kSparseEvery = 200;
constexpr int kHeldNotes[] = {36, 43, 48, 55, 60, 64, 67, 71};

double clockSeconds() {
    timespec t{};
    clock_gettime(gWorkers > 0 ? CLOCK_MONOTONIC : CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

struct BlockTimes {
    double total = 0.0, worst = 0.0;
    int64_t blocks = 0;
    void add(double seconds) {
        total += seconds;
        worst = std::max(worst, seconds);
        ++blocks;
    }
    void report(benchmark::State& state, std::size_t allocations, std::size_t hostAllocations) const {
        const double blockSeconds = kBlock / kRate;
        const double mean = blocks > 0 ? total / static_cast<double>(blocks) : 0.0;
        state.counters["realtime_x"] = mean > 0.0 ? blockSeconds / mean : 0.0;
        state.counters["mean_ms"] = 1e3 * mean;
        state.counters["worst_ms"] = 1e3 * worst;
        state.counters["worst_blocks"] = worst / blockSeconds;
        state.counters["allocs_per_block"] = blocks > 0 ? static_cast<double>(allocations) / static_cast<double>(blocks) : 0.0;
        state.counters["host_allocs"] = static_cast<double>(hostAllocations);
    }
};

// The parameters that stay put, with the value they are held at (as the engine reads it).
struct Held {
    std::string id;
    float value;
};
std::vector<Held> gHeld = {{"engine_quality", 1.0f}, {"render_quality", 2.0f}, {"poly", 16.0f}};

void BM_FullAutomationThroughTheProcessor(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    setenv("ORVANE_RENDER_THREADS", std::to_string(gWorkers).c_str(), 1);  // 0: the audio thread alone
    const juce::ScopedJuceInitialiser_GUI framework;
    OrvaneAudioProcessor processor;
    processor.setRateAndBufferSizeDetails(kRate, kBlock);
    processor.prepareToPlay(kRate, kBlock);
    const auto& params = processor.getParameters();
    std::vector<bool> held(static_cast<size_t>(params.size()), false);
    for (const Held& h : gHeld) {
        auto* p = dynamic_cast<juce::RangedAudioParameter*>(processor.parameters().getParameter(h.id.c_str()));
        if (p == nullptr) {
            state.SkipWithError("a held parameter is missing");
            return;
        }
        p->setValueNotifyingHost(p->convertTo0to1(h.value));
        held[static_cast<size_t>(p->getParameterIndex())] = true;
    }
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi, noMidi;
    midi.ensureSize(1024);
    for (const int note : kHeldNotes) midi.addEvent(juce::MidiMessage::noteOn(1, note, juce::uint8{100}), 0);
    processor.processBlock(buffer, midi);

    std::mt19937 random(gSeed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    BlockTimes times;
    std::size_t allocations = 0, hostAllocations = 0;
    FILE* trace = gTracePath != nullptr ? std::fopen(gTracePath, "a") : nullptr;
    FILE* dump = gDumpPath != nullptr ? std::fopen(gDumpPath, "ab") : nullptr;
    int64_t block = 0;
    for (auto _ : state) {
        // The host's automation for this block, before the call.
        if (mode == 0 || (mode == 1 && block % kSparseEvery == 0)) {
            const ovtest::AllocationScope host;
            // As the VST3 wrapper applies a host's change: an unchanged value is skipped, any
            // other is stored and its listeners told (the processor counts changes that way).
            for (int i = 0; i < params.size(); ++i) {
                if (held[static_cast<size_t>(i)]) continue;
                const float value = unit(random);
                if (params[i]->getValue() != value) params[i]->setValueNotifyingHost(value);
            }
            hostAllocations += host.count();
        }
        ++block;
        const ovtest::ThreadAllocationScope counted;
        const double start = clockSeconds();
        processor.processBlock(buffer, noMidi);
        const double seconds = clockSeconds() - start;
        times.add(seconds);
        allocations += counted.count();
        if (trace != nullptr) std::fprintf(trace, "%d %lld %.3f %d\n", mode, static_cast<long long>(block), 1e3 * seconds, processor.activeVoices());
        if (dump != nullptr) {
            for (int c = 0; c < buffer.getNumChannels(); ++c) std::fwrite(buffer.getReadPointer(c), sizeof(float), kBlock, dump);
        }
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }
    if (trace != nullptr) std::fclose(trace);
    if (dump != nullptr) std::fclose(dump);
    times.report(state, allocations, hostAllocations);
    processor.releaseResources();
}

// The engine's registry alone, every block, with the same holds: what the processor adds is
// the difference. The block's settings are applied first (the migrations, pulls and
// render-mode step a render begins with) and timed apart from the render that plays them:
// apply_mean_ms and apply_worst_ms; what the render itself takes is mean_ms less that, plus
// the work an effect or a voice defers to its own processing.
void BM_FullAutomationOfTheEngine(benchmark::State& state) {
    setenv("ORVANE_RENDER_THREADS", "0", 1);
    OvEngine* engine = ov_create(kRate);
    ov::Engine& e = *reinterpret_cast<ov::Engine*>(engine);
    const int32_t count = e.params().count();
    std::vector<bool> held(static_cast<size_t>(count), false);
    for (const Held& h : gHeld) {
        const int32_t i = e.findParam(h.id.c_str());
        if (i < 0) {
            state.SkipWithError("a held parameter is missing");
            return;
        }
        ov_set_param(engine, i, h.value);
        held[static_cast<size_t>(i)] = true;
    }
    std::vector<float> left(kBlock), right(kBlock);
    for (const int note : kHeldNotes) ov_note_on(engine, note, 100.0f / 127.0f, 0);
    std::mt19937 random(gSeed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    BlockTimes times, applying, replaying;
    std::size_t allocations = 0;
    const bool twice = state.range(0) != 0;
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i) {
            if (held[static_cast<size_t>(i)]) continue;
            const ParamDef& d = e.params().spec(i);
            float v = d.min + (d.max - d.min) * unit(random);
            if (d.choiceCount > 0) v = static_cast<float>(static_cast<int32_t>(v + 0.5f));
            ov_set_param(engine, i, v);
        }
        const ovtest::ThreadAllocationScope counted;
        const double start = clockSeconds();
        e.applyPendingChanges();
        const double applied = clockSeconds();
        ov_render_io_stereo(engine, nullptr, left.data(), right.data(), kBlock);
        times.add(clockSeconds() - start);
        applying.add(applied - start);
        if (twice) {
            const double again = clockSeconds();
            ov_render_io_stereo(engine, nullptr, left.data(), right.data(), kBlock);
            replaying.add(clockSeconds() - again);
        }
        allocations += counted.count();
        benchmark::DoNotOptimize(left.data());
    }
    if (twice) {
        state.counters["again_mean_ms"] = 1e3 * replaying.total / static_cast<double>(std::max<int64_t>(1, replaying.blocks));
        state.counters["again_worst_ms"] = 1e3 * replaying.worst;
    }
    times.report(state, allocations, 0);
    state.counters["apply_mean_ms"] = 1e3 * applying.total / static_cast<double>(std::max<int64_t>(1, applying.blocks));
    state.counters["apply_worst_ms"] = 1e3 * applying.worst;
    ov_destroy(engine);
}

// Takes this program's own options out of the command line.
void takeOptions(int& argc, char** argv) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--blocks="))
            gBlocks = std::max<int64_t>(1, std::strtoll(argv[i] + 9, nullptr, 10));
        else if (arg.starts_with("--hold=")) {
            // id=value,id=value: more parameters held at a value (as the engine reads it).
            std::string list(arg.substr(7));
            for (size_t at = 0; at < list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                const std::string item = list.substr(at, comma - at);
                const size_t eq = item.find('=');
                if (eq != std::string::npos) gHeld.push_back({item.substr(0, eq), std::strtof(item.c_str() + eq + 1, nullptr)});
                at = comma + 1;
            }
        } else if (arg.starts_with("--trace="))
            gTracePath = argv[i] + 8;
        else if (arg.starts_with("--dump="))
            gDumpPath = argv[i] + 7;
        else if (arg.starts_with("--workers="))
            gWorkers = std::clamp(std::atoi(argv[i] + 10), 0, 16);
        else if (arg.starts_with("--seed="))
            gSeed = static_cast<uint32_t>(std::strtoul(argv[i] + 7, nullptr, 10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

}  // namespace

int main(int argc, char** argv) {
    takeOptions(argc, argv);
    benchmark::RegisterBenchmark("BM_FullAutomationThroughTheProcessor", BM_FullAutomationThroughTheProcessor)
        ->ArgName("moves")
        ->Arg(0)
        ->Arg(1)
        ->Arg(2)
        ->Iterations(gBlocks)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_FullAutomationOfTheEngine", BM_FullAutomationOfTheEngine)
        ->ArgName("twice")
        ->Arg(0)
        ->Arg(1)
        ->Iterations(gBlocks)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
