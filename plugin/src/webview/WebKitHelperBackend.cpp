#include "webview/WebKitHelperBackend.h"

#include "webview/BoundedJson.h"
#include "webview/PageEvent.h"
#include "webview/ResourceRoot.h"

#include <cstring>

namespace orvane {

namespace {

juce::String textOf(const std::string& bytes, const juce::String& fallback)
{
    if (bytes.empty() || ov_utf8_text_valid(bytes.data(), bytes.size()) == 0)
        return fallback;
    return juce::String::fromUTF8(bytes.data(), static_cast<int>(bytes.size()));
}

// A MIME type the helper's header can carry: printable ASCII, 255 bytes at most.
bool isSendableMimeType(const juce::String& mime)
{
    if (mime.isEmpty() || mime.getNumBytesAsUTF8() > OV_HEADER_MAX_MIME)
        return false;
    for (auto c : mime)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

EvaluationResult::Error::Type errorTypeOf(const char* kind)
{
    if (std::strcmp(kind, "exception") == 0)
        return EvaluationResult::Error::Type::javascriptException;
    if (std::strcmp(kind, "unsupported") == 0)
        return EvaluationResult::Error::Type::unsupportedReturnType;
    return EvaluationResult::Error::Type::unknown;
}

// Embedded views let go of and not yet deleted. On each ConfigureNotify from the window it
// embeds, the framework's embedding posts a message that holds a plain pointer to itself (to fit
// that window to the component again), so a view let go of is deleted only from a message posted
// after it: messages run in the order they were posted, so every one already posted for the view
// has run by then, and a view whose window was handed back no longer hears of that window, so no
// further message is posted for it. Views whose message never runs (the message manager shut down
// first) are deleted with the framework's other shut-down objects, before the display connection
// their own windows are destroyed on. Message thread only.
class RetiredViews final : private juce::DeletedAtShutdown {
public:
    static void retire(std::unique_ptr<juce::XEmbedComponent> view)
    {
        // The embedded window goes back to the root, unmapped, with none of its events selected;
        // leaving its parent takes the embedding's own window out of the editor's window, which
        // may be destroyed before this view is.
        view->removeClient();
        if (auto* parent = view->getParentComponent())
            parent->removeChildComponent(view.get());

        if (instance_ == nullptr)
            instance_ = new RetiredViews();
        const auto id = ++instance_->lastId_;
        instance_->views_.emplace(id, std::move(view));
        const bool posted = juce::MessageManager::callAsync([id] {
            if (instance_ != nullptr)
                instance_->views_.erase(id);
        });
        // With no message queue, nothing can have been posted for the view either.
        if (!posted)
            instance_->views_.erase(id);
    }

private:
    RetiredViews() = default;
    ~RetiredViews() override { instance_ = nullptr; }

    static inline RetiredViews* instance_ = nullptr;
    std::map<std::uint64_t, std::unique_ptr<juce::XEmbedComponent>> views_;
    std::uint64_t lastId_ = 0;
};

}  // namespace

// The helper's window embedded here. Where that window has not drawn (while it is mapped,
// resized or first shown), the framework's own embedding paints its light grey; this one
// paints the view's background colour.
class WebKitHelperBackend::EmbeddedView final : public juce::XEmbedComponent {
public:
    EmbeddedView(unsigned long window, juce::Colour background)
        : juce::XEmbedComponent(window, /*wantsKeyboardFocus*/ true, /*allowForeignWidgetToResizeComponent*/ false),
          background_(background)
    {
    }

    void setBackground(juce::Colour colour)
    {
        background_ = colour;
        repaint();
    }

