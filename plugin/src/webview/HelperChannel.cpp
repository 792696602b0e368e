/*
 * Runs a child process over two pipes, with one thread for each direction. Frames go from send()
 * through outbox_ to the writer thread, and from the reader thread through inbox_ to
 * handleAsyncUpdate, which calls the listener. The end of the channel travels through inbox_ as a
 * marker, so it arrives after the frames decoded before it. outLock_ and inLock_ guard the two
 * queues, and stopping_ tells both threads to finish. shutDown stops the writer, reaps the child
 * and then stops the reader, closing each descriptor after the thread that uses it has been
 * joined.
 */
#include "webview/HelperChannel.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace orvane {

namespace {

// The child's ends of the pipes land on these descriptors.
constexpr int kChildInputFd = 3;
constexpr int kChildOutputFd = 4;
// Pipe ends are first moved at or above this, so the dup2 steps of the
// spawn cannot overwrite each other's source.
constexpr int kHighFd = 10;
// Bytes a queued frame is charged beyond its body, for the input limit.
constexpr std::size_t kFrameOverheadBytes = sizeof(HelperChannel::Frame) + 64;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The error number is passed in because a call made in between, such as close, may overwrite
// errno.
juce::String errnoText(const char* what, int error)
{
    return juce::String(what) + ": " + juce::String(std::strerror(error));
}

}  // namespace

HelperChannel::HelperChannel(Listener& listener) : HelperChannel(listener, Limits{}) {}

HelperChannel::HelperChannel(Listener& listener, const Limits& limits) : listener_(listener), limits_(limits) {}

std::size_t HelperChannel::getQueuedInputBytes() const
{
    std::lock_guard<std::mutex> lock(inLock_);
    return inBytes_;
}

HelperChannel::~HelperChannel()
{
    cancelPendingUpdate();
    shutDown();
}

bool HelperChannel::start(const juce::File& program, const juce::StringArray& arguments)
{
    // pid_ stays set after the child has ended, until shutDown, so a channel cannot be started
    // twice. This refusal posts no end marker.
    if (pid_ > 0 || ended_)
        return false;

    // The marker goes through post, so the listener hears of the failure from a later message
    // callback and not from inside start().
    auto fail = [this](const juce::String& reason) {
        failure_ = reason;
        post({ {}, reason });
        return false;
    };
    if (!program.existsAsFile())
        return fail("the web view helper was not found at " + program.getFullPathName());

    int toChild[2] = { -1, -1 };
    int fromChild[2] = { -1, -1 };
    if (::pipe2(toChild, O_CLOEXEC) != 0)
        return fail(errnoText("pipe", errno));
    if (::pipe2(fromChild, O_CLOEXEC) != 0) {
        const int error = errno;
        closeFd(toChild[0]);
        closeFd(toChild[1]);
        return fail(errnoText("pipe", error));
    }
    // Without the move, if the second pipe's write end were 3, the first dup2 onto 3 would replace
    // it before the second could copy it to 4.
    int childIn = ::fcntl(toChild[0], F_DUPFD_CLOEXEC, kHighFd);
    int childOut = ::fcntl(fromChild[1], F_DUPFD_CLOEXEC, kHighFd);
    closeFd(toChild[0]);
    closeFd(fromChild[1]);
    toChild_ = toChild[1];
    fromChild_ = fromChild[0];
    // Nothing reads these counters, so once written they stay readable and each later poll on them
    // returns at once.
    readerWake_ = ::eventfd(0, EFD_CLOEXEC);
    writerWake_ = ::eventfd(0, EFD_CLOEXEC);
    if (childIn < 0 || childOut < 0 || readerWake_ < 0 || writerWake_ < 0) {
        const int error = errno;
        closeFd(childIn);
        closeFd(childOut);
        closeFd(toChild_);
        closeFd(fromChild_);
        closeFd(readerWake_);
        closeFd(writerWake_);
        return fail(errnoText("descriptor", error));
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childIn, kChildInputFd);
    posix_spawn_file_actions_adddup2(&actions, childOut, kChildOutputFd);
    // This step comes last because it also closes the sources of the two dup2 steps, which sit at
    // kHighFd or above. Closing starts at 4 + 1 = 5.
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildOutputFd + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A blocked or ignored signal stays so across exec, so without these attributes the child
    // would inherit whatever the host has set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : { SIGTERM, SIGPIPE, SIGINT, SIGHUP, SIGCHLD })
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argStorage;
    argStorage.push_back(program.getFullPathName().toStdString());
    for (const auto& argument : arguments)
        argStorage.push_back(argument.toStdString());
    // The pointers are taken after argStorage is complete, since a push_back that reallocates
    // would move the strings and leave earlier pointers dangling.
    std::vector<char*> argv;
    for (auto& argument : argStorage)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argStorage[0].c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Our copies of the child's ends must go: while childOut is open here, the reader would get no
    // end-of-file when the child exits.
    closeFd(childIn);
    closeFd(childOut);
    if (spawned != 0) {
        closeFd(toChild_);
        closeFd(fromChild_);
        closeFd(readerWake_);
        closeFd(writerWake_);
        return fail(errnoText("starting the web view helper", spawned));
    }

    ::fcntl(toChild_, F_SETFL, ::fcntl(toChild_, F_GETFL) | O_NONBLOCK);
    // The pipe is non-blocking by now, so a full one sends writeFrame to poll, where writerWake_
    // can interrupt it. pid_ is set before the threads start because the reader passes it to kill.
    pid_ = pid;
    running_ = true;
    reader_ = std::thread([this] { readLoop(); });
    writer_ = std::thread([this] { writeLoop(); });
    return true;
}

