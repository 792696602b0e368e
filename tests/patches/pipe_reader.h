// A reader of a named pipe on a thread of its own, for the tests of writers
// that write into pipes. The pipe is opened at once (without waiting for a
// writer), so a writer's open finds its reader there, and the reader holds
// that pipe even should its name be taken by another file. It reads until
// the writer has closed the pipe and keeps what came; finish() then gives
// it. A writer that never came ends nothing by itself, so finish() also
// stops a reader still waiting, after taking what the pipe holds: called
// once the writer is done, it loses no byte.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace patchtest {

class PipeReader {
public:
    // closeAtOnce: the reader closes the pipe as soon as a writer has written
    // into it, reading nothing.
    explicit PipeReader(const std::string& path, bool closeAtOnce = false)
    {
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        EXPECT_GE(fd_, 0) << "cannot open the pipe " << path;
        EXPECT_EQ(::pipe(stop_), 0);
        thread_ = std::thread([this, closeAtOnce] { read(closeAtOnce); });
    }
    ~PipeReader() { finish(); }

    const std::string& finish()
    {
        if (thread_.joinable()) {
            [[maybe_unused]] auto told = ::write(stop_[1], "s", 1);
            thread_.join();
            ::close(stop_[0]);
            ::close(stop_[1]);
        }
        return bytes_;
    }

private:
    // What the pipe holds now, into bytes_; false at its end (no writer left).
    bool take()
    {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n > 0)
                bytes_.append(chunk, static_cast<size_t>(n));
            else if (n < 0 && errno == EINTR)
                continue;
            else
                return n < 0 && errno == EAGAIN;
        }
    }

    void read(bool closeAtOnce)
    {
        if (fd_ < 0)
            return;
        for (;;) {
            pollfd waits[2] = { { fd_, POLLIN, 0 }, { stop_[0], POLLIN, 0 } };
            if (::poll(waits, 2, -1) < 0 && errno == EINTR)
                continue;
            if (waits[1].revents != 0) {
                if (!closeAtOnce)
                    take();
                break;
            }
            if (closeAtOnce && (waits[0].revents & POLLIN) != 0)
                break;
            // A pipe whose writer has come and gone reports its end (POLLHUP) once emptied.
            if (waits[0].revents != 0 && !take())
                break;
        }
        ::close(fd_);
    }

    int fd_ = -1;
    int stop_[2] = { -1, -1 };
    std::string bytes_;
    std::thread thread_;
};

} // namespace patchtest
