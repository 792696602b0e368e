// TestDisplay: an X display for tests and benchmarks that open real windows.
// With $DISPLAY set it is used as it is; otherwise the first call starts
// Xvfb on a free display number from :400 up (never a low one that a
// program without DISPLAY would fall back to) and sets DISPLAY for this
// process. The server lives until the program exits, since the framework
// keeps its X connection open until then.
//
// A bare X server has no window manager, and so none of the window-manager
// atoms (WM_PROTOCOLS and its kin) that the framework looks up with
// "only if it exists" and then uses unchecked, which ends the program with
// an X error when its first window opens. TestDisplay creates those atoms
// and keeps a connection open so that the server does not reset them away.
//
// Like a host, it also installs an X error handler (the framework installs
// its own only in a standalone application, and Xlib's default one ends the
// program): it prints each error and counts it, so a test can require that
// none happened. Message thread; call it before anything opens a window.
#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace orvane {

class TestDisplay {
public:
    // The process's display; starts Xvfb on first use when needed.
    static const TestDisplay& get();

    bool isAvailable() const { return problem_.isEmpty(); }
    // Why there is no display (empty when there is one).
    const juce::String& getProblem() const { return problem_; }
    juce::String getName() const { return name_; }
    // X errors this process received since the display was set up.
    static int getXErrorCount();

    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

private:
    TestDisplay();
    void startServer();
    static pid_t spawnServer(int number, juce::String& problem);

    juce::String name_;
    juce::String problem_;
    int serverPid_ = -1;
    void* connection_ = nullptr;  // an X Display*, held open
};

}  // namespace orvane
