// orvane::WebBrowserComponent: an embedded web page with the names and shapes
// of the framework's newer web browser component (resource provider, page
// events by id, script evaluation with a result, page-loaded notification),
// for a framework version whose own browser component lacks them.
//
// Typical use (message thread):
//
//   using Browser = orvane::WebBrowserComponent;
//   Browser view{ Browser::Options{}
//                     .withNativeIntegrationEnabled()
//                     .withResourceProvider([](const juce::String& path) { ... })
//                     .withEventListener("orvane", [](juce::var payload) { ... }) };
//   view.goToURL(Browser::getResourceProviderRoot());
//   view.evaluateJavascript("1 + 1", [](Browser::EvaluationResult r) { ... });
//
// - Pages at getResourceProviderRoot() ("juce://juce.backend/") are served by
//   the resource provider, which gets the path ("/", "/app.js",
//   "/app.js?x"; see resourcePathForUrl) and returns a resource or nothing
//   (the page sees a 404). ES-module imports between served files work, and
//   local storage persists in the user-data folder.
// - With native integration enabled, such pages have
//   window.__JUCE__.backend.emitEvent(eventId, object); the object arrives,
//   through JSON, at every listener registered for that id, in the order
//   the page emitted. Without it (or for other origins) nothing arrives.
// - evaluateJavascript runs a script in the current page; a callback gets
//   the completion value (JSON types; undefined and null read as void) or an
//   error (thrown exception, a value with no JSON form, or a view that is
//   not running), once and later, never from inside the call.
// - pageFinishedLoading(url) is called after every completed load, reloads
//   included.
// - The page goes only where goToURL and refresh send it: a navigation the
//   page, a key or a gesture starts (a link, location.reload(), a dropped
//   file) is refused and counted (getRefusedNavigationCount), and the view
//   shows no context menu of its own (the page's "contextmenu" events still
//   arrive, for menus of its own).
// - The page is shown once it has loaded (before, the component paints its
//   background colour, which the view's window and the page's area also show
//   until the page draws: setBackgroundColour), has the keyboard as soon as it
//   is on screen, and has it again whenever its window becomes the active one.
// - Destroying the component drops every pending callback uncalled and
//   delivers nothing more; a listener or callback may destroy it.
//
// Where it differs from the framework's component: the page always stays
// loaded while the component is hidden (so withKeepPageLoadedWhenBrowserIsHidden
// changes nothing); the backend choice is recorded but the engine is always
// WebKitGTK in a helper process; the default user-data folder is
// $XDG_DATA_HOME (or ~/.local/share)/Orvane/WebView/<host program name>, so
// local storage is kept per host application. Page-to-native functions,
// user scripts, user agents and navigation vetoes of the caller's own are
// not offered.
//
// All views of a process share one helper process, and so one WebKit context
// and a consistent local storage; a second process using the same folder
// gets its own storage beside it (the helper locks the folder).
//
// Costs, measured under Xvfb with a software renderer: the first view starts
// the helper (about 2 s to the first page; about 355 MB resident with
// WebKit's network and web processes, some 165 MB more per further view); a
// script's round trip takes about 0.3 ms; tens of thousands of page events
// a second arrive in order. Destroying the last view waits for the helper to
// exit, usually under 0.2 s (2 s at most before it is killed).
// Message thread only.
#pragma once

#include "webview/EvaluationResult.h"
#include "webview/WebResource.h"
#include "webview/WebViewBackend.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvane {

class WebBrowserComponent : public juce::Component, private WebViewBackend::Client {
public:
    using Resource = WebResource;
    using EvaluationResult = orvane::EvaluationResult;
    using EvaluationCallback = std::function<void(EvaluationResult)>;
    using ResourceProvider = std::function<std::optional<Resource>(const juce::String&)>;
    using NativeEventListener = std::function<void(juce::var)>;

    class Options {
    public:
        enum class Backend { defaultBackend, ie, webview2 };

