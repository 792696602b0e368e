/*
 * Shares one helper process among the views that use the same program and data folder. obtain
 * returns the running helper or starts a new one, attach and detach tell it of views coming and
 * going, and frames from the channel are passed on by view id. The registry holds weak pointers,
 * so a helper lives as long as its users keep it. views_ stores plain addresses, so a view must be
 * detached before it is destroyed.
 */
#include "webview/HelperProcess.h"

#include <unistd.h>

#include <cstring>
#include <vector>

namespace orvane {

namespace {

// The helpers of this process by program and folder (message thread only).
std::map<juce::String, std::weak_ptr<HelperProcess>>& helpers()
{
    static std::map<juce::String, std::weak_ptr<HelperProcess>> registry;
    return registry;
}

}  // namespace

std::shared_ptr<HelperProcess> HelperProcess::obtain(const juce::File& program, const juce::File& userDataFolder)
{
    auto& registry = helpers();
    for (auto it = registry.begin(); it != registry.end();)
        it = it->second.expired() ? registry.erase(it) : std::next(it);

    const juce::String key = program.getFullPathName() + "\n" + userDataFolder.getFullPathName();
    // A helper that has stopped is replaced in the registry, even if older views still hold it.
    if (auto existing = registry[key].lock(); existing != nullptr && existing->isRunning())
        return existing;
    std::shared_ptr<HelperProcess> started(new HelperProcess(program, userDataFolder));
    registry[key] = started;
    return started;
}

HelperProcess::HelperProcess(const juce::File& program, const juce::File& userDataFolder) : channel_(*this)
{
    juce::StringArray arguments{ "--parent", juce::String(static_cast<int>(::getpid())) };
    // If the folder cannot be created, the helper is started without "--data".
    if (userDataFolder != juce::File() && userDataFolder.createDirectory().wasOk())
        arguments.addArray({ "--data", userDataFolder.getFullPathName() });
    channel_.start(program, arguments);
}

HelperProcess::~HelperProcess() = default;

juce::String HelperProcess::getFailureReason() const
{
    return fatalReason_.isNotEmpty() ? fatalReason_ : channel_.getFailureReason();
}

std::uint32_t HelperProcess::attach(View& view, bool nativeIntegration, juce::Colour background)
{
    // Id 0 is skipped when the counter wraps round.
    if (++lastViewId_ == 0)
        ++lastViewId_;
    const std::uint32_t id = lastViewId_;
    views_[id] = &view;
    const auto colour = helperColourText(background);
    channel_.send(R"({"type":"open","view":)" + juce::String(id) + R"(,"native":)"
                      + (nativeIntegration ? "true" : "false") + "}",
                  colour.toRawUTF8(), colour.getNumBytesAsUTF8());
    return id;
}

juce::String helperColourText(juce::Colour colour)
{
    // Alpha is left out, so opaque red gives "#ff0000".
    return "#" + colour.toDisplayString(false).toLowerCase();
}

void HelperProcess::detach(std::uint32_t id)
{
    if (views_.erase(id) > 0)
        channel_.send(R"({"type":"close","view":)" + juce::String(id) + "}", nullptr, 0);
}

void HelperProcess::helperFrame(const HelperChannel::Frame& frame)
{
    // A frame without a view concerns the whole process. The text of a "fatal" one is kept here
    // and reaches the views through helperEnded.
    if (!frame.header.has_view) {
        if (std::strcmp(frame.header.type, "fatal") == 0 && !frame.body.empty()
            && ov_utf8_text_valid(frame.body.data(), frame.body.size()) != 0)
            fatalReason_ = juce::String::fromUTF8(frame.body.data(), static_cast<int>(frame.body.size()));
        return;
    }
    // Frames may still arrive for a view that has been detached; they are dropped.
    if (const auto found = views_.find(frame.header.view); found != views_.end())
        found->second->helperFrame(frame);
}

void HelperProcess::helperEnded(const juce::String& reason)
{
    const juce::String why = fatalReason_.isNotEmpty() ? fatalReason_ : reason;
    // The ids are copied and looked up again because a view may detach itself or others while
    // being told, which would invalidate an iterator. It may also release the last reference to
    // this object, hence the check of alive.
    std::vector<std::uint32_t> ids;
    for (const auto& entry : views_)
        ids.push_back(entry.first);
    const std::weak_ptr<int> alive = alive_;
    for (const auto id : ids) {
        if (alive.expired())
            return;
        if (const auto found = views_.find(id); found != views_.end())
            found->second->helperEnded(why);
    }
}

}  // namespace orvane
