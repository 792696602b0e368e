// The cost of the instrument: the default patch at a 48 kHz host in the
// default quality tier (voices at 96 kHz), with 1, 2, 4, 8, 32 and 63 sounding
// voices, rendered by the audio thread alone (workers 0), with one worker
// (two cores) and with the machine's default workers (-1). Timed in wall-clock
// time, since the workers' time is not the calling thread's. "rtf" is the
// real-time factor: seconds of audio rendered per second (above 1 means real
// time), and "us_per_voice" a sounding voice's share of a 256-sample block.
//
// The split of one voice's cost: BM_EngineVoiceTicks ticks the same engine's
// sounding voices directly (their two ticks per host sample and the muting
// refresh, nothing else), so that BM_DefaultPatchVoices minus this minus the
// idle engine (bench_render) is what the render costs around the voices:
// lanes, mixing, panning, decimation and per-block set-up. "cpu_per_s" (process
// processor seconds per second of audio) compares the workers' total cost with
// the audio thread's alone.
#include <benchmark/benchmark.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "ov_api.h"
#include "voice/voice.h"

namespace {

constexpr int32_t kBlock = 256;

int32_t indexOf(OvEngine* e, const char* id) { return reinterpret_cast<ov::Engine*>(e)->findParam(id); }

// An engine holding the default patch with `voices` sounding, at a render
// quality tier (0 ECO, 2 STUDIO, 4 MASTER; -1 leaves the default, STUDIO).
// Polyphony holds at most 32 keys; the pool's other voices are release tails:
// above 32, 32 keys are struck and released with a long release, then 32 more
// are held.
OvEngine* holdVoices(int voices, int workers, int quality = -1) {
    OvEngine* e = ov_create(48000.0);
    ov_set_render_threads(e, workers);
    if (quality >= 0) ov_set_param(e, indexOf(e, "render_quality"), static_cast<float>(quality));
    ov_set_param(e, indexOf(e, "poly"), 32.0f);
    std::vector<float> l(kBlock), r(kBlock);
    ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
    if (voices > 32) {
        ov_set_param(e, indexOf(e, "release_poly"), 32.0f);
        ov_set_param(e, indexOf(e, "env_r"), 30.0f);
        ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
        for (int k = 0; k < voices - 32; ++k) ov_note_on(e, 30 + k, 0.8f, 0);
        ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
        for (int k = 0; k < voices - 32; ++k) ov_note_off(e, 30 + k, 0);
    }
    const int keys = voices > 32 ? 32 : voices;
    for (int k = 0; k < keys; ++k) ov_note_on(e, 62 + k, 0.8f, 0);
    ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
    return e;
}

void countVoices(benchmark::State& state, OvEngine* e, int voices) {
    const int sounding = ov_active_voices(e);
    if (sounding != voices) state.SkipWithError("the engine does not hold the asked voice count");
    state.counters["voices"] = sounding;
    state.counters["rtf"] = benchmark::Counter(static_cast<double>(state.iterations() * kBlock) / 48000.0,
                                               benchmark::Counter::kIsRate);
    state.counters["us_per_voice"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * sounding * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Renders blocks of the held voices for the timing loop, counts, and destroys the engine.
// "cpu_per_s" is the process's processor time (every thread, the workers' spin included) per
// second of audio: the figure that says what sharing the voices costs beside one thread.
void renderHeld(benchmark::State& state, OvEngine* e, int voices) {
    std::vector<float> l(kBlock), r(kBlock);
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        ov_render_io_stereo(e, nullptr, l.data(), r.data(), kBlock);
        benchmark::DoNotOptimize(l.data());
    }
    const double cpu = processCpuSeconds() - cpuStart;
    countVoices(state, e, voices);
    const double audioSeconds = static_cast<double>(state.iterations() * kBlock) / 48000.0;
    state.counters["cpu_per_s"] = audioSeconds > 0.0 ? cpu / audioSeconds : 0.0;
    ov_destroy(e);
}

}  // namespace

static void BM_DefaultPatchVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    OvEngine* e = holdVoices(voices, static_cast<int>(state.range(1)));
    state.counters["workers"] = reinterpret_cast<ov::Engine*>(e)->synth().renderThreads();
    renderHeld(state, e, voices);
}
BENCHMARK(BM_DefaultPatchVoices)
    ->ArgsProduct({{1, 2, 4, 8, 32, 63}, {0, 1, -1}})
    ->ArgNames({"voices", "workers"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// One voice's cost by quality tier on the audio thread alone: ECO (voices at
// the host rate, the ladder's single evaluation), STUDIO (twice the host rate,
// Newton) and MASTER (twice the host rate, the ladder at 4x inside), with 1,
// 8, 32 and 63 sounding voices. "us_per_voice" is the figure to compare.
static void BM_VoiceCostByQuality(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    renderHeld(state, holdVoices(voices, 0, static_cast<int>(state.range(1))), voices);
}
BENCHMARK(BM_VoiceCostByQuality)
    ->ArgsProduct({{1, 8, 32, 63}, {0, 2, 4}})
    ->ArgNames({"voices", "quality"})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// The voices' own sound work: the engine's sounding voices ticked twice per
// host sample for a block, with the muting refresh once per block.
static void BM_EngineVoiceTicks(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    OvEngine* e = holdVoices(voices, 0);
    ov::VoiceManager& synth = reinterpret_cast<ov::Engine*>(e)->synth();
    std::vector<ov::Voice*> sounding;
    for (int32_t i = 0; i < synth.voiceCount(); ++i)
        if (synth.isVoiceSounding(i)) sounding.push_back(&synth.voice(i));
    float sink = 0.0f;
    for (auto _ : state) {
        for (ov::Voice* v : sounding) {
            v->refreshMutedNodes();
            for (int32_t i = 0; i < 2 * kBlock; ++i) sink += v->tick();
        }
        benchmark::DoNotOptimize(sink);
    }
    countVoices(state, e, voices);
    ov_destroy(e);
}
BENCHMARK(BM_EngineVoiceTicks)->Arg(1)->Arg(8)->ArgName("voices")->UseRealTime()->Unit(benchmark::kMicrosecond);
