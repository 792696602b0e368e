// WebViewBackend: the engine behind an orvane::WebBrowserComponent. Two
// implementations: WebKitHelperBackend (the page runs in WebKitGTK inside a
// helper process, embedded over XEmbed) and WebViewTestDouble's backend (a
// recorded, scripted page for unit tests).
//
// The component owns its backend and is its Client. Everything runs on the
// message thread: the component calls the backend there, and the backend
// calls the client there, never from inside one of the component's calls
// (evaluation results, page events and resource requests arrive later, each
// from its own message). A backend being destroyed calls nothing more: its
// pending evaluation callbacks are dropped without being called.
#pragma once

#include "webview/EvaluationResult.h"
#include "webview/WebResource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace orvane {

class WebViewBackend {
public:
    using EvaluationCallback = std::function<void(EvaluationResult)>;

    class Client {
    public:
        virtual ~Client() = default;
        // A page asks for a file under the resource root; path as in
        // resourcePathForUrl ("/", "/app.js", "/app.js?x").
        virtual std::optional<WebResource> resourceRequested(const juce::String& path) = 0;
        // A page on our scheme called window.__JUCE__.backend.emitEvent.
        virtual void pageEventReceived(const juce::String& eventId, const juce::var& payload) = 0;
        // A page load completed (also a reload).
        virtual void pageLoaded(const juce::String& url) = 0;
        // The view refused a navigation it was not sent on (a link, a script,
        // a key or a gesture in the page); the page stays as it was.
        virtual void navigationRefused(const juce::String& url) = 0;
        // The native view to show appeared or went away (getViewComponent).
        virtual void viewComponentChanged() = 0;
    };

    virtual ~WebViewBackend() = default;

    virtual void goToURL(const juce::String& url) = 0;
    virtual void stop() = 0;
    virtual void reload() = 0;
    // Runs the script in the current page. With a callback, the callback gets
    // the result or the error once, later, on the message thread.
    virtual void evaluate(const juce::String& script, EvaluationCallback callback) = 0;
    // The component that shows the page, to be placed over the whole
    // WebBrowserComponent; null while there is none.
    virtual juce::Component* getViewComponent() = 0;
    // Why the view cannot show a page (empty while all is well).
    virtual juce::String getFailureReason() const = 0;
    // The colour the view shows wherever and whenever the page has not drawn (before its
    // first paint, while it loads). Nothing to do for a view that shows nothing of its own.
    virtual void setBackgroundColour(juce::Colour) {}
};

}  // namespace orvane
