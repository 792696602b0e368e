// WebKitHelperBackend: the real web view. The page runs in WebKitGTK inside
// the helper program (orvane_webview_helper), which shows it in a GtkPlug;
// this side embeds that window with the framework's XEmbedComponent and
// talks to the helper, which it shares with the process's other views
// (HelperProcess), through frames carrying its view id.
//
// - Resources: each request for a URL under kResourceRoot comes in with the
//   URL; the client's provider answers with bytes and a MIME type, or with
//   nothing (a 404). Files over 64 MiB are not served; a MIME type longer
//   than 255 bytes or holding control characters is left out (WebKit then
//   guesses).
// - Page events: pages on our scheme get window.__JUCE__.backend.emitEvent
//   when native integration is on; each event reaches the client in order.
// - Scripts: sent with a request id when a callback waits; the result comes
//   back as JSON text (or an error) and the callback runs once. Scripts
//   without a callback send nothing back.
// - The helper ending (crash, missing program, no X display): the embedded
//   view goes, every waiting callback gets an error, later evaluations fail
//   at once (asynchronously) and getFailureReason says why.
//
// Liveness: callbacks run only while the backend lives; a callback or
// listener may destroy the backend, after which nothing more is delivered.
// The embedded view, when the backend is destroyed or the helper ends, leaves
// its parent and hands the helper's window back at once, and is deleted from
// a later message (after those the framework had posted for it).
// Message thread only.
#pragma once

#include "webview/HelperProcess.h"
#include "webview/WebViewBackend.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstdint>
#include <map>
#include <memory>

namespace orvane {

class WebKitHelperBackend final : public WebViewBackend, private HelperProcess::View {
public:
    struct Settings {
        juce::File helper;          // the helper program
        juce::File userDataFolder;  // local storage and caches; none: nothing persists
        bool nativeIntegration = false;
        juce::Colour background = juce::Colours::black;  // shown until the page draws
    };

    WebKitHelperBackend(Client& client, const Settings& settings);
    ~WebKitHelperBackend() override;

    void goToURL(const juce::String& url) override;
    void stop() override;
    void reload() override;
    void evaluate(const juce::String& script, EvaluationCallback callback) override;
    juce::Component* getViewComponent() override;
    juce::String getFailureReason() const override;
    void setBackgroundColour(juce::Colour colour) override;


private:
    void helperFrame(const HelperChannel::Frame& frame) override;
    void helperEnded(const juce::String& reason) override;

    bool send(const juce::String& type, const juce::String& extraFields, const void* body, std::size_t bodySize);
    void answerResourceRequest(std::uint32_t id, const std::string& url);
    void deliverResult(const HelperChannel::Frame& frame);
    void failLater(EvaluationCallback callback, const juce::String& reason);

    Client& client_;
    std::shared_ptr<HelperProcess> process_;
    std::uint32_t viewId_ = 0;
    class EmbeddedView;
    std::unique_ptr<EmbeddedView> view_;
    juce::Colour background_;
    std::map<std::uint32_t, EvaluationCallback> pending_;
    std::uint32_t lastEvaluationId_ = 0;
    juce::String failure_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvane
