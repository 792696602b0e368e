// The Standalone program's children over its start-up and after it: none is left defunct.
// The framework asks the desktop's settings through child programs as it starts (gsettings)
// and gives up on an answer that takes longer than 200 ms; here every such probe is held
// until the program has opened its editor (the desktop settings' profile is a pipe nobody
// writes yet), then let go, so each exits after the framework stopped waiting for it.
#include "webview/testing/ScratchFolder.h"
#include "support/wait_limits.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace program_children_test {

namespace {

struct Child {
    int pid;
    std::string command;
    char state;
};

// The children of `parent`, from each process's /proc/<pid>/status ("Name:", "State:" and
// "PPid:" lines).
std::vector<Child> childrenOf(pid_t parent)
{
    std::vector<Child> children;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr)
        return children;
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
            continue;
        std::ifstream status(std::string("/proc/") + entry->d_name + "/status");
        Child child{ std::atoi(entry->d_name), {}, '?' };
        long ppid = -1;
        for (std::string line; std::getline(status, line);) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            if (key == "Name:")
                fields >> child.command;
            else if (key == "State:")
                fields >> child.state;
            else if (key == "PPid:")
                fields >> ppid;
        }
        if (ppid == parent)
            children.push_back(child);
    }
    ::closedir(proc);
    return children;
}

std::string describe(const std::vector<Child>& children)
{
    std::ostringstream text;
    for (const auto& c : children)
        text << ' ' << c.pid << ' ' << c.command << " (" << c.state << ')';
    return children.empty() ? " none" : text.str();
}

bool isProbe(const Child& c) { return c.command == "gsettings" || c.command == "dconf"; }

// Polls the program's children every few milliseconds until `done` holds for them.
template <typename Done>
bool waitForChildren(pid_t program, Done done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done(childrenOf(program))) {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        ::usleep(5000);
    }
    return true;
}

TEST(TheProgramsChildren, ProbesTheFrameworkGaveUpOnAreReaped)
{
    if (!juce::File("/usr/bin/gsettings").existsAsFile())
        GTEST_SKIP() << "no gsettings here: the framework starts no probe";
    const orvane::ScratchFolder scratch("orvane-program-children");
    const auto profile = scratch.get().getChildFile("dconf-profile").getFullPathName().toStdString();
    ASSERT_EQ(::mkfifo(profile.c_str(), 0600), 0) << std::strerror(errno);

    // The program's environment: this one's, a home of its own, the held settings profile.
    std::vector<std::string> settings;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "DCONF_PROFILE=", 14) != 0
            && std::strncmp(*e, "XDG_", 4) != 0)
            settings.emplace_back(*e);
    const auto home = scratch.get().getChildFile("home");
    ASSERT_TRUE(home.createDirectory());
    settings.push_back("HOME=" + home.getFullPathName().toStdString());
    settings.push_back("DCONF_PROFILE=" + profile);
    settings.push_back("ORVANE_PATCH_DIR=" + home.getChildFile("patches").getFullPathName().toStdString());
    std::vector<char*> env;
    for (auto& s : settings)
        env.push_back(s.data());
    env.push_back(nullptr);

    std::string path = ORVANE_STANDALONE_PROGRAM;
    char* const argv[] = { path.data(), nullptr };
    pid_t program = -1;
    ASSERT_EQ(::posix_spawn(&program, path.c_str(), nullptr, nullptr, argv, env.data()), 0);
    struct Stop {
        pid_t pid;
        ~Stop()
        {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    } stop{ program };

    // The editor is open (its web view helper runs) while the framework's probes still wait
    // for the settings: it has given up on them.
    std::vector<Child> seen;
    const bool open = waitForChildren(program, [&](const std::vector<Child>& children) {
        seen = children;
        for (const auto& c : children)
            if (c.command.rfind("orvane_webview", 0) == 0)
                return true;
        return false;
    }, 5 * ovtest::kEventWaitMs);
    ASSERT_TRUE(open) << "the editor never opened; the program's children:" << describe(seen);
    if (std::none_of(seen.begin(), seen.end(), [](const Child& c) { return isProbe(c) && c.state != 'Z'; }))
        GTEST_SKIP() << "the framework asked the desktop's settings through no probe here (a settings daemon of the "
                        "display answered it); the program's children:" << describe(seen);

    // The settings answer now: every probe reads an empty profile and exits.
    const bool answered = waitForChildren(program, [&](const std::vector<Child>& children) {
        seen = children;
        for (const auto& c : children)
            if (isProbe(c) && c.state != 'Z') {
                if (const int writer = ::open(profile.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); writer >= 0)
                    ::close(writer);
                return false;
            }
        return true;
    }, 2 * ovtest::kEventWaitMs);
    ASSERT_TRUE(answered) << "a probe never took the settings' answer:" << describe(seen);

    // Each has been waited for: no child of the program is left defunct.
    const bool reaped = waitForChildren(program, [&](const std::vector<Child>& children) {
        seen = children;
        for (const auto& c : children)
            if (c.state == 'Z' || isProbe(c))
                return false;
        return true;
    }, 2 * ovtest::kEventWaitMs);
    EXPECT_TRUE(reaped) << "children left defunct:" << describe(seen);
    EXPECT_EQ(::waitpid(program, nullptr, WNOHANG), 0) << "the program ended";
}

}  // namespace

}  // namespace program_children_test
