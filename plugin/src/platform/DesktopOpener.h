// DesktopOpener: shows a folder, or opens a web address, with the desktop's own handler
// (xdg-open), leaving no child process behind and never blocking the message thread.
//
// The handler is started by a short-lived /bin/sh that puts it in the background and exits
// at once. That shell is this process's child and is reaped as soon as it has exited; the
// handler itself becomes an orphan of the system's reaper (init, or the session's
// subreaper), so nothing of it stays defunct under the host, however long the file manager
// it may run in the foreground lives. The background shell writes the handler's exit status
// into a pipe; a status other than 0 within kAnswerWindowMs means no file manager (or
// browser) answered, and the caller is told why. Everything is polled from a message-thread
// timer: no SIGCHLD handler (that signal belongs to the host) and no thread that could
// outlive the plug-in's library.
//
// Message thread only.
#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

class DesktopOpener : private juce::Timer {
public:
    // Called on the message thread with a lower-case reason, without a final full stop.
    using Failure = std::function<void(const juce::String& error)>;

    static constexpr int kPollIntervalMs = 50;
    static constexpr juce::uint32 kAnswerWindowMs = 15000;

    DesktopOpener() = default;
    // Stops watching. A shell that has not exited yet is waited for (it exits as soon as
    // it has started the handler); a handler still running keeps running, unwatched.
    ~DesktopOpener() override;

    // Starts the handler for `target` (a path or an address). False when it could not be
    // started, after calling onFailure; otherwise onFailure is called later if the handler
    // fails within the answer window.
    bool open(const juce::String& target, Failure onFailure = {});

    // The launches still watched (a shell not yet reaped, or an answer not yet read).
    int watching() const noexcept { return static_cast<int>(launches_.size()); }

    // The program started for a target; tests point PATH at a stand-in of it.
    static constexpr const char* kHandler = "xdg-open";

private:
    struct Launch {
        int shell = -1;          // pid of the short-lived shell, -1 once reaped
        int answer = -1;         // read end of the status pipe, -1 once closed
        juce::uint32 started = 0;
        juce::String status;     // what the background shell wrote
        Failure onFailure;
    };

    void timerCallback() override;
    static bool reap(Launch& launch);
    static void readAnswer(Launch& launch);

    std::vector<Launch> launches_;

    JUCE_DECLARE_NON_COPYABLE(DesktopOpener)
};
