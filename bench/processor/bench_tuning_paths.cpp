// The plug-in side of tuning: a whole tuning-file load (temporary engine,
// parse, read-back, hand-over) for a Scala scale with its keyboard map and
// for an AnaMark file, and one MTS-ESP poll (the work of every 16th audio
// block: 128 client queries and a comparison) against the stand-in master
// library, found through the program's run path. The poll's counters report
// the allocations per poll, which must stay 0.
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <string>

#include "ov_api.h"
#include "processor/MtsEspClient.h"
#include "processor/MtsPoll.h"
#include "processor/PluginProcessor.h"
#include "standin_master.h"
#include "support/allocation_counter.h"

namespace {

const char* kScale =
    "! just.scl\n!\nFive-limit just intonation\n 12\n!\n 16/15\n 9/8\n 6/5\n 5/4\n 4/3\n 45/32\n 3/2\n 8/5\n 5/3\n"
    " 9/5\n 15/8\n 2/1\n";
const char* kMap = "! map.kbm\n12\n0\n127\n60\n69\n440.0\n12\n0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n";

std::string tunText() {
    std::string t = "[Scale Begin]\nFormatVersion = 200\n[Exact Tuning]\nBaseFreq = 8.1757989156437\n";
    for (int k = 0; k < 128; ++k) t += "note " + std::to_string(k) + " = " + std::to_string(k * 1200.0 / 19.0) + "\n";
    return t + "[Scale End]\n";
}

void runLoad(benchmark::State& state, bool isScala, const juce::String& text, const juce::String& map) {
    const juce::ScopedJuceInitialiser_GUI framework;
    OrvaneAudioProcessor processor;
    for (auto _ : state) {
        const OrvaneAudioProcessor::TuningLoad loaded = processor.loadTuningFile(isScala, text, map);
        if (!loaded.ok) state.SkipWithError("the text did not load");
        benchmark::DoNotOptimize(loaded);
    }
}

void BM_LoadTuningFileScalaWithMap(benchmark::State& state) { runLoad(state, true, kScale, kMap); }
void BM_LoadTuningFileTun(benchmark::State& state) { runLoad(state, false, tunText(), {}); }

// range(0): 0 no master running, 1 a master whose table stays, 2 a master
// that moves one key before every poll (each poll installs the table).
void BM_MtsPoll(benchmark::State& state) {
    StandInMaster master;
    if (!master.loaded()) {
        state.SkipWithError("the stand-in master library was not loaded");
        return;
    }
    master.reset();
    const int mode = static_cast<int>(state.range(0));
    master.setMaster(mode != 0);
    OvEngine* engine = ov_create(48000.0);
    MtsClient* client = mtsClientCreate();
    MtsPoll poll;
    poll.poll(engine, client);
    double* table = master.table();
    int key = 0;
    const ovtest::AllocationScope allocations;
    for (auto _ : state) {
        if (mode == 2) {
            table[key] *= (key & 1) != 0 ? 1.0001 : 0.9999;
            key = (key + 1) & 127;
        }
        poll.poll(engine, client);
    }
    state.counters["allocs_per_poll"] =
        static_cast<double>(allocations.count()) / static_cast<double>(state.iterations());
    state.counters["installed"] = poll.installed() ? 1 : 0;
    mtsClientDestroy(client);
    ov_destroy(engine);
    master.reset();
}

}  // namespace

BENCHMARK(BM_LoadTuningFileScalaWithMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadTuningFileTun)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MtsPoll)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
