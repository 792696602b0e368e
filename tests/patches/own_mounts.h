// Small disks for the tests of a full disk (a tmpfs of a chosen size) and
// read-only folders, mounted in a mount namespace of the test's own, so that
// nothing outside the test sees them and nothing is left mounted after it.
//
// A test that needs one starts with
//     if (!patchtest::runsInOwnMounts()) return;
// The test's process then runs the same test again in a child process made in
// a private mount namespace (as root: a new mount namespace; otherwise a new
// user namespace with one, where the test user is root), and passes or fails
// with it; the child's output shows in the test's. When no namespace can be
// made (a machine where unprivileged user namespaces are turned off, a
// container without the rights), the test fails and says why: a disk test
// that did not run is not a pass.
#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace patchtest {

inline constexpr const char* kOwnMountsVariable = "ORVANE_TEST_OWN_MOUNTS";
// The child's exit status when it could not make its namespace; it writes why to the pipe.
inline constexpr int kNoNamespaceStatus = 97;

inline bool insideOwnMounts()
{
    const char* value = std::getenv(kOwnMountsVariable);
    return value != nullptr && std::strcmp(value, "1") == 0;
}

namespace detail {

// Writes a whole text to a file of /proc; only system calls (after fork()).
inline bool writeProcFile(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto n = static_cast<ssize_t>(std::strlen(text));
    const bool ok = ::write(fd, text, static_cast<size_t>(n)) == n;
    ::close(fd);
    return ok;
}

inline void say(int fd, const char* what, int error)
{
    const char* why = std::strerror(error);
    [[maybe_unused]] auto a = ::write(fd, what, std::strlen(what));
    [[maybe_unused]] auto b = ::write(fd, ": ", 2);
    [[maybe_unused]] auto c = ::write(fd, why, std::strlen(why));
}

} // namespace detail

// Runs the current test again in a child in a private mount namespace and
// reports its outcome as this test's.
inline void runInOwnMounts()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    const std::string self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName().toStdString();
    // Everything the child needs is made before fork(): after it, in a
    // process that has other threads, only system calls are safe.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, kOwnMountsVariable, std::strlen(kOwnMountsVariable)) != 0)
            environment.emplace_back(*e);
    environment.emplace_back(std::string(kOwnMountsVariable) + "=1");
    std::vector<char*> envp;
    for (auto& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string arg0 = self, arg1 = filter;
    char* argv[] = { arg0.data(), arg1.data(), nullptr };
    const std::string uidMap = "0 " + std::to_string(::geteuid()) + " 1";
    const std::string gidMap = "0 " + std::to_string(::getegid()) + " 1";

    int why[2];
    ASSERT_EQ(::pipe2(why, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0) << std::strerror(errno);
    if (child == 0) {
        ::close(why[0]);
        // Root makes a mount namespace alone; a user who is not root (or root
        // in a container without the right) makes a user namespace with it.
        bool made = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0;
        if (!made) {
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
                detail::say(why[1], "unshare(CLONE_NEWUSER | CLONE_NEWNS)", errno);
                ::_exit(kNoNamespaceStatus);
            }
            if (!detail::writeProcFile("/proc/self/setgroups", "deny")
                || !detail::writeProcFile("/proc/self/uid_map", uidMap.c_str())
                || !detail::writeProcFile("/proc/self/gid_map", gidMap.c_str())) {
                detail::say(why[1], "writing the user namespace's id maps", errno);
                ::_exit(kNoNamespaceStatus);
            }
        }
        // Mounts made inside stay inside.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            detail::say(why[1], "making the mounts private", errno);
            ::_exit(kNoNamespaceStatus);
        }
        ::execve(self.c_str(), argv, envp.data());
        detail::say(why[1], "execve", errno);
        ::_exit(kNoNamespaceStatus);
    }
    ::close(why[1]);
    std::string reason;
    char buffer[256];
    for (ssize_t n; (n = ::read(why[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            reason.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(why[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespaceStatus)
        FAIL() << "no private mount namespace could be made for the small disks of this test (" << reason
               << "); as a user who is not root, unprivileged user namespaces must be allowed "
                  "(sysctl kernel.unprivileged_userns_clone=1 / user.max_user_namespaces > 0)";
    ASSERT_TRUE(WIFEXITED(status)) << "the test's own run ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed in its own mount namespace (its output is above)";
}

// True in the child run in the namespace, where the test goes on; in the
// test's own process, runs that child and returns false.
inline bool runsInOwnMounts()
{
    if (insideOwnMounts())
        return true;
    runInOwnMounts();
    return false;
}

// A tmpfs of `bytes` (rounded up to whole pages) mounted on `folder`, which is
// created; it goes with the namespace when the test's process ends, or with
// unmount(). Only inside the namespace runInOwnMounts() made.
struct SmallDisk {
    juce::File folder;
    bool mounted = false;

    SmallDisk(const juce::File& where, juce::int64 bytes) : folder(where)
    {
        folder.createDirectory();
        const auto options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted = ::mount("orvane-test", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV,
                          options.c_str())
                  == 0;
        EXPECT_TRUE(mounted) << "mounting a tmpfs on " << folder.getFullPathName() << ": " << std::strerror(errno);
    }
    ~SmallDisk() { unmount(); }
    void unmount()
    {
        if (mounted)
            ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        mounted = false;
    }

    // Bytes a new file can still take.
    juce::int64 freeBytes() const
    {
        struct statvfs st {};
        if (::statvfs(folder.getFullPathName().toRawUTF8(), &st) != 0)
            return -1;
        return static_cast<juce::int64>(st.f_bavail) * static_cast<juce::int64>(st.f_bsize);
    }

    // Fills the disk with a file of its own until exactly `left` bytes (a
    // whole number of pages) are free; false when it has less already.
    bool leaveFree(juce::int64 left, const juce::String& fillerName = "filler")
    {
        const auto filler = folder.getChildFile(fillerName);
        const auto need = freeBytes() - left;
        if (need < 0)
            return false;
        if (need > 0) {
            const std::string zeros(static_cast<size_t>(need), '\0');
            juce::FileOutputStream out(filler);
            if (out.failedToOpen() || !out.write(zeros.data(), zeros.size()))
                return false;
            out.flush();
        }
        return freeBytes() == left;
    }
};

// A folder made read-only where it is: bind-mounted over itself, then
// remounted read-only, so that creating a file in it really fails (EROFS)
// whoever runs the test, root included, while what it holds stays readable.
// Only inside the namespace runInOwnMounts() made.
struct ReadOnlyFolder {
    juce::File folder;
    bool mounted = false;

    explicit ReadOnlyFolder(const juce::File& where) : folder(where)
    {
        const auto path = folder.getFullPathName().toRawUTF8();
        mounted = ::mount(path, path, nullptr, MS_BIND, nullptr) == 0;
        EXPECT_TRUE(mounted) << "bind-mounting " << path << ": " << std::strerror(errno);
        if (mounted) {
            EXPECT_EQ(::mount(nullptr, path, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
                << "making " << path << " read-only: " << std::strerror(errno);
        }
    }
    ~ReadOnlyFolder()
    {
        if (mounted)
            ::umount2(folder.getFullPathName().toRawUTF8(), MNT_DETACH);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
};

} // namespace patchtest
