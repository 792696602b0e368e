// Voice allocation cost per key event through the ov_ functions, with the pool of 64 voices
// busy (63 sounding: held voices up to the polyphony limit, the rest release tails; the
// envelopes do not run here, so the tails stay): one note-on that must steal or take over a tail,
// plus the note-off of the oldest key. Per voice mode, with a unison stack, in divide mode
// and with an MPE zone. Counters: the number of sounding voices after the run.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/engine.h"
#include "ov_api.h"

namespace {

struct Setup {
    const char* name;
    float poly, stack, voiceMode, divide, mpeZone;
    int32_t keysDown;  // keys held at any time
};

const Setup kSetups[] = {
    {"poly32", 32, 1, 0, 0, 0, 32},  {"poly16_stack4", 16, 4, 0, 0, 0, 4}, {"mono_stack4", 8, 4, 1, 0, 0, 2},
    {"duo", 8, 2, 3, 0, 0, 3},       {"divide32", 32, 1, 0, 1, 0, 4},      {"mpe_poly32", 32, 1, 0, 0, 1, 32},
};

void BM_KeyEventPair(benchmark::State& state) {
    const Setup& s = kSetups[state.range(0)];
    state.SetLabel(s.name);
    auto engine = std::make_unique<ov::Engine>();
    engine->prepare(48000.0);
    OvEngine* h = reinterpret_cast<OvEngine*>(engine.get());
    auto set = [&](const char* id, float v) { ov_set_param(h, engine->findParam(id), v); };
    // Fill the pool: 32 held voices and 31 tails (the most poly 32 allows: a 32nd tail would
    // be taken over by the next note), then every key up.
    set("poly", 32);
    set("release_poly", 32);
    for (int32_t k = 0; k < 64; ++k) {
        ov_note_on(h, 24 + k, 0.8f, 0);
        if (k >= 32) ov_note_off(h, 24 + k - 32, 0);
    }
    for (int32_t k = 32; k < 64; ++k) ov_note_off(h, 24 + k, 0);
    if (ov_active_voices(h) < 63) state.SkipWithError("pool not full");

    set("poly", s.poly);
    set("stack", s.stack);
    set("voice_mode", s.voiceMode);
    set("divide", s.divide);
    set("mpe_zone", s.mpeZone);

    // Keys rotate over 24..119; keysDown of them are held, the older ones leave tails.
    int32_t next = 0;
    auto keyAt = [](int32_t i) { return 24 + i % 96; };
    auto channelAt = [&](int32_t i) { return s.mpeZone > 0.0f ? 1 + i % 15 : 0; };
    for (; next < 160; ++next) {
        ov_note_on(h, keyAt(next), 0.8f, channelAt(next));
        if (next >= s.keysDown) ov_note_off(h, keyAt(next - s.keysDown), channelAt(next - s.keysDown));
    }
    for (auto _ : state) {
        ov_note_on(h, keyAt(next), 0.8f, channelAt(next));
        ov_note_off(h, keyAt(next - s.keysDown), channelAt(next - s.keysDown));
        ++next;
    }
    state.counters["sounding"] = ov_active_voices(h);
}

}  // namespace

BENCHMARK(BM_KeyEventPair)->DenseRange(0, static_cast<int>(std::size(kSetups)) - 1);
