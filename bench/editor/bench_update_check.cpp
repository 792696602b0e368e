// The update check from the page's request to its answer: "checkForUpdate"
// handed to the editor, the update thread's GET against a loopback HTTP
// server of our own serving a small manifest, the parse, the post to the
// message thread and the updateInfo script reaching the page (the web view
// test double). The manifest's bytes per check are a counter.
#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"
#include "webview/testing/MessagePump.h"
#include "webview/testing/WebViewTestDouble.h"

#include "../../tests/editor/loopback_http_server.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>

namespace {

void BM_UpdateCheckRoundTrip(benchmark::State& state) {
    editortest::LoopbackHttpServer server;
    const std::string manifest =
        R"({"release":{"version":"0.6.0","downloadUrl":"https://example.org/orvane.zip",)"
        R"("notes":"Fixes and a new filter.","publishedAt":"2026-12-01","minimumVersion":"0.5.0"}})";
    server.answer(200, manifest);
    ::setenv("ORVANE_RELEASE_URL", server.url().c_str(), 1);
    orvane::WebViewTestDouble page;
    auto processor = std::make_unique<OrvaneAudioProcessor>();
    auto editor = std::make_unique<OrvaneAudioProcessorEditor>(*processor);
    const auto event = juce::JSON::parse(R"({"type":"checkForUpdate"})");
    const auto answered = [&page] {
        for (const auto& e : page.evaluations())
            if (e.script.contains("window.orvaneFromHost.updateInfo(")) return true;
        return false;
    };
    for (auto _ : state) {
        page.clearEvaluations();
        editor->handleUiEvent(event);
        if (!orvane::pumpMessagesUntil(answered, 5000)) {
            state.SkipWithError("no answer");
            break;
        }
    }
    state.counters["manifest_bytes"] = static_cast<double>(manifest.size());
    editor.reset();
    processor.reset();
    ::unsetenv("ORVANE_RELEASE_URL");
}
BENCHMARK(BM_UpdateCheckRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
