// The editor's start-up in a real window: from the moment the host asks for the editor and
// shows it to the console drawn and taking input, on the real web view helper, WebKitGTK and
// the compiled-in page, under an X display (Xvfb is started when none is set). One
// repetition is one opening of the editor over the same processor, as a host reopens it;
// closing the editor ends its helper, so every opening starts the helper afresh. Each
// opening's time is split into:
//   helper     editor asked for -> the helper's window embedded in the editor
//   page       embedded -> the page's script running (WebKit's page process, the files)
//   handshake  script running -> the ready payload arrives (the editor offers it once the
//              page has loaded, on its next tick)
//   registry   the page adopting the registry from the payload
//   console    the page building the console
//   boot       the rest of the page's handling of the payload
//   paint      the payload handled -> the second frame after it (the console painted once)
// The medians over the repetitions are the figures to read (--benchmark_repetitions sets
// how many; seven by default here).
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "webview/testing/EvaluateAndWait.h"
#include "webview/testing/MessagePump.h"
#include "webview/testing/ScratchFolder.h"
#include "webview/testing/TestDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

constexpr int kOpenTimeoutMs = 120000;
constexpr int kStepTimeoutMs = 30000;

// Milliseconds since the epoch, the clock the page's time origin is given in.
double epochMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

struct Opening {
    double helper = 0, page = 0, handshake = 0, registry = 0, console = 0, boot = 0, paint = 0, total = 0;
};

OrvaneAudioProcessor* processor = nullptr;

// One opening of the editor, measured; nothing (with the reason) when a step never came.
std::optional<Opening> openOnce(juce::String& problem)
{
    const double asked = epochMs();
    std::unique_ptr<juce::AudioProcessorEditor> owner(processor->createEditor());
    auto* editor = dynamic_cast<OrvaneAudioProcessorEditor*>(owner.get());
    if (editor == nullptr) {
        problem = "no editor";
        return std::nullopt;
    }
    juce::Component window;
    window.setSize(editor->getWidth(), editor->getHeight());
    window.addAndMakeVisible(*editor);
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);

    auto* view = editor->getWebView();
    double embedded = 0;
    if (!orvane::pumpMessagesUntil([&] { return view->getNumChildComponents() == 1; }, kOpenTimeoutMs)) {
        problem = "the helper's window never came: " + view->getFailureReason();
        return std::nullopt;
    }
    embedded = epochMs();
    if (!orvane::pumpMessagesUntil([&] { return editor->isReadyDelivered(); }, kOpenTimeoutMs)) {
        problem = "the page never confirmed the ready payload";
        return std::nullopt;
    }

    // The page's own timeline, once its second frame after the boot has come.
    // (A page without a timeline of its own gives the second frame after the confirmation
    // alone, as the end of the whole time.)
    const juce::String read = "(function(){ const c = window.__startupBench || (window.__startupBench = { t: null });"
                              "  if (!c.asked) { c.asked = true; import(new URL('app.js', document.baseURI).href)"
                              "    .then((app) => { c.app = app; });"
                              "    requestAnimationFrame(() => requestAnimationFrame((t) => { c.painted = t; })); }"
                              "  if (!c.app) return null;"
                              "  if (!c.app.bootTimeline) return c.painted === undefined ? null"
                              "    : JSON.stringify({ timeOrigin: performance.timeOrigin, bootPainted: c.painted });"
                              "  const t = c.app.bootTimeline();"
                              "  return t.bootPainted === null ? null : JSON.stringify(t); })();";
    juce::var timeline;
    const auto deadline = juce::Time::getMillisecondCounter() + kStepTimeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline) {
        const auto answer = orvane::evaluateAndWait(*view, read, kStepTimeoutMs);
        if (answer.has_value() && answer->isValue && answer->value.isString()) {
            timeline = juce::JSON::parse(answer->value.toString());
            break;
        }
        orvane::pumpMessagesUntil([] { return false; }, 5);
    }
    if (!timeline.isObject()) {
        problem = "the page's timeline never came";
        return std::nullopt;
    }

    const double origin = timeline["timeOrigin"];
    Opening o;
    o.total = origin + static_cast<double>(timeline["bootPainted"]) - asked;
    o.helper = embedded - asked;
    if (!timeline.hasProperty("boot")) {
        window.removeAllChildren();
        owner.reset();
        return o;
    }
    const juce::var& boot = timeline["boot"];
    double registry = 0, console = 0, steps = 0;
    for (const auto& step : *boot["steps"].getArray()) {
        const double ms = step[1];
        steps += ms;
        if (step[0].toString() == "adoptRegistry")
            registry += ms;
        else if (step[0].toString() == "buildSections")
            console += ms;
    }
    o.page = origin + static_cast<double>(timeline["scriptStarted"]) - embedded;
    o.handshake = static_cast<double>(boot["started"]) - static_cast<double>(timeline["scriptStarted"]);
    o.registry = registry;
    o.console = console;
    o.boot = static_cast<double>(boot["ended"]) - static_cast<double>(boot["started"]) - registry - console;
    o.paint = static_cast<double>(timeline["bootPainted"]) - static_cast<double>(boot["ended"]);
    juce::ignoreUnused(steps);
    if (std::getenv("ORVANE_STARTUP_STEPS") != nullptr) {
        for (const auto& step : *timeline["build"]["steps"].getArray())
            std::fprintf(stderr, "%s=%.0f ", step[0].toString().toRawUTF8(), static_cast<double>(step[1]));
        std::fprintf(stderr, "\n");
    }

    // Closed as a host closes it: the helper ends with its last view.
    window.removeAllChildren();
    owner.reset();
    return o;
}

void BM_EditorStartUp(benchmark::State& state)
{
    for (auto _ : state) {
        juce::String problem;
        const auto o = openOnce(problem);
        if (!o) {
            state.SkipWithError(problem.toRawUTF8());
            return;
        }
        state.SetIterationTime(o->total / 1000.0);
        state.counters["helper_ms"] = o->helper;
        state.counters["page_ms"] = o->page;
        state.counters["handshake_ms"] = o->handshake;
        state.counters["registry_ms"] = o->registry;
        state.counters["console_ms"] = o->console;
        state.counters["boot_ms"] = o->boot;
        state.counters["paint_ms"] = o->paint;
    }
}
BENCHMARK(BM_EditorStartUp)
    ->Iterations(1)
    ->Repetitions(7)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const auto& display = orvane::TestDisplay::get();
    if (!display.isAvailable()) {
        std::fprintf(stderr, "no X display: %s\n", display.getProblem().toRawUTF8());
        return 1;
    }
    // Local storage and the patch folder in a scratch folder; the page's update check asks
    // a loopback port where nothing listens.
    orvane::ScratchFolder scratch{ "orvane-startup-bench" };
    ::setenv("XDG_DATA_HOME", scratch.get().getChildFile("data").getFullPathName().toRawUTF8(), 1);
    ::setenv("ORVANE_PATCH_DIR", scratch.get().getChildFile("patches").getFullPathName().toRawUTF8(), 1);
    ::setenv("ORVANE_RELEASE_URL", "http://127.0.0.1:9/release", 1);
    {
        juce::ScopedJuceInitialiser_GUI gui;
        auto owned = std::make_unique<OrvaneAudioProcessor>();
        owned->setRateAndBufferSizeDetails(48000.0, 512);
        owned->prepareToPlay(48000.0, 512);
        processor = owned.get();
        benchmark::RunSpecifiedBenchmarks();
        processor = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
