// The editor's display pushes on the message thread, through a real processor
// and engine at 48 kHz with the web view test double as the page (so
// "evaluate" is the hand-over of the finished script, not WebKit's run of it):
//
// - the effect meter push in its shape form (engine read, JSON object and
//   writer, script) and in its frame form (engine read, repeat gate, the
//   hand-written script), with the script's bytes as a counter;
// - the frame form's writer alone, on a live frame;
// - the filter curve answer: the whole push (the engine's measurement of a
//   128-point curve included) and the answer's object and JSON alone;
// - the whole 33 ms tick under full activity (a chord through the
//   arpeggiator, a route, a parameter automated every tick, every frame
//   changing, the spectrum on), averaged over the six-tick cycle;
// - an idle tick after the repeats have run out, with the meter evaluations
//   per meter tick as a counter (0 when the gate holds the frame back): the
//   engine not rendering (0) and rendering silence (1).
//
// Rendering between pushes is kept out of the timings.
#include "editor/FilterResponseAnswer.h"
#include "editor/FxMeterScript.h"
#include "editor/PageScripts.h"
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "webview/testing/WebViewTestDouble.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kBlock = 256;
constexpr int kFxFrame = 1198;

bool isFx(const juce::String& script) {
    return script.contains("window.orvaneFromHost.fxMeters(");
}

// A processor prepared at 48 kHz with its editor on the test double, the page loaded and
// the ready payload confirmed.
struct Rig {
    orvane::WebViewTestDouble page;  // first, so the editor's view attaches to it
    std::unique_ptr<OrvaneAudioProcessor> processor;
    std::unique_ptr<OrvaneAudioProcessorEditor> editor;
    juce::AudioBuffer<float> buffer{2, kBlock};

    Rig() {
        processor = std::make_unique<OrvaneAudioProcessor>();
        processor->setRateAndBufferSizeDetails(48000.0, kBlock);
        processor->prepareToPlay(48000.0, kBlock);
        editor = std::make_unique<OrvaneAudioProcessorEditor>(*processor);
        page.finishPageLoad();
        editor->timerCallback();
        page.resolveNext(true);
        page.clearEvaluations();
    }
    ~Rig() {
        editor.reset();
        processor.reset();
    }
    void event(const char* json) { editor->handleUiEvent(juce::JSON::parse(json)); }
    void render(int blocks) {
        for (int i = 0; i < blocks; ++i) {
            buffer.clear();
            juce::MidiBuffer midi;
            processor->processBlock(buffer, midi);
        }
    }
    // A chord through the arpeggiator and an LFO on the cutoff: every frame moves.
    void play() {
        event(R"({"type":"setParam","id":"arp_on","value":1})");
        event(R"({"type":"setModRoute","slot":0,"source":0,"destination":0})");
        for (const char* note : {R"({"type":"noteOn","note":60})", R"({"type":"noteOn","note":64})",
                                 R"({"type":"noteOn","note":67})"})
            event(note);
        render(16);
    }
    // The bytes of the one script sent since the last clear when it contains needle, else 0.
    size_t sentBytes(const char* needle) const {
        const auto& sent = page.evaluations();
        return sent.size() == 1 && sent.back().script.contains(needle) ? sent.back().script.getNumBytesAsUTF8() : 0;
    }
    // Sends meter shapes until the page confirms one.
    void confirmShape() {
        for (int i = 0; i < 4 && !editor->isShapeConfirmed(); ++i) {
            editor->pushFxMeters();
            while (page.resolveNext(true)) {
            }
        }
    }
};