bool HelperChannel::send(const juce::String& headerJson, const void* body, std::size_t bodySize)
{
    if (!running_)
        return false;
    // The prefix needs the length in bytes, not characters: "é" counts as 2.
    const std::size_t headerSize = headerJson.getNumBytesAsUTF8();
    std::uint8_t prefix[OV_FRAME_PREFIX_BYTES];
    if (ov_frame_encode_prefix(prefix, headerSize, bodySize) != 0)
        return false;

    std::vector<std::uint8_t> frame;
    frame.reserve(sizeof prefix + headerSize + bodySize);
    frame.insert(frame.end(), prefix, prefix + sizeof prefix);
    const char* header = headerJson.toRawUTF8();
    frame.insert(frame.end(), header, header + headerSize);
    if (bodySize > 0)
        frame.insert(frame.end(), static_cast<const std::uint8_t*>(body),
                     static_cast<const std::uint8_t*>(body) + bodySize);

    {
        std::lock_guard<std::mutex> lock(outLock_);
        // outBytes_ still includes the frame being written. With a limit of 256 MiB and 255 MiB
        // counted, a frame of exactly 1 MiB in all is accepted and one byte more is not.
        if (outBytes_ + frame.size() <= limits_.maxQueuedOutputBytes) {
            outBytes_ += frame.size();
            outbox_.push_back(std::move(frame));
            outReady_.notify_one();
            return true;
        }
    }
    // The child has not read for a long while: give it up.
    failure_ = "the web view helper stopped reading";
    // Further sends are refused from here on. The listener is told later, when the reader meets
    // the end of the child's output, and handleAsyncUpdate then keeps the reason set above.
    running_ = false;
    ::kill(pid_, SIGKILL);
    return false;
}

void HelperChannel::post(Incoming item)
{
    {
        std::unique_lock<std::mutex> lock(inLock_);
        // The test looks at what is queued already, not at this frame, so even a frame larger than
        // the limit gets in. With 127 of 128 MiB queued, a 10 MiB frame brings the total to 137,
        // and the next one waits. End markers skip both the wait and the charge.
        if (!item.endReason)
            inRoom_.wait(lock, [this] { return inBytes_ <= limits_.maxQueuedInputBytes || stopping_.load(); });
        if (stopping_.load())
            return;  // the channel is closing: nobody will read it
        if (!item.endReason)
            inBytes_ += item.frame.body.size() + kFrameOverheadBytes;
        inbox_.push_back(std::move(item));
    }
    // Several triggers may merge into one callback, which is enough because handleAsyncUpdate
    // takes the whole queue.
    triggerAsyncUpdate();
}

void HelperChannel::endFromReader(const juce::String& reason, bool killChild)
{
    if (killChild && !stopping_.load())
        ::kill(pid_, SIGKILL);
    post({ {}, reason });
}

void HelperChannel::readLoop()
{
    // The decoder lives across reads because a frame may be split over several of them.
    OvFrameReader reader;
    ov_frame_reader_init(&reader);
    std::vector<std::uint8_t> buffer(65536);

    for (;;) {
        pollfd fds[2] = { { fromChild_, POLLIN, 0 }, { readerWake_, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            endFromReader(errnoText("poll", errno), true);
            break;
        }
        if (fds[1].revents != 0)
            break;  // the destructor is done with the child

        const ssize_t n = ::read(fromChild_, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            endFromReader(errnoText("reading from the web view helper", errno), true);
            break;
        }
        // The child has closed its output, so there is nothing to kill; shutDown reaps it.
        if (n == 0) {
            endFromReader("the web view helper exited", false);
            break;
        }

        bool broken = false;
        // One read may hold several frames. If 100 bytes hold a 60-byte frame and the start of
        // another, the first pass uses 60 and the second feeds the remaining 40.
        for (std::size_t offset = 0; offset < static_cast<std::size_t>(n) && !broken;) {
            std::size_t used = 0;
            const OvFrameStatus status =
                ov_frame_reader_feed(&reader, buffer.data() + offset, static_cast<std::size_t>(n) - offset, &used);
            offset += used;
            if (status == OV_FRAME_COMPLETE) {
                Incoming item;
                if (ov_header_parse(reader.header, reader.header_len, &item.frame.header) != 0) {
                    broken = true;
                    break;
                }
                item.frame.body.assign(reinterpret_cast<const char*>(reader.body), reader.body_len);
                post(std::move(item));
            } else if (status == OV_FRAME_BROKEN) {
                broken = true;
            }
        }
        if (broken) {
            // Frames decoded earlier from the same read are already posted, so the listener still
            // gets them before the end.
            endFromReader("the web view helper sent a malformed frame", true);
            break;
        }
    }
    ov_frame_reader_free(&reader);
}

void HelperChannel::writeLoop()
{
    // A write to a pipe whose reader has gone raises SIGPIPE, which would end
    // the host; blocked here, the write fails with EPIPE instead.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    for (;;) {
        std::vector<std::uint8_t> frame;
        {
            // The lock covers taking the frame but not writing it, so a slow child does not hold
            // up send(). stopping_ alone does not end the loop while frames are queued.
            std::unique_lock<std::mutex> lock(outLock_);
            outReady_.wait(lock, [this] { return !outbox_.empty() || stopping_.load(); });
            if (outbox_.empty())
                break;  // closing, and everything queued is written
            frame = std::move(outbox_.front());
            outbox_.pop_front();
        }
        if (!writeFrame(frame))
            break;
        // The frame is charged until it is fully written, so the limit covers it as well as the
        // queue.
        std::lock_guard<std::mutex> lock(outLock_);
        outBytes_ -= frame.size();
    }
    {
        // This also runs after a failed write, so shutDown need not wait out its deadline for a
        // writer that has already given up.
        std::lock_guard<std::mutex> lock(outLock_);
        writerDone_ = true;
    }
    outReady_.notify_all();
}

