// Voice graph costs. A jack change recompiles the voice's graph on the audio thread
// (between blocks), and the compiled program runs once per voice per internal sample:
//   BM_VoiceRecompile        full compile of a constructed voice's 50-node graph
//   BM_VoicePatchRoundTrip   applyAudioPatches for a feedback hop, then back to normal
//   BM_CompiledRunTrivial    the program's own overhead per node per sample, measured with
//                            trivial modules (a 50-node chain of one-multiply nodes plus
//                            fan-in sums), reported as ns per node in the counter
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "modules/scale.h"
#include "modules/sum.h"
#include "modules/value_source.h"
#include "voice/module_graph.h"
#include "voice/voice.h"

static void BM_VoiceRecompile(benchmark::State& state) {
    auto voice = std::make_unique<ov::Voice>();
    for (auto _ : state) {
        benchmark::DoNotOptimize(voice->compileGraph());
    }
    state.counters["steps"] = static_cast<double>(voice->compiled().steps().size());
}
BENCHMARK(BM_VoiceRecompile)->Unit(benchmark::kMicrosecond);

static void BM_VoicePatchRoundTrip(benchmark::State& state) {
    auto voice = std::make_unique<ov::Voice>();
    voice->setCableFeedback(true);
    voice->applyAudioPatches();
    for (auto _ : state) {
        voice->setJackSelect(ov::kJackFilter1In, ov::kAudioSrcShape2);
        benchmark::DoNotOptimize(voice->applyAudioPatches());
        voice->setJackSelect(ov::kJackFilter1In, ov::kAudioSrcNorm);
        benchmark::DoNotOptimize(voice->applyAudioPatches());
    }
    state.counters["patches"] = benchmark::Counter(2.0, benchmark::Counter::kIsIterationInvariantRate |
                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoicePatchRoundTrip)->Unit(benchmark::kMicrosecond);

static void BM_CompiledRunTrivial(benchmark::State& state) {
    constexpr int kNodes = 50;
    // 40 Scale nodes in a chain from a value source, and 9 Sums each reading five chain
    // taps, all marked: about the graph's size and input count.
    ov::DriftSource source;
    std::vector<std::unique_ptr<ov::Scale>> scales;
    std::vector<std::unique_ptr<ov::Sum>> sums;
    ov::ModuleGraph graph;
    int32_t prev = graph.addNode(&source);
    source.setValue(0.5f);
    std::vector<int32_t> chain;
    for (int i = 0; i < 40; ++i) {
        scales.push_back(std::make_unique<ov::Scale>());
        scales.back()->setFactor(0.999f);
        const int32_t n = graph.addNode(scales.back().get());
        graph.connect(prev, 0, n, 0);
        chain.push_back(n);
        prev = n;
    }
    for (int k = 0; k < kNodes - 41; ++k) {
        sums.push_back(std::make_unique<ov::Sum>());
        const int32_t n = graph.addNode(sums.back().get());
        for (int j = 0; j < 5; ++j) graph.connect(chain[static_cast<size_t>((k * 4 + j * 7) % 40)], 0, n, j);
        graph.markOutput(n);
    }
    graph.setOutput(prev);
    ov::CompiledGraph program;
    graph.reserve(program);
    if (graph.compile(program) != nullptr) {
        state.SkipWithError("compile failed");
        return;
    }
    for (auto _ : state) {
        program.run();
        benchmark::ClobberMemory();
    }
    const double nodes = static_cast<double>(program.steps().size());
    state.counters["nodes"] = nodes;
    state.counters["ns_per_node"] =
        benchmark::Counter(nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CompiledRunTrivial);
