// HelperProcess: the web view helper of this plug-in process for one helper
// program and user-data folder, shared by every web view that uses them.
//
// All views of a process live in one helper, so their pages share one
// WebKit context and see one consistent local storage (two WebKit processes
// on one storage folder lose each other's writes; a second plug-in process
// on the same folder is steered to another folder by the helper's lock).
//
// Each view gets an id (never 0) that its frames carry; the helper's frames
// for a view reach that view only, in order. When the helper ends, every
// attached view hears it once. The helper starts with the first view and is
// closed (see HelperChannel's destructor) when the last owner lets go.
// Message thread only; a View may detach, and its owner may drop the last
// reference, from inside a call.
#pragma once

#include "webview/HelperChannel.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <map>
#include <memory>

namespace orvane {

class HelperProcess : private HelperChannel::Listener {
public:
    class View {
    public:
        virtual ~View() = default;
        virtual void helperFrame(const HelperChannel::Frame& frame) = 0;
        virtual void helperEnded(const juce::String& reason) = 0;
    };

    // The live helper for this program and folder, or a newly started one
    // (also when the previous one has ended).
    static std::shared_ptr<HelperProcess> obtain(const juce::File& program, const juce::File& userDataFolder);

    ~HelperProcess() override;
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Opens a view in the helper, showing `background` until its page draws; its frames go
    // to view until detach.
    std::uint32_t attach(View& view, bool nativeIntegration, juce::Colour background);
    // Closes the view in the helper; nothing more reaches it.
    void detach(std::uint32_t id);

    bool send(const juce::String& headerJson, const void* body, std::size_t bodySize)
    {
        return channel_.send(headerJson, body, bodySize);
    }
    bool isRunning() const { return channel_.isRunning(); }
    juce::String getFailureReason() const;
    int getProcessId() const { return channel_.isRunning() ? static_cast<int>(channel_.getProcessId()) : -1; }

private:
    HelperProcess(const juce::File& program, const juce::File& userDataFolder);

    void helperFrame(const HelperChannel::Frame& frame) override;
    void helperEnded(const juce::String& reason) override;

    std::map<std::uint32_t, View*> views_;
    std::uint32_t lastViewId_ = 0;
    juce::String fatalReason_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    HelperChannel channel_;  // last: destroyed first, so nothing is delivered while the rest goes
};

// A colour as the helper's frames carry it: "#rrggbb" (opaque; alpha is dropped).
juce::String helperColourText(juce::Colour colour);

}  // namespace orvane
