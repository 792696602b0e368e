/*
 * Stands in for the page behind a web browser component: it records what the component asks for
 * and lets a test play the page's answers. Each component created while the double lives gets a
 * Backend, which writes navigations, stops, reloads and scripts into the double's lists and queues
 * result callbacks. Calls in the other direction go through backend_, the newest live Backend, to
 * its client. The two sides hold raw pointers to each other, so whichever is destroyed first has
 * to unhook itself from the other.
 */
#include "webview/testing/WebViewTestDouble.h"

#include "webview/PageEvent.h"
#include "webview/ResourceRoot.h"

#include <algorithm>

namespace orvane {

class WebViewTestDouble::Backend final : public WebViewBackend {
public:
    Backend(WebViewTestDouble& owner, Client& client, const WebBrowserComponent::Options& options)
        : owner_(&owner), client_(client), options_(options)
    {
    }

    // Attachment falls back to the newest backend still alive: with A then B created, destroying B
    // attaches A again, while destroying A leaves B attached. A null owner_ means the double went
    // first and its lists are gone.
    ~Backend() override
    {
        if (owner_ == nullptr)
            return;
        auto& live = owner_->backends_;
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
        owner_->backend_ = live.empty() ? nullptr : live.back();
    }

    void goToURL(const juce::String& url) override
    {
        if (owner_ != nullptr)
            owner_->navigations_.add(url);
    }

    void stop() override
    {
        if (owner_ != nullptr)
            ++owner_->stops_;
    }

    void reload() override
    {
        if (owner_ != nullptr)
            ++owner_->reloads_;
    }

    void evaluate(const juce::String& script, EvaluationCallback callback) override
    {
        if (owner_ == nullptr)
            return;
        // The callback is tested before the move below can empty it. A script without one is
        // recorded but adds nothing to pending_, so the two lists can differ in length.
        owner_->evaluations_.push_back({ script, static_cast<bool>(callback) });
        if (callback)
            owner_->pending_.push_back(std::move(callback));
    }

    juce::Component* getViewComponent() override { return nullptr; }
    juce::String getFailureReason() const override { return owner_ != nullptr ? owner_->failure_ : juce::String(); }

    WebViewTestDouble* owner_;
    Client& client_;
    WebBrowserComponent::Options options_;
};

WebViewTestDouble::WebViewTestDouble()
    : factory_([this](WebViewBackend::Client& client, const WebBrowserComponent::Options& options) {
          auto backend = std::make_unique<Backend>(*this, client, options);
          backend_ = backend.get();
          backends_.push_back(backend_);
          return std::unique_ptr<WebViewBackend>(std::move(backend));
      })
{
}

WebViewTestDouble::~WebViewTestDouble()
{
    // Components that outlive the double stop reporting to it.
    for (auto* backend : backends_)
        backend->owner_ = nullptr;
}

const WebBrowserComponent::Options* WebViewTestDouble::getOptions() const
{
    return backend_ != nullptr ? &backend_->options_ : nullptr;
}

juce::StringArray WebViewTestDouble::scripts() const
{
    juce::StringArray texts;
    for (const auto& evaluation : evaluations_)
        texts.add(evaluation.script);
    return texts;
}

bool WebViewTestDouble::resolveNext(const juce::var& value)
{
    if (pending_.empty())
        return false;
    // Popped before it is called, because the callback may run another script and so push onto
    // pending_.
    auto callback = std::move(pending_.front());
    pending_.pop_front();
    callback(EvaluationResult(value));
    return true;
}

bool WebViewTestDouble::failNext(const juce::String& message, EvaluationResult::Error::Type type)
{
    if (pending_.empty())
        return false;
    auto callback = std::move(pending_.front());
    pending_.pop_front();
    callback(EvaluationResult(EvaluationResult::Error{ type, message }));
    return true;
}

bool WebViewTestDouble::finishPageLoad(const juce::String& url)
{
    if (backend_ == nullptr)
        return false;
    backend_->client_.pageLoaded(url.isNotEmpty() ? url : currentUrl());
    return true;
}

bool WebViewTestDouble::emitEvent(const juce::String& eventId, const juce::var& payload)
{
    // The var built below takes over this object by reference counting.
    auto* message = new juce::DynamicObject();
    message->setProperty("eventId", eventId);
    message->setProperty("payload", payload);
    return emitRawMessage(juce::JSON::toString(juce::var(message), true));
}

bool WebViewTestDouble::emitRawMessage(const juce::String& text)
{
    if (backend_ == nullptr)
        return false;
    // The length is in UTF-8 bytes, which is more than the character count for non-ASCII text.
    const auto event = parsePageEvent(text.toRawUTF8(), text.getNumBytesAsUTF8());
    if (!event)
        return false;
    backend_->client_.pageEventReceived(event->eventId, event->payload);
    return true;
}

std::optional<WebResource> WebViewTestDouble::fetch(const juce::String& urlOrPath)
{
    if (backend_ == nullptr)
        return std::nullopt;
    // A leading slash marks a path and skips the URL mapping; anything else must map to a resource
    // path, or the client is not asked.
    const auto path = urlOrPath.startsWithChar('/') ? std::optional<juce::String>(urlOrPath)
                                                    : resourcePathForUrl(urlOrPath);
    if (!path)
        return std::nullopt;
    return backend_->client_.resourceRequested(*path);
}

}  // namespace orvane
