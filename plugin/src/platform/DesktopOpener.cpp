#include "platform/DesktopOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

extern char** environ;

namespace {

// Run by /bin/sh with $1 the handler and $2 the target: the handler runs in a background
// subshell with descriptor 3 closed (so a file manager it starts does not hold the pipe
// open), the subshell writes its exit status to descriptor 3, and the shell returns at once.
constexpr const char* kScript = "( \"$1\" \"$2\" 3>&-; echo $? >&3 ) &";

void closeQuietly(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Spawns the shell with the pipe's write end as its descriptor 3, the standard streams on
// /dev/null, no other descriptor of this process, the default signal dispositions and an
// empty signal mask (a host may block or ignore signals its children should not inherit),
// in a session of its own. Returns the shell's pid, or -1.
int spawnShell(const std::string& target, int answerFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    bool ready = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0
                 && posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0
                 && posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0
                 && posix_spawn_file_actions_adddup2(&actions, answerFd, 3) == 0;
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    ready = ready && posix_spawn_file_actions_addclosefrom_np(&actions, 4) == 0;
#endif
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    flags |= POSIX_SPAWN_SETSID;
#endif
    ready = ready && posix_spawnattr_setsigmask(&attributes, &none) == 0
            && posix_spawnattr_setsigdefault(&attributes, &all) == 0
            && posix_spawnattr_setflags(&attributes, flags) == 0;

    pid_t pid = -1;
    if (ready) {
        std::string shell = "/bin/sh", dashC = "-c", script = kScript, name = "orvane-open",
                    handler = DesktopOpener::kHandler, arg = target;
        char* const argv[] = { shell.data(), dashC.data(), script.data(), name.data(), handler.data(), arg.data(),
                               nullptr };
        if (posix_spawn(&pid, shell.c_str(), &actions, &attributes, argv, environ) != 0)
            pid = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

DesktopOpener::~DesktopOpener()
{
    stopTimer();
    for (auto& launch : launches_) {
        closeQuietly(launch.answer);
        // The shell exits as soon as it has put the handler in the background.
        while (launch.shell > 0 && ::waitpid(launch.shell, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
}

bool DesktopOpener::open(const juce::String& target, Failure onFailure)
{
    const auto fail = [&onFailure](const char* error) {
        if (onFailure)
            onFailure(error);
        return false;
    };
    // An argument starting with "-" would be read as an option of the handler.
    if (target.isEmpty() || target.startsWithChar('-'))
        return fail("there is nothing to open");

    int pipeFds[2] = { -1, -1 };
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return fail("the file manager could not be started");
    ::fcntl(pipeFds[0], F_SETFL, ::fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
    const int shell = spawnShell(target.toStdString(), pipeFds[1]);
    closeQuietly(pipeFds[1]);
    if (shell < 0) {
        closeQuietly(pipeFds[0]);
        return fail("the file manager could not be started");
    }
    launches_.push_back({ shell, pipeFds[0], juce::Time::getMillisecondCounter(), {}, std::move(onFailure) });
    if (!isTimerRunning())
        startTimer(kPollIntervalMs);
    return true;
}

// True once the shell has been reaped (by this call, earlier, or by a host that reaps its
// children itself, which leaves nothing to wait for).
bool DesktopOpener::reap(Launch& launch)
{
    if (launch.shell < 0)
        return true;
    const pid_t done = ::waitpid(launch.shell, nullptr, WNOHANG);
    if (done == launch.shell || (done < 0 && errno != EINTR))
        launch.shell = -1;
    return launch.shell < 0;
}

// Reads what the background shell has written; closes the pipe at its end.
void DesktopOpener::readAnswer(Launch& launch)
{
    char buffer[32];
    while (launch.answer >= 0) {
        const auto n = ::read(launch.answer, buffer, sizeof buffer);
        if (n > 0 && launch.status.length() < 16)
            launch.status += juce::String(buffer, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN)
            return;
        else if (n <= 0)
            closeQuietly(launch.answer);
    }
}

void DesktopOpener::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounter();
    std::vector<Failure> failures;
    for (auto it = launches_.begin(); it != launches_.end();) {
        reap(*it);
        readAnswer(*it);
        // A handler still running after the window has answered (a file manager in the
        // foreground): it is no longer listened to.
        if (it->answer >= 0 && now - it->started > kAnswerWindowMs) {
            closeQuietly(it->answer);
            it->status.clear();
        }
        if (it->shell >= 0 || it->answer >= 0) {
            ++it;
            continue;
        }
        const auto status = it->status.trim();
        if (status.isNotEmpty() && status != "0" && it->onFailure)
            failures.push_back(std::move(it->onFailure));
        it = launches_.erase(it);
    }
    if (launches_.empty())
        stopTimer();
    // Called last: a callback may open again.
    for (auto& failed : failures)
        failed("no file manager answered");
}