        [[nodiscard]] Options withBackend(Backend backend) const;
        [[nodiscard]] Options withKeepPageLoadedWhenBrowserIsHidden() const;
        [[nodiscard]] Options withNativeIntegrationEnabled(bool enabled = true) const;
        [[nodiscard]] Options withResourceProvider(ResourceProvider provider) const;
        [[nodiscard]] Options withEventListener(const juce::Identifier& eventId, NativeEventListener listener) const;
        // Where local storage and caches live (see the default above).
        [[nodiscard]] Options withUserDataFolder(const juce::File& folder) const;
        // The helper program; default: findWebViewHelper().
        [[nodiscard]] Options withHelperExecutable(const juce::File& program) const;
        // What the component shows until its page draws (default black); see setBackgroundColour.
        [[nodiscard]] Options withBackgroundColour(juce::Colour colour) const;

        Backend getBackend() const noexcept { return backend_; }
        bool keepsPageLoadedWhenBrowserIsHidden() const noexcept { return keepPageLoaded_; }
        bool getNativeIntegrationsEnabled() const noexcept { return nativeIntegration_; }
        const ResourceProvider& getResourceProvider() const noexcept { return resourceProvider_; }
        const std::vector<std::pair<juce::Identifier, NativeEventListener>>& getEventListeners() const noexcept
        {
            return eventListeners_;
        }
        const juce::File& getUserDataFolder() const noexcept { return userDataFolder_; }
        const juce::File& getHelperExecutable() const noexcept { return helperExecutable_; }
        juce::Colour getBackgroundColour() const noexcept { return background_; }

    private:
        Backend backend_ = Backend::defaultBackend;
        bool keepPageLoaded_ = false;
        bool nativeIntegration_ = false;
        ResourceProvider resourceProvider_;
        std::vector<std::pair<juce::Identifier, NativeEventListener>> eventListeners_;
        juce::File userDataFolder_;
        juce::File helperExecutable_;
        juce::Colour background_ = juce::Colours::black;
    };

    WebBrowserComponent();
    explicit WebBrowserComponent(const Options& options);
    ~WebBrowserComponent() override;

    void goToURL(const juce::String& url);
    void stop();
    void refresh();
    void evaluateJavascript(const juce::String& script, EvaluationCallback callback = nullptr);

    // The URL whose pages the resource provider serves: "juce://juce.backend/".
    static juce::String getResourceProviderRoot();
    // $XDG_DATA_HOME (or ~/.local/share)/Orvane/WebView/<host program name>.
    static juce::File getDefaultUserDataFolder();

    // The colour shown wherever and whenever the page has not drawn: the component's own
    // area until the view appears, the view's window until the page's first paint, and the
    // page's area while it loads. Set it to the page's own background, so that opening the
    // view shows no colour the page does not have.
    void setBackgroundColour(juce::Colour colour);
    juce::Colour getBackgroundColour() const noexcept { return background_; }

    // Called after each completed page load with the page's URL.
    virtual void pageFinishedLoading(const juce::String& url);

    // Why no page can be shown (empty while all is well).
    juce::String getFailureReason() const;

    // Navigations refused so far (see above).
    int getRefusedNavigationCount() const noexcept { return refusedNavigations_; }

    void resized() override;
    void paint(juce::Graphics& g) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void focusGained(FocusChangeType cause) override;

    // Test seam: while one of these lives, every WebBrowserComponent created
    // gets its backend from the factory instead of starting the helper
    // (WebViewTestDouble installs one). They nest; message thread only.
    using BackendFactory = std::function<std::unique_ptr<WebViewBackend>(WebViewBackend::Client&, const Options&)>;
    class ScopedBackendFactory {
    public:
        explicit ScopedBackendFactory(BackendFactory factory);
        ~ScopedBackendFactory();
        ScopedBackendFactory(const ScopedBackendFactory&) = delete;
        ScopedBackendFactory& operator=(const ScopedBackendFactory&) = delete;

    private:
        BackendFactory previous_;
    };

private:
    std::optional<Resource> resourceRequested(const juce::String& path) override;
    void pageEventReceived(const juce::String& eventId, const juce::var& payload) override;
    void pageLoaded(const juce::String& url) override;
    void navigationRefused(const juce::String& url) override;
    void viewComponentChanged() override;
    void placeView(juce::Component& view);
    void giveViewTheKeys();

    Options options_;
    std::unique_ptr<WebViewBackend> backend_;
    int refusedNavigations_ = 0;
    bool pageShown_ = false;  // a page has loaded: the view is shown from then on
    juce::Colour background_;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WebBrowserComponent)
};

}  // namespace orvane