    void paint(juce::Graphics& g) override { g.fillAll(background_); }

private:
    juce::Colour background_;
};

WebKitHelperBackend::WebKitHelperBackend(Client& client, const Settings& settings)
    : client_(client), process_(HelperProcess::obtain(settings.helper, settings.userDataFolder)),
      background_(settings.background)
{
    viewId_ = process_->attach(*this, settings.nativeIntegration, background_);
}

WebKitHelperBackend::~WebKitHelperBackend()
{
    // Let go of the helper's window while it still exists (the embedding
    // unmaps it and hands it back to the root), then close the view; the
    // helper itself ends with the process's last view.
    if (view_ != nullptr)
        RetiredViews::retire(std::move(view_));
    process_->detach(viewId_);
}

juce::String WebKitHelperBackend::getFailureReason() const
{
    // The reason the view heard first; the process knows of a failed start or
    // a stall before the end reaches the message thread.
    return failure_.isNotEmpty() ? failure_ : process_->getFailureReason();
}

bool WebKitHelperBackend::send(const juce::String& type, const juce::String& extraFields, const void* body,
                               std::size_t bodySize)
{
    const juce::String header = R"({"type":")" + type + R"(","view":)" + juce::String(viewId_) + extraFields + "}";
    return process_->send(header, body, bodySize);
}

void WebKitHelperBackend::goToURL(const juce::String& url)
{
    send("load", {}, url.toRawUTF8(), url.getNumBytesAsUTF8());
}

void WebKitHelperBackend::stop()
{
    send("stop", {}, nullptr, 0);
}

void WebKitHelperBackend::reload()
{
    send("reload", {}, nullptr, 0);
}

juce::Component* WebKitHelperBackend::getViewComponent()
{
    return view_.get();
}

void WebKitHelperBackend::setBackgroundColour(juce::Colour colour)
{
    background_ = colour;
    if (view_ != nullptr)
        view_->setBackground(colour);
    const auto text = helperColourText(colour);
    send("background", {}, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void WebKitHelperBackend::evaluate(const juce::String& script, EvaluationCallback callback)
{
    std::uint32_t id = 0;
    if (callback) {
        if (++lastEvaluationId_ == 0)
            ++lastEvaluationId_;
        id = lastEvaluationId_;
    }
    if (!send("eval", R"(,"id":)" + juce::String(id), script.toRawUTF8(), script.getNumBytesAsUTF8())) {
        if (callback) {
            const auto reason = getFailureReason();
            failLater(std::move(callback),
                      reason.isNotEmpty() ? reason : juce::String("the script could not be sent to the web view"));
        }
        return;
    }
    if (callback)
        pending_[id] = std::move(callback);
}

void WebKitHelperBackend::failLater(EvaluationCallback callback, const juce::String& reason)
{
    juce::MessageManager::callAsync(
        [alive = std::weak_ptr<int>(alive_), callback = std::move(callback), reason] {
            if (!alive.expired())
                callback(EvaluationResult::Error{ EvaluationResult::Error::Type::unknown, reason });
        });
}

void WebKitHelperBackend::helperFrame(const HelperChannel::Frame& frame)
{
    const char* type = frame.header.type;
    if (std::strcmp(type, "request") == 0) {
        if (frame.header.has_id)
            answerResourceRequest(frame.header.id, frame.body);
    } else if (std::strcmp(type, "result") == 0) {
        deliverResult(frame);
    } else if (std::strcmp(type, "event") == 0) {
        if (const auto event = parsePageEvent(frame.body.data(), frame.body.size()))
            client_.pageEventReceived(event->eventId, event->payload);
    } else if (std::strcmp(type, "loaded") == 0) {
        client_.pageLoaded(textOf(frame.body, {}));
    } else if (std::strcmp(type, "plug") == 0) {
        if (view_ == nullptr && frame.header.has_window && frame.header.window != 0) {
            view_ = std::make_unique<EmbeddedView>(static_cast<unsigned long>(frame.header.window), background_);
            client_.viewComponentChanged();
        }
    } else if (std::strcmp(type, "refused") == 0) {
        client_.navigationRefused(textOf(frame.body, {}));
    } else if (std::strcmp(type, "failed") == 0) {
        DBG("web view: " << textOf(frame.body, "a page failed to load"));
    }
}

void WebKitHelperBackend::answerResourceRequest(std::uint32_t id, const std::string& url)
{
    std::optional<WebResource> resource;
    if (const auto path = resourcePathForUrl(textOf(url, {}))) {
        const std::weak_ptr<int> alive = alive_;
        resource = client_.resourceRequested(*path);
        if (alive.expired())
            return;
    }
    const juce::String idText(id);
    if (!resource || resource->data.size() > OV_FRAME_MAX_BODY_BYTES) {
        process_->send(R"({"type":"resource","id":)" + idText + R"(,"status":404})", nullptr, 0);
        return;
    }
    juce::String header = R"({"type":"resource","id":)" + idText + R"(,"status":200)";
    if (isSendableMimeType(resource->mimeType))
        header << R"(,"mime":)" << juce::JSON::toString(resource->mimeType);
    header << "}";
    process_->send(header, resource->data.data(), resource->data.size());
}

void WebKitHelperBackend::deliverResult(const HelperChannel::Frame& frame)
{
    if (!frame.header.has_id)
        return;
    const auto found = pending_.find(frame.header.id);
    if (found == pending_.end())
        return;
    EvaluationCallback callback = std::move(found->second);
    pending_.erase(found);

    if (!frame.header.has_ok || !frame.header.ok) {
        callback(EvaluationResult::Error{ errorTypeOf(frame.header.error),
                                          textOf(frame.body, "the script failed") });
        return;
    }
    if (frame.body.empty()) {
        callback(juce::var());  // undefined
        return;
    }
    if (auto value = parseBoundedJson(frame.body.data(), frame.body.size())) {
        callback(*value);
        return;
    }
    callback(EvaluationResult::Error{ EvaluationResult::Error::Type::unsupportedReturnType,
                                      "the result could not be read" });
}

void WebKitHelperBackend::helperEnded(const juce::String& reason)
{
    if (failure_.isEmpty())
        failure_ = reason;
    const std::weak_ptr<int> alive = alive_;
    if (view_ != nullptr) {
        RetiredViews::retire(std::move(view_));
        client_.viewComponentChanged();
        if (alive.expired())
            return;
    }
    auto waiting = std::move(pending_);
    pending_.clear();
    for (auto& entry : waiting) {
        entry.second(EvaluationResult::Error{ EvaluationResult::Error::Type::unknown, failure_ });
        if (alive.expired())
            return;
    }
}

}  // namespace orvane
