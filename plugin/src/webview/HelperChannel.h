// HelperChannel: a child process and the two pipes that carry frames to and
// from it (framing in webview_helper/frame.h). Used by the web view to run
// its helper; knows nothing of web pages.
//
// The child gets its input pipe on fd 3 and its output pipe on fd 4; every
// other descriptor of ours is closed in it, its signal mask is cleared and
// SIGTERM, SIGPIPE, SIGINT, SIGHUP and SIGCHLD are reset to their defaults.
// start() must run on the message thread: the child's parent-death signal
// (PR_SET_PDEATHSIG, armed by the child) follows the thread that spawned it,
// and the message thread lives as long as the plug-in.
//
// Threads. A writer thread drains the outgoing queue, so send() never blocks
// the message thread; a reader thread decodes incoming frames and hands them,
// in order, to the message thread (an AsyncUpdater), where the Listener gets
// them. The Listener may destroy the channel from inside a call: nothing
// further is delivered.
//
// Limits (defaults in Limits). Outgoing frames queued beyond
// maxQueuedOutputBytes (256 MiB) mean the child has stopped reading: it is
// killed and the channel ends. Incoming frames queued beyond
// maxQueuedInputBytes (128 MiB) make the reader wait (the child's writes then
// block), so memory stays bounded whatever the child sends. A frame that
// breaks the framing or whose header does not parse ends the channel and
// kills the child.
//
// Destruction (message thread): writes out the frames still queued, then
// closes the child's input, so it exits on its own; after exitGraceMs (2 s)
// in all it gives up writing and kills the child; reaps it; joins both
// threads. Nothing is delivered after the destructor starts.
#pragma once

#include "frame.h"

#include <juce_events/juce_events.h>

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

class HelperChannel : private juce::AsyncUpdater {
public:
    struct Frame {
        OvHeader header{};
        std::string body;
    };

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void helperFrame(const Frame& frame) = 0;
        // Once, when the channel has ended for good (also after a failed start).
        virtual void helperEnded(const juce::String& reason) = 0;
    };

    struct Limits {
        std::size_t maxQueuedOutputBytes = std::size_t{ 256 } << 20;
        std::size_t maxQueuedInputBytes = std::size_t{ 128 } << 20;
        int exitGraceMs = 2000;
    };

    explicit HelperChannel(Listener& listener);
    HelperChannel(Listener& listener, const Limits& limits);
    ~HelperChannel() override;

    // Message thread. False when the program could not be started; the
    // Listener then hears helperEnded later, as for any other end.
    bool start(const juce::File& program, const juce::StringArray& arguments);

    // Message thread. Queues one frame; false when the channel is not
    // running, when the frame is out of the framing's limits, or when the
    // queue overflowed (which ends the channel).
    bool send(const juce::String& headerJson, const void* body, std::size_t bodySize);

    bool isRunning() const { return running_; }
    pid_t getProcessId() const { return pid_; }
    // Why the channel is not running (empty while it runs or before start).
    const juce::String& getFailureReason() const { return failure_; }
    // Bytes of incoming frames waiting for the message thread (any thread).
    std::size_t getQueuedInputBytes() const;

private:
    struct Incoming {
        Frame frame;
        std::optional<juce::String> endReason;  // set: the end marker
    };

    void handleAsyncUpdate() override;
    void readLoop();
    void writeLoop();
    bool writeFrame(const std::vector<std::uint8_t>& frame);
    void post(Incoming item);
    void endFromReader(const juce::String& reason, bool killChild);
    void shutDown();

    Listener& listener_;
    const Limits limits_;
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    int readerWake_ = -1;
    int writerWake_ = -1;
    bool running_ = false;
    bool ended_ = false;
    juce::String failure_;

    std::atomic<bool> stopping_{ false };

    std::mutex outLock_;
    std::condition_variable outReady_;
    std::deque<std::vector<std::uint8_t>> outbox_;
    std::size_t outBytes_ = 0;
    bool writerDone_ = false;

    mutable std::mutex inLock_;
    std::condition_variable inRoom_;
    std::deque<Incoming> inbox_;
    std::size_t inBytes_ = 0;

    std::thread reader_;
    std::thread writer_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace orvane
