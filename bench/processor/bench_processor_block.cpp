// The plug-in's processor per host block of 256 samples at 48 kHz, stereo, as the host calls it
// (processBlock, with a MIDI buffer), through a real engine:
//
// - idle: no notes, no input, no parameter moving, the engine asleep (what most instances of a
//   project with many tracks do most of the time);
// - idle after playing a chord (the display voice's modulation snapshot is still built);
// - idle with one parameter automated every block (the host's automation of a knob on a silent
//   track: the changed-parameter scan runs): the effects' output level (1), or the filter cutoff
//   (2), which every voice takes;
// - the chord phrase of four notes held and released every half second with the six common
//   effects on (stomp box, amplifier, cabinet, reverb, tape delay, ensemble), on the calling
//   thread only; and the same phrase with the stomp box alone, or with no effect (the floor).
//
// Time per iteration is one block; the counter nsPerSample divides it by 256.
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kBlock = 256;
constexpr double kRate = 48000.0;

struct Rig {
    std::unique_ptr<OrvaneAudioProcessor> processor;
    juce::AudioBuffer<float> buffer{2, kBlock};
    juce::MidiBuffer midi;

    Rig() {
        processor = std::make_unique<OrvaneAudioProcessor>();
        processor->setRateAndBufferSizeDetails(kRate, kBlock);
        processor->prepareToPlay(kRate, kBlock);
    }
    ~Rig() { processor->releaseResources(); }

    void set(const char* id, float plain) {
        auto* p = processor->parameters().getParameter(id);
        p->setValueNotifyingHost(p->convertTo0to1(plain));
    }
    void block() {
        buffer.clear();
        processor->processBlock(buffer, midi);
        midi.clear();
    }
};

// The timed block, its own function so that an instruction count can be taken over the timed
// blocks alone (valgrind --tool=callgrind --toggle-collect='*timedBlock*'), without the set-up.
[[gnu::noinline]] void timedBlock(Rig& rig) { rig.block(); }

// Nanoseconds of CPU time per host sample (an inverted rate of samples per nanosecond).
void report(benchmark::State& state) {
    state.counters["nsPerSample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBlock * 1e-9,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_ProcessorIdleBlock(benchmark::State& state) {
    Rig rig;
    const int automated = static_cast<int>(state.range(0));
    // Past the effects' idle hold (2 s), so the chain sleeps as it would on a quiet track.
    for (int i = 0; i < 3 * 48000 / kBlock; ++i) rig.block();
    float step = 0.0f;
    for (auto _ : state) {
        step = step >= 1.0f ? 0.0f : step + 0.01f;
        if (automated == 1) rig.set("fx_out", 0.5f + step);
        if (automated == 2) rig.set("cutoff", 1000.0f + 3000.0f * step);
        timedBlock(rig);
    }
    report(state);
}
BENCHMARK(BM_ProcessorIdleBlock)->ArgName("automated")->Arg(0)->Arg(1)->Arg(2);

// Idle after playing: a chord held, released and its sound cut, then silence past the effects'
// idle hold. The last voice stays the editor's display voice, so its modulation snapshot is
// built every block (an instance that never played has none to show).
void BM_ProcessorIdleAfterNotes(benchmark::State& state) {
    Rig rig;
    for (const int note : {48, 55, 60, 64})
        rig.midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), 0);
    for (int i = 0; i < 48000 / kBlock; ++i) rig.block();
    for (const int note : {48, 55, 60, 64}) rig.midi.addEvent(juce::MidiMessage::noteOff(1, note), 0);
    rig.midi.addEvent(juce::MidiMessage::allSoundOff(1), 0);  // no release tail to wait for
    for (int i = 0; i < 3 * 48000 / kBlock; ++i) rig.block();
    for (auto _ : state) timedBlock(rig);
    report(state);
}
BENCHMARK(BM_ProcessorIdleAfterNotes);

// The chord phrase's next block: its note-ons and note-offs that fall in it.
void chordBlock(Rig& rig, int64_t sample) {
    const int64_t half = static_cast<int64_t>(kRate / 2);
    const int64_t step = sample / half;
    const int64_t on = step * half, off = on + static_cast<int64_t>(kRate * 0.4);
    for (const int n : {48, 55, 60, 64}) {
        const int note = n + static_cast<int>(step % 4) * 2;
        if (on >= sample && on < sample + kBlock)
            rig.midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(100)), static_cast<int>(on - sample));
        if (off >= sample && off < sample + kBlock)
            rig.midi.addEvent(juce::MidiMessage::noteOff(1, note), static_cast<int>(off - sample));
    }
    timedBlock(rig);
}

// The chord phrase with the stomp box alone at its default (1), or with no effect (0, the floor
// to subtract): the pedal at the level and in the stereo image the synth's own chords give it.
void BM_ProcessorChordsStomp(benchmark::State& state) {
    Rig rig;
    if (state.range(0) == 1) rig.set("stomp_on", 1.0f);
    int64_t sample = 0;
    for (auto _ : state) {
        chordBlock(rig, sample);
        sample += kBlock;
    }
    report(state);
}
BENCHMARK(BM_ProcessorChordsStomp)->ArgName("stomp")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_ProcessorChordsSixEffects(benchmark::State& state) {
    Rig rig;
    for (const char* id : {"stomp_on", "amp_on", "cab_on", "plate_on", "tape_on", "modfx_on"}) rig.set(id, 1.0f);
    rig.set("modfx_mode", 3.0f);  // ENSEMBLE
    int64_t sample = 0;
    for (auto _ : state) {
        chordBlock(rig, sample);
        sample += kBlock;
    }
    report(state);
}
BENCHMARK(BM_ProcessorChordsSixEffects)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Every voice on the calling thread, so the time is the whole cost.
    setenv("ORVANE_RENDER_THREADS", "0", 1);
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
