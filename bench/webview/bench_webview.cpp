// The web view's two hot paths, measured on the real helper under an X
// display (Xvfb is started when none is set): a script's round trip (the
// evaluation is sent, WebKit runs it, the JSON result comes back and the
// callback runs on the message thread) and the rate of page events
// (emitEvent in the page to the listener on the message thread, in order).
#include "webview/WebBrowserComponent.h"
#include "webview/testing/MessagePump.h"
#include "webview/testing/ScratchFolder.h"
#include "webview/testing/TestDisplay.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace {

using Browser = orvane::WebBrowserComponent;

const char* kPage = "<!doctype html><html><body>bench</body></html>";

// Members are destroyed in reverse order, so the JUCE initialiser goes last, after the window and
// the view that need it. The data folder would go before the view, which is why main resets the
// view by hand first.
struct Bench {
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component window;
    std::unique_ptr<Browser> view;
    int eventsSeen = 0;
    bool eventsInOrder = true;
    bool loaded = false;
    // A scratch user-data folder, removed at the end.
    orvane::ScratchFolder dataFolder{ "orvane-webview-bench" };

    // Returns false when the page has not finished loading within 30 seconds. The view is stored
    // before the wait, so it is set even then and main can ask it for the failure reason.
    bool open()
    {
        struct View final : Browser {
            using Browser::Browser;
            // Must be set before goToURL: calling an empty std::function throws.
            std::function<void()> onLoaded;
            void pageFinishedLoading(const juce::String&) override { onLoaded(); }
        };
        auto options = Browser::Options{}
                           .withNativeIntegrationEnabled()
                           .withHelperExecutable(juce::File(ORVANE_WEBVIEW_HELPER_PATH))
                           .withUserDataFolder(dataFolder.get())
                           .withResourceProvider([](const juce::String&) -> std::optional<Browser::Resource> {
                               const juce::String text(kPage);
                               // The byte count leaves out the terminating zero, so the body
                               // served is exactly the text.
                               std::vector<std::byte> bytes(text.getNumBytesAsUTF8());
                               std::memcpy(bytes.data(), text.toRawUTF8(), bytes.size());
                               return Browser::Resource{ std::move(bytes), "text/html; charset=utf-8" };
                           })
                           .withEventListener("orvane", [this](juce::var payload) {
                               // The page numbers its events from 0, so an event in order carries
                               // the count seen before it. If event 3 were lost, event 4 would
                               // arrive with eventsSeen at 3 and clear the flag.
                               if (static_cast<int>(payload["i"]) != eventsSeen)
                                   eventsInOrder = false;
                               ++eventsSeen;
                           });
        auto page = std::make_unique<View>(options);
        page->onLoaded = [this] { loaded = true; };
        window.setSize(800, 600);
        window.addToDesktop(0);
        window.setVisible(true);
        window.addAndMakeVisible(*page);
        page->setBounds(window.getLocalBounds());
        page->goToURL(Browser::getResourceProviderRoot());
        view = std::move(page);
        return orvane::pumpMessagesUntil([this] { return loaded; }, 30000);
    }
};

// Benchmark functions receive only their State, so they reach the fixture through this pointer.
// main owns the object and sets the pointer before any benchmark runs.
Bench* bench = nullptr;

void BM_ScriptRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        bool done = false;
        bench->view->evaluateJavascript("1 + 1", [&done](Browser::EvaluationResult result) {
            // A null result leaves done false, so a failed evaluation also ends as a timeout.
            done = result.getResult() != nullptr;
        });
        if (!orvane::pumpMessagesUntil([&done] { return done; }, 5000)) {
            state.SkipWithError("no result");
            return;
        }
    }
}
// Wall-clock time, because much of the work happens outside this thread and its CPU time would
// miss it.
BENCHMARK(BM_ScriptRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PageEvents(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const juce::String script = "for (let i = 0; i < " + juce::String(count)
                                + "; ++i) window.__JUCE__.backend.emitEvent('orvane', { i: i, type: 'setParam' });";
    for (auto _ : state) {
        // Reset before the script is sent: with the previous count still standing, the wait below
        // would end at once.
        bench->eventsSeen = 0;
        bench->eventsInOrder = true;
        bench->view->evaluateJavascript(script);
        if (!orvane::pumpMessagesUntil([count] { return bench->eventsSeen >= count; }, 30000)) {
            state.SkipWithError("events missing");
            return;
        }
        if (!bench->eventsInOrder) {
            state.SkipWithError("events out of order");
            return;
        }
    }
    // Lets the report show events per second: 5 iterations of 10000 events count as 50000 items.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PageEvents)->Arg(10000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const auto& display = orvane::TestDisplay::get();
    if (!display.isAvailable()) {
        std::fprintf(stderr, "no X display: %s\n", display.getProblem().toRawUTF8());
        return 1;
    }
    auto owned = std::make_unique<Bench>();
    bench = owned.get();
    if (!bench->open()) {
        std::fprintf(stderr, "the page did not load: %s\n", bench->view->getFailureReason().toRawUTF8());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The browser goes while its window, the message system and its data folder still exist.
    bench->view.reset();
    bench = nullptr;
    owned.reset();
    return 0;
}
