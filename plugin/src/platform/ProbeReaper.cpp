#include "platform/ProbeReaper.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The command name and parent of process `pid` from /proc/<pid>/stat ("pid (name) state
// ppid ..."; the name may hold spaces and parentheses, so it ends at the last ')').
bool readStat(const char* pid, juce::String& command, long& parent)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%s/stat", pid);
    FILE* file = std::fopen(path, "re");
    if (file == nullptr)
        return false;
    char line[512];
    const size_t length = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[length] = '\0';
    const char* open = std::strchr(line, '(');
    const char* close = std::strrchr(line, ')');
    if (open == nullptr || close == nullptr || close < open || close[1] != ' ' || close[2] == '\0')
        return false;
    command = juce::String::fromUTF8(open + 1, static_cast<int>(close - open - 1));
    char* end = nullptr;
    parent = std::strtol(close + 4, &end, 10);  // past ") S "
    return end != close + 4;
}

} // namespace

ProbeReaper::~ProbeReaper()
{
    stopTimer();
}

bool ProbeReaper::isProbe(const juce::String& command)
{
    return command == "gsettings" || command == "dconf";
}

void ProbeReaper::adoptProbes()
{
    const long self = static_cast<long>(::getpid());
    if (DIR* proc = ::opendir("/proc")) {
        while (const dirent* entry = ::readdir(proc)) {
            if (entry->d_name[0] < '1' || entry->d_name[0] > '9')
                continue;
            juce::String command;
            long parent = 0;
            if (!readStat(entry->d_name, command, parent) || parent != self || !isProbe(command))
                continue;
            const int pid = std::atoi(entry->d_name);
            if (std::find(probes_.begin(), probes_.end(), pid) == probes_.end())
                probes_.push_back(pid);
        }
        ::closedir(proc);
    }
    reapExited();
}

void ProbeReaper::timerCallback()
{
    reapExited();
}

// A probe is this process's unreaped child until it is waited for here, so its pid cannot
// have been taken by another process meanwhile.
void ProbeReaper::reapExited()
{
    probes_.erase(std::remove_if(probes_.begin(), probes_.end(),
                                 [](int pid) {
                                     pid_t done = 0;
                                     do
                                         done = ::waitpid(pid, nullptr, WNOHANG);
                                     while (done < 0 && errno == EINTR);
                                     // Gone (reaped here, or by someone else after all), or still running.
                                     return done != 0;
                                 }),
                  probes_.end());
    if (probes_.empty())
        stopTimer();
    else if (!isTimerRunning())
        startTimer(kPollIntervalMs);
}
