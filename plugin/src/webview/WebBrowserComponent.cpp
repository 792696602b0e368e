/*
 * Shows a web page inside a component by forwarding its calls to one backend and turning what the
 * backend reports into listener calls, provider answers and changes to the embedded view. The
 * options are copied at construction, where they also settle the helper program and folder of the
 * default backend. The view belongs to the backend: viewComponentChanged adopts it as a child,
 * hidden until pageLoaded has run once. Listeners and load handlers may destroy the component, so
 * the code touches no member after calling one unless it has checked first.
 */
#include "webview/WebBrowserComponent.h"

#include "webview/HelperLocation.h"
#include "webview/ResourceRoot.h"
#include "webview/WebKitHelperBackend.h"

namespace orvane {

namespace {

// Empty unless a ScopedBackendFactory is alive; the constructor tests it to choose between the
// factory and the helper.
WebBrowserComponent::BackendFactory& backendFactoryOverride()
{
    static WebBrowserComponent::BackendFactory factory;
    return factory;
}

}  // namespace

// ---- Options -----------------------------------------------------------------

WebBrowserComponent::Options WebBrowserComponent::Options::withBackend(Backend backend) const
{
    // As in the other with... methods, the change goes into a copy, so a set of options can be
    // kept and varied without affecting components already built from it.
    auto copy = *this;
    copy.backend_ = backend;
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withKeepPageLoadedWhenBrowserIsHidden() const
{
    auto copy = *this;
    copy.keepPageLoaded_ = true;
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withNativeIntegrationEnabled(bool enabled) const
{
    auto copy = *this;
    copy.nativeIntegration_ = enabled;
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withResourceProvider(ResourceProvider provider) const
{
    auto copy = *this;
    copy.resourceProvider_ = std::move(provider);
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withEventListener(const juce::Identifier& eventId,
                                                                             NativeEventListener listener) const
{
    auto copy = *this;
    // Appended, never replaced: registering two listeners for "save" makes both run, in the order
    // they were added.
    copy.eventListeners_.emplace_back(eventId, std::move(listener));
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withUserDataFolder(const juce::File& folder) const
{
    auto copy = *this;
    copy.userDataFolder_ = folder;
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withHelperExecutable(const juce::File& program) const
{
    auto copy = *this;
    copy.helperExecutable_ = program;
    return copy;
}

WebBrowserComponent::Options WebBrowserComponent::Options::withBackgroundColour(juce::Colour colour) const
{
    auto copy = *this;
    copy.background_ = colour;
    return copy;
}

// ---- Test seam ---------------------------------------------------------------

WebBrowserComponent::ScopedBackendFactory::ScopedBackendFactory(BackendFactory factory)
    : previous_(std::exchange(backendFactoryOverride(), std::move(factory)))
{
}

// Puts back what the constructor swapped out, so scopes have to end in reverse order: with A then
// B, ending B restores A, and ending A restores the factory from before.
WebBrowserComponent::ScopedBackendFactory::~ScopedBackendFactory()
{
    backendFactoryOverride() = std::move(previous_);
}

// ---- Component ---------------------------------------------------------------

WebBrowserComponent::WebBrowserComponent() : WebBrowserComponent(Options{}) {}

WebBrowserComponent::WebBrowserComponent(const Options& options)
    : options_(options), background_(options.getBackgroundColour())
{
    // The framework may now skip drawing whatever lies behind, so the background colour that paint
    // fills with has to be opaque.
    setOpaque(true);
    // Client is a private base, so the conversion has to be made here; make_unique could not do it
    // from outside the class.
    WebViewBackend::Client& client = *this;
    if (const auto& factory = backendFactoryOverride()) {
        backend_ = factory(client, options_);
    } else {
        WebKitHelperBackend::Settings settings;
        // A default-constructed File means the option was not set.
        settings.helper = options_.getHelperExecutable() != juce::File() ? options_.getHelperExecutable()
                                                                          : findWebViewHelper();
        settings.userDataFolder = options_.getUserDataFolder() != juce::File() ? options_.getUserDataFolder()
                                                                                : getDefaultUserDataFolder();
        settings.nativeIntegration = options_.getNativeIntegrationsEnabled();
        settings.background = background_;
        backend_ = std::make_unique<WebKitHelperBackend>(client, settings);
    }
    // Picks up a view the backend may already have; a call made during its construction would have
    // found backend_ still null.
    viewComponentChanged();
}

WebBrowserComponent::~WebBrowserComponent()
{
    // Done by hand so that the backend lets go of its view while this object is still whole.
    // reset() clears the pointer before deleting, so a focus or view change arriving meanwhile
    // finds null, which viewComponentChanged and giveViewTheKeys check for.
    backend_.reset();
}

void WebBrowserComponent::goToURL(const juce::String& url)
{
    backend_->goToURL(url);
}

void WebBrowserComponent::stop()
{
    backend_->stop();
}

void WebBrowserComponent::refresh()
{
    backend_->reload();
}

void WebBrowserComponent::evaluateJavascript(const juce::String& script, EvaluationCallback callback)
{
    backend_->evaluate(script, std::move(callback));
}

juce::String WebBrowserComponent::getResourceProviderRoot()
{
    return kResourceRoot;
}

juce::File WebBrowserComponent::getDefaultUserDataFolder()
{
    // An unset, empty or relative value is ignored in favour of the folder under the home
    // directory.
    const juce::String xdgData = juce::SystemStats::getEnvironmentVariable("XDG_DATA_HOME", {});
    const juce::File dataHome = juce::File::isAbsolutePath(xdgData)
                                    ? juce::File(xdgData)
                                    : juce::File::getSpecialLocation(juce::File::userHomeDirectory)
                                          .getChildFile(".local")
                                          .getChildFile("share");
    // Text after the last dot is dropped: with XDG_DATA_HOME=/data, the hosts "Host 1.2" and "Host
    // 1.3" both get /data/Orvane/WebView/Host 1.
    juce::String host =
        juce::File::getSpecialLocation(juce::File::hostApplicationPath).getFileNameWithoutExtension();
    if (host.isEmpty())
        host = "host";
    return dataHome.getChildFile("Orvane").getChildFile("WebView").getChildFile(juce::File::createLegalFileName(host));
}

void WebBrowserComponent::pageFinishedLoading(const juce::String&) {}

juce::String WebBrowserComponent::getFailureReason() const
{
    return backend_->getFailureReason();
}

void WebBrowserComponent::resized()
{
    if (auto* view = backend_->getViewComponent())
        placeView(*view);
}

void WebBrowserComponent::placeView(juce::Component& view)
{
    // An embedded X window cannot be given an empty size (the server refuses
    // it with an error); while this component is empty the view keeps its
    // last size and is clipped away.
    if (!getLocalBounds().isEmpty())
        view.setBounds(getLocalBounds());
}

void WebBrowserComponent::setBackgroundColour(juce::Colour colour)
{
    // An unchanged colour costs neither a message to the backend nor a repaint.
    if (colour == background_)
        return;
    background_ = colour;
    backend_->setBackgroundColour(colour);
    repaint();
}

void WebBrowserComponent::paint(juce::Graphics& g)
{
    g.fillAll(background_);
    // Asked for at each paint and not stored, so a new reason appears with the next repaint.
    if (const auto reason = backend_->getFailureReason(); reason.isNotEmpty()) {
        g.setColour(background_.contrasting(0.6f));
        g.setFont(15.0f);
        g.drawFittedText("The page cannot be shown: " + reason, getLocalBounds().reduced(24),
                         juce::Justification::centred, 4);
    }
}

// ---- Backend client ----------------------------------------------------------

std::optional<WebBrowserComponent::Resource> WebBrowserComponent::resourceRequested(const juce::String& path)
{
    // With no provider set the std::function is empty, and calling it would throw; the request is
    // answered with nothing instead.
    if (const auto& provider = options_.getResourceProvider())
        return provider(path);
    return std::nullopt;
}

void WebBrowserComponent::pageEventReceived(const juce::String& eventId, const juce::var& payload)
{
    if (!options_.getNativeIntegrationsEnabled())
        return;
    // Becomes null if a listener destroys this component. The loop runs over a vector inside
    // options_, so even stepping to the next listener would then read freed memory.
    const juce::Component::SafePointer<WebBrowserComponent> self(this);
    for (const auto& [id, listener] : options_.getEventListeners()) {
        if (id.toString() != eventId || !listener)
            continue;
        // The var is passed by value, but copies of an object payload share that object: a change
        // made by one listener is seen by the next.
        listener(payload);
        if (self == nullptr)
            return;
    }
}

void WebBrowserComponent::pageLoaded(const juce::String& url)
{
    // Never reset, so a view that arrives after the first load is visible at once.
    pageShown_ = true;
    if (auto* view = backend_->getViewComponent(); view != nullptr && view->getParentComponent() == this) {
        view->setVisible(true);
        giveViewTheKeys();
    }
    // Kept last, because an override may destroy the component.
    pageFinishedLoading(url);
}

void WebBrowserComponent::navigationRefused(const juce::String&)
{
    ++refusedNavigations_;
}

// Runs both when a view appears and when it goes. A view that is already a child is left alone, so
// repeated calls are harmless; when the view has gone, only the repaint is needed, to cover its
// area with the background or the failure text.
void WebBrowserComponent::viewComponentChanged()
{
    auto* view = backend_ != nullptr ? backend_->getViewComponent() : nullptr;
    if (view != nullptr && view->getParentComponent() != this) {
        // Shown once a page has loaded: until then the view would show its own background
        // and a page not yet styled (a flash of other colours before the page's first paint).
        addChildComponent(view);
        placeView(*view);
        view->setVisible(pageShown_);
        giveViewTheKeys();
    }
    repaint();
}

void WebBrowserComponent::visibilityChanged()
{
    giveViewTheKeys();
}

// Being added to a window can put the component on screen without any change to its own visible
// flag, so visibilityChanged alone would miss it.
void WebBrowserComponent::parentHierarchyChanged()
{
    giveViewTheKeys();
}

// Focus given to the component itself is handed on to the page's view.
void WebBrowserComponent::focusGained(FocusChangeType)
{
    giveViewTheKeys();
}

void WebBrowserComponent::giveViewTheKeys()
{
    // The page takes the keyboard as soon as it is on screen: otherwise the window's
    // keys went to the framework's own focus window until the first press inside the
    // page, and the first shortcut was lost. While the window is not the active one,
    // the framework keeps the view as the component to get the keys back when it is.
    auto* view = backend_ != nullptr ? backend_->getViewComponent() : nullptr;
    // The argument true also counts focus held by a child of the view, so repeated calls do not
    // take the keys away from it.
    if (view != nullptr && view->getParentComponent() == this && isShowing() && !view->hasKeyboardFocus(true))
        view->grabKeyboardFocus();
}

}  // namespace orvane