void BM_FxMetersShapeForm(benchmark::State& state) {
    Rig rig;
    rig.play();
    double bytes = 0;
    for (auto _ : state) {
        rig.page.clearEvaluations();
        rig.editor->pushFxMeters();
        state.PauseTiming();
        bytes = static_cast<double>(rig.sentBytes("return true; })()"));
        if (bytes == 0) {
            state.SkipWithError("no shape form sent");
            break;
        }
        rig.page.resolveNext(false);  // the page was not there: the shape goes again
        state.ResumeTiming();
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_FxMetersShapeForm)->Unit(benchmark::kMicrosecond);

void BM_FxMetersFrameForm(benchmark::State& state) {
    Rig rig;
    rig.play();
    rig.confirmShape();
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.render(4);  // one meter period and more: a new frame
        rig.page.clearEvaluations();
        state.ResumeTiming();
        rig.editor->pushFxMeters();
        state.PauseTiming();
        bytes = static_cast<double>(rig.sentBytes("fxMeters({\"frame\":["));
        if (bytes == 0) {
            state.SkipWithError("no frame form sent");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_FxMetersFrameForm)->Unit(benchmark::kMicrosecond);

void BM_FxMetersFrameScriptWriter(benchmark::State& state) {
    Rig rig;
    rig.play();
    std::vector<float> frame(kFxFrame);
    if (rig.processor->fxMeters(frame.data(), kFxFrame) != kFxFrame) {
        state.SkipWithError("no frame");
        return;
    }
    std::string text;
    for (auto _ : state) {
        fxmeters::writeFrameScript(text, frame.data(), kFxFrame);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_FxMetersFrameScriptWriter)->Unit(benchmark::kMicrosecond);

void BM_FilterResponsePush(benchmark::State& state) {
    Rig rig;
    double bytes = 0;
    for (auto _ : state) {
        rig.page.clearEvaluations();
        rig.editor->pushFilterResponse(1);
        state.PauseTiming();
        bytes = static_cast<double>(rig.sentBytes("\"db\""));
        if (bytes == 0) {
            state.SkipWithError("no measured curve");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_FilterResponsePush)->Unit(benchmark::kMicrosecond);

void BM_FilterResponseAnswerOnly(benchmark::State& state) {
    Rig rig;
    float db[128] = {}, status[10] = {};
    if (rig.processor->filterResponse(0, db, 128, status, 10) != 128) {
        state.SkipWithError("no measured curve");
        return;
    }
    size_t bytes = 0;
    for (auto _ : state) {
        const juce::String json = pagescript::toJson(filterResponseAnswer(1, db, 128, 128, status, 10));
        bytes = json.getNumBytesAsUTF8();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FilterResponseAnswerOnly)->Unit(benchmark::kMicrosecond);

void BM_TimerTickFullActivity(benchmark::State& state) {
    Rig rig;
    rig.play();
    rig.confirmShape();
    auto* cutoff = rig.processor->parameters().getParameter("cutoff");
    int step = 0;
    int64_t scripts = 0, ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.render(3);  // 768 samples: about one tick of audio, every frame new
        cutoff->setValueNotifyingHost(static_cast<float>(step % 100) / 100.0f);
        ++step;
        rig.page.clearEvaluations();
        state.ResumeTiming();
        rig.editor->timerCallback();
        state.PauseTiming();
        scripts += static_cast<int64_t>(rig.page.evaluations().size());
        ++ticks;
        while (rig.page.resolveNext(true)) {
        }
        state.ResumeTiming();
    }
    state.counters["scriptsPerTick"] = ticks > 0 ? static_cast<double>(scripts) / static_cast<double>(ticks) : 0.0;
}
BENCHMARK(BM_TimerTickFullActivity)->Unit(benchmark::kMicrosecond);

void BM_TimerTickIdle(benchmark::State& state) {
    const bool renderSilence = state.range(0) != 0;
    Rig rig;
    rig.confirmShape();
    auto tick = [&] {
        if (renderSilence) {
            state.PauseTiming();
            rig.render(3);
            state.ResumeTiming();
        }
        rig.editor->timerCallback();
    };
    // Past the repeats of every frame.
    for (int i = 0; i < 200; ++i) {
        rig.editor->timerCallback();
        if (renderSilence) rig.render(3);
    }
    rig.page.clearEvaluations();
    int64_t ticks = 0;
    for (auto _ : state) {
        tick();
        ++ticks;
    }
    int64_t fx = 0, all = 0;
    for (const auto& e : rig.page.evaluations()) {
        fx += isFx(e.script) ? 1 : 0;
        ++all;
    }
    // Half of the ticks are meter ticks.
    state.counters["meterEvaluationsPerMeterTick"] = ticks > 1 ? static_cast<double>(fx) / static_cast<double>(ticks / 2) : 0.0;
    state.counters["scriptsPerTick"] = ticks > 0 ? static_cast<double>(all) / static_cast<double>(ticks) : 0.0;
}
BENCHMARK(BM_TimerTickIdle)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
