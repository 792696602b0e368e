#include "webview/testing/TestDisplay.h"

#include <X11/Xlib.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace orvane {

namespace {

constexpr int kStartTimeoutMs = 60000;

// The window-manager atoms the framework expects a desktop to have made.
constexpr const char* kWindowManagerAtoms[] = {
    "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
    "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
    "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
    "_NET_WORKAREA", "_NET_WM_ALLOWED_ACTIONS", "_MOTIF_WM_HINTS",
};

std::atomic<int> xErrors{ 0 };

int countXError(Display* display, XErrorEvent* event)
{
    char text[128] = {};
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "X error: %s (request %d, resource 0x%lx)\n", text, event->request_code, event->resourceid);
    ++xErrors;
    return 0;
}

}  // namespace

int TestDisplay::getXErrorCount()
{
    return xErrors.load();
}

const TestDisplay& TestDisplay::get()
{
    static TestDisplay display;
    return display;
}

TestDisplay::TestDisplay()
{
    if (const char* existing = std::getenv("DISPLAY"); existing != nullptr && existing[0] != 0)
        name_ = existing;
    else
        startServer();
    if (problem_.isNotEmpty())
        return;

    auto* display = XOpenDisplay(name_.toRawUTF8());
    if (display == nullptr) {
        problem_ = "the X display " + name_ + " cannot be opened";
        return;
    }
    for (const char* atom : kWindowManagerAtoms)
        XInternAtom(display, atom, False);
    XSync(display, False);
    connection_ = display;
    XSetErrorHandler(countXError);
}

// Starts Xvfb on display :number and waits until it listens. Returns its pid, or -1 when it
// could not start or exited (a display number another server holds makes it exit at once).
pid_t TestDisplay::spawnServer(int number, juce::String& problem)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        problem = "no pipe for Xvfb";
        return -1;
    }
    // Xvfb writes its display number to fd 3 once it listens.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);
    // Silence its start-up chatter (and its complaint about a taken display).
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char display[16];
    std::snprintf(display, sizeof display, ":%d", number);
    std::vector<std::string> args{ "Xvfb", display, "-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp" };
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ready[1]);
    if (spawned != 0) {
        ::close(ready[0]);
        problem = "Xvfb could not be started (is the xvfb package installed?)";
        return -1;
    }

    std::string reported;
    for (;;) {
        pollfd fd{ ready[0], POLLIN, 0 };
        if (::poll(&fd, 1, kStartTimeoutMs) <= 0)
            break;
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        reported.push_back(c);
    }
    ::close(ready[0]);
    if (reported != std::to_string(number)) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        problem = "Xvfb did not report a display";
        return -1;
    }
    problem = {};
    return pid;
}

void TestDisplay::startServer()
{
    // An explicit number far above the usual ones: Xvfb's own choice (-displayfd alone) takes
    // the lowest free number, often :0, where any program started without DISPLAY (the
    // framework falls back to :0.0) would attach to this short-lived server and lose its
    // connection when the test ends. Start at a number spread by the pid and step on while a
    // number is taken.
    const int first = 400 + static_cast<int>(::getpid() % 500);
    for (int attempt = 0; attempt < 40; ++attempt) {
        const int number = 400 + (first - 400 + attempt * 7) % 500;
        const pid_t pid = spawnServer(number, problem_);
        if (pid > 0) {
            serverPid_ = pid;
            name_ = ":" + juce::String(number);
            ::setenv("DISPLAY", name_.toRawUTF8(), 1);
            return;
        }
        if (problem_.startsWith("Xvfb could not be started") || problem_.startsWith("no pipe"))
            return;
    }
}

TestDisplay::~TestDisplay()
{
    if (connection_ != nullptr)
        XCloseDisplay(static_cast<Display*>(connection_));
    if (serverPid_ > 0) {
        ::kill(serverPid_, SIGTERM);
        int status = 0;
        ::waitpid(serverPid_, &status, 0);
    }
}

}  // namespace orvane
