// Arpeggiator cost per 256-sample block with arp A running over a held chord
// (the synth render is a no-op, so only the arpeggiator's own work counts),
// and the editor's read of the display frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/arp_pair.h"

namespace {

struct NullHost {
    void arpDispatchAt(int32_t) {}
    void arpNoteOn(int32_t note, float, int32_t) { sum += note; }
    void arpNoteOff(int32_t note, int32_t) { sum -= note; }
    void arpSources(float, float, float) {}
    void arpRender(int32_t, int32_t) { ++segments; }
    int64_t sum = 0;
    int64_t segments = 0;
};

// Arguments: rate index (3 = 1/16, 5 = 1/32), tempo in bpm, ratchet mode, chord mode (0/1).
void BM_ArpBlock256(benchmark::State& state) {
    auto pair = std::make_unique<ov::ArpPair>();
    NullHost host;
    pair->prepare(48000.0);
    ov::Arpeggiator& a = pair->a();
    a.setMode(state.range(3) != 0 ? ov::kArpChord : ov::kArpUpDown);
    a.setRateIndex(static_cast<int32_t>(state.range(0)));
    a.setTempo(static_cast<double>(state.range(1)));
    a.setRatchetMode(static_cast<int32_t>(state.range(2)));
    a.setOctaves(2);
    for (int32_t k : {48, 55, 60, 64, 67, 71}) a.noteOn(k, 0.8f, 0);
    for (auto _ : state) {
        pair->renderSplit(256, host);
        benchmark::DoNotOptimize(host.sum);
    }
    state.counters["segments/block"] =
        benchmark::Counter(static_cast<double>(host.segments), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ArpBlock256)
    ->Args({3, 120, 0, 0})   // a step every 6000 samples: most blocks have no event
    ->Args({5, 999, 0, 0})   // a step every ~180 samples: one or two events per block
    ->Args({5, 999, 3, 0})   // x4 ratchets: several events per block
    ->Args({5, 999, 3, 1});  // x4 ratchets, whole 12-note chord per strike

void BM_ArpStateFrame(benchmark::State& state) {
    auto pair = std::make_unique<ov::ArpPair>();
    pair->prepare(48000.0);
    pair->a().setMode(ov::kArpUp);
    for (int32_t k : {60, 64, 67}) pair->a().noteOn(k, 0.8f, 0);
    float frame[ov::kArpStateFrameSize];
    for (auto _ : state) {
        pair->writeStateFrame(false, frame);
        benchmark::DoNotOptimize(frame[20]);
    }
}
BENCHMARK(BM_ArpStateFrame);

}  // namespace
