// One voice's per-sample tick at 96 kHz (the internal rate of a 48 kHz host in the default
// quality tier), holding a note: the voice as built (the default patch's modules), and the
// same with 16 per-voice routes. Reported per sample; the muting refresh runs once per
// 64-sample block as in the render loop.
#include <benchmark/benchmark.h>

#include <memory>

#include "voice/mod_matrix.h"
#include "voice/mod_route_slots.h"
#include "voice/voice.h"

namespace {

constexpr int kBlock = 64;

struct Held {
    ov::ModMatrix matrix;
    ov::ModRouteSlots slots;
    std::unique_ptr<ov::Voice> voice = std::make_unique<ov::Voice>();

    explicit Held(int routes) {
        voice->prepare(96000.0);
        voice->setRouteTable(&matrix);
        struct R {
            int source, destination;
        };
        const R table[16] = {
            {ov::kSrcLfo1, ov::kDestCutoff},       {ov::kSrcEnv2, ov::kDestResonance},
            {ov::kSrcVelocity, ov::kDestAmpLevel}, {ov::kSrcModWheel, ov::kDestOsc1Pw},
            {ov::kSrcLfo2, ov::kDestOsc1Pitch},    {ov::kSrcEnv3, ov::kDestShape1Drive},
            {ov::kSrcKeyFollow, ov::kDestFilterDrive}, {ov::kSrcRamp1, ov::kDestOsc2Level},
            {ov::kSrcAftertouch, ov::kDestLfo1Rate},   {ov::kSrcLfo3, ov::kDestPan},
            {ov::kSrcRandomNote, ov::kDestCutoff2},    {ov::kSrcEnv1, ov::kDestEnv2Decay},
            {ov::kSrcLfo1, ov::kDestRingMix},      {ov::kSrcEnv2, ov::kDestFilterMorph},
            {ov::kSrcDrift, ov::kDestPitch},       {ov::kSrcLfo2, ov::kDestLfo2Smooth},
        };
        for (int i = 0; i < routes; ++i) {
            slots.set(matrix, i, static_cast<uint16_t>(table[i].source), static_cast<uint16_t>(table[i].destination),
                      3.0f);
        }
        voice->onRoutesChanged();
        voice->performance().modWheel = 0.5f;
        voice->noteOn(57, 0.9f, 0.0, 1);
        voice->refreshMutedNodes();
    }
};

void run(benchmark::State& state, int routes) {
    Held held(routes);
    ov::Voice& v = *held.voice;
    float sink = 0.0f;
    for (auto _ : state) {
        v.refreshMutedNodes();
        for (int i = 0; i < kBlock; ++i) sink += v.tick();
        benchmark::DoNotOptimize(sink);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kBlock), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
}

void BM_VoiceTickDefaultPatch(benchmark::State& state) { run(state, 0); }
void BM_VoiceTick16Routes(benchmark::State& state) { run(state, 16); }

BENCHMARK(BM_VoiceTickDefaultPatch);
BENCHMARK(BM_VoiceTick16Routes);

}  // namespace