bool HelperChannel::writeFrame(const std::vector<std::uint8_t>& frame)
{
    // A write may take part of the frame: if 65536 of 100000 bytes go out, the next call starts
    // there with 34464 left.
    std::size_t written = 0;
    while (written < frame.size()) {
        const ssize_t n = ::write(toChild_, frame.data() + written, frame.size() - written);
        if (n > 0) {
            written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;  // the child closed its input; the reader sees it end
        pollfd fds[2] = { { toChild_, POLLOUT, 0 }, { writerWake_, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            return false;
        if (fds[1].revents != 0)
            return false;  // closing, and the child does not take what is left
    }
    return true;
}

void HelperChannel::handleAsyncUpdate()
{
    std::deque<Incoming> items;
    {
        std::lock_guard<std::mutex> lock(inLock_);
        // Swapping lets the listener run without inLock_ held, so it can call back into the
        // channel while the reader goes on queuing. The count restarts at once, although the
        // swapped frames are still being delivered.
        items.swap(inbox_);
        inBytes_ = 0;
    }
    inRoom_.notify_all();

    // The listener may destroy this object during a call. The weak pointer and the items are
    // locals, so they can still be used afterwards, while members may be touched only if it has
    // not expired.
    const std::weak_ptr<int> alive = alive_;
    for (auto& item : items) {
        if (ended_)
            return;
        if (item.endReason) {
            ended_ = true;
            running_ = false;
            // A reason set earlier by send() wins over the plain exit that its kill leads to.
            if (failure_.isEmpty())
                failure_ = *item.endReason;
            listener_.helperEnded(failure_);
        } else {
            listener_.helperFrame(item.frame);
        }
        if (alive.expired())
            return;
    }
}

void HelperChannel::shutDown()
{
    running_ = false;
    if (pid_ <= 0)
        return;

    // One deadline covers both writing and exiting: with 2000 ms, a writer that needs 1500 leaves
    // the child 500.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits_.exitGraceMs);
    stopping_.store(true);
    {
        // Taking the lock closes the gap between the reader's test of stopping_ and its sleep, in
        // which the notification would be lost.
        std::lock_guard<std::mutex> lock(inLock_);
        inRoom_.notify_all();
    }
    // The writer first hands over what is still queued (a view's last
    // "close", a resource the page waits for), unless the child stops taking it.
    {
        std::unique_lock<std::mutex> lock(outLock_);
        outReady_.notify_all();
        outReady_.wait_until(lock, deadline, [this] { return writerDone_; });
    }
    ::eventfd_write(writerWake_, 1);
    // If the deadline passed with the pipe still full, the wake just sent makes the poll in
    // writeFrame return, and the writer ends.
    if (writer_.joinable())
        writer_.join();
    closeFd(toChild_);  // end-of-file: the child exits by itself

    // The reader keeps draining the child's output meanwhile (and drops it),
    // so the child never blocks on a write while it winds down.
    bool reaped = false;
    while (!reaped) {
        int status = 0;
        // waitpid has no timeout, hence the short polling. ECHILD means there is no such child
        // left to wait for, so it counts as reaped.
        const pid_t result = ::waitpid(pid_, &status, WNOHANG);
        if (result == pid_ || (result < 0 && errno == ECHILD)) {
            reaped = true;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            break;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    if (!reaped) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

    ::eventfd_write(readerWake_, 1);
    if (reader_.joinable())
        reader_.join();
    // Closed after the join, since the number could otherwise be reused while the reader still
    // polls it.
    closeFd(fromChild_);
    closeFd(readerWake_);
    closeFd(writerWake_);
    pid_ = -1;
}

}  // namespace orvane
