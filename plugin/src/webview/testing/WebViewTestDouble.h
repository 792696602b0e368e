// WebViewTestDouble: a scripted page in place of the real web view, for unit
// tests of code that owns an orvane::WebBrowserComponent (the editor).
//
// While a WebViewTestDouble lives, every WebBrowserComponent created gets a
// backend wired to it instead of starting the helper process; the most
// recently created live component is the attached one. Create the double first,
// then the code under test:
//
//   orvane::WebViewTestDouble page;
//   OrvaneAudioProcessorEditor editor(processor);        // its view attaches
//   page.finishPageLoad();                               // pageFinishedLoading(url)
//   editor.timerCallback();
//   ASSERT_EQ(page.pendingResultCount(), 1);             // the ready script waits
//   EXPECT_TRUE(page.evaluations().back().script.startsWith("(function(){ if (window.orvaneFromHost)"));
//   page.resolveNext(true);                              // the page confirms
//   page.emitEvent("orvane", event);                     // as the page would
//   auto file = page.fetch("/app.js");                   // through the provider
//
// What it records: every navigation (goToURL), stop and reload, and every
// evaluated script in order, with whether a callback waits for it.
//
// What the test plays: the page's side. emitEvent sends an event through the
// same JSON encoding and decoding as the real view (so the listener sees
// what a page's object would become: integers stay integers, 1.5 a double,
// undefined a void var), and it reaches listeners only when the component
// enabled native integration, as with the real view. emitRawMessage hands
// the text a page would post (for hostile-input tests). fetch asks the
// component's resource provider with the path the real view would use for
// that URL (a path such as "/app.js" is passed as it is).
//
// Results: callbacks wait in evaluation order; resolveNext/failNext answer
// the oldest one. Everything is delivered synchronously, on the calling
// (message) thread.
//
// Deliberate difference from the real view: waiting callbacks outlive the
// component. The real view drops them uncalled when it is destroyed; the
// double keeps them, so a test can answer after the owner is gone and prove
// that the owner's own liveness guard holds (run it under AddressSanitizer).
// Page events, loads and fetches need an attached component and return
// false (or nothing) without one.
//
// Message thread only; one double at a time is the usual case (they nest:
// the innermost one gets the new components).
#pragma once

#include "webview/WebBrowserComponent.h"

#include <deque>
#include <optional>
#include <vector>

namespace orvane {

class WebViewTestDouble {
public:
    struct Evaluation {
        juce::String script;
        bool wantsResult = false;  // a callback was given
    };

    WebViewTestDouble();
    ~WebViewTestDouble();
    WebViewTestDouble(const WebViewTestDouble&) = delete;
    WebViewTestDouble& operator=(const WebViewTestDouble&) = delete;

    // A component is attached (created while the double lives and not yet destroyed).
    bool isAttached() const { return backend_ != nullptr; }
    // The attached component's options; null when none is attached.
    const WebBrowserComponent::Options* getOptions() const;

    // ---- What the component did ----
    const juce::StringArray& navigations() const { return navigations_; }
    juce::String currentUrl() const { return navigations_.isEmpty() ? juce::String() : navigations_.strings.getLast(); }
    int stopCount() const { return stops_; }
    int reloadCount() const { return reloads_; }
    const std::vector<Evaluation>& evaluations() const { return evaluations_; }
    juce::StringArray scripts() const;
    // Forgets the recorded evaluations; waiting callbacks stay waiting.
    void clearEvaluations() { evaluations_.clear(); }
    int pendingResultCount() const { return static_cast<int>(pending_.size()); }

    // ---- Results (oldest waiting callback first); false when none waits ----
    bool resolveNext(const juce::var& value);
    bool failNext(const juce::String& message,
                  EvaluationResult::Error::Type type = EvaluationResult::Error::Type::javascriptException);

    // ---- The page's side; false (or nothing) when no component is attached ----
    // pageFinishedLoading with url, or with currentUrl() when url is empty.
    bool finishPageLoad(const juce::String& url = {});
    // window.__JUCE__.backend.emitEvent(eventId, payload).
    bool emitEvent(const juce::String& eventId, const juce::var& payload);
    // The text a page posts ({"eventId": ..., "payload": ...}); text that the
    // real view would refuse is refused here too (returns false).
    bool emitRawMessage(const juce::String& text);
    // The resource the page would get for a URL under the root or a path.
    std::optional<WebResource> fetch(const juce::String& urlOrPath);
    // Why no page can be shown, as the real view reports a helper that
    // ended (empty: all is well again).
    void setFailureReason(const juce::String& reason) { failure_ = reason; }

private:
    class Backend;
    friend class Backend;

    std::vector<Evaluation> evaluations_;
    std::deque<WebViewBackend::EvaluationCallback> pending_;
    juce::StringArray navigations_;
    int stops_ = 0;
    int reloads_ = 0;
    juce::String failure_;
    Backend* backend_ = nullptr;       // the attached one: the newest live backend
    std::vector<Backend*> backends_;   // every live backend made by this double
    WebBrowserComponent::ScopedBackendFactory factory_;
};

}  // namespace orvane
