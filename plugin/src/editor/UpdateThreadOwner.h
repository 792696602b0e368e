// UpdateThreadOwner: keeps the update-check threads an editor could not wait
// for. A check that is still talking to the network when its editor closes
// must not block the close, and must not be detached either: a detached
// thread can still be running code of this library after the host has
// unloaded it. The editor hands such a thread here instead; the owner is one
// object per loaded library (instance()), destroyed when the library
// unloads, and its destructor joins every thread it holds.
//
// Threads that have already ended are joined (reaped) whenever another one
// is adopted, so the list stays as short as the number of checks still
// running. Message thread (adopt); the destructor runs at unload.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class UpdateThreadOwner {
public:
    // A running thread signals its end through this flag (set last thing in
    // its body), so the owner can join it without blocking.
    using DoneFlag = std::shared_ptr<std::atomic<bool>>;

    UpdateThreadOwner() = default;
    ~UpdateThreadOwner();
    UpdateThreadOwner(const UpdateThreadOwner&) = delete;
    UpdateThreadOwner& operator=(const UpdateThreadOwner&) = delete;

    // The library's owner.
    static UpdateThreadOwner& instance();

    // Takes a joinable thread; done (may be null) tells when it has ended.
    void adopt(std::thread thread, DoneFlag done);
    // Threads held that are still running (the finished ones are reaped first).
    size_t size();

private:
    struct Held {
        std::thread thread;
        DoneFlag done;
    };
    void reapFinished();

    mutable std::mutex lock_;
    std::vector<Held> threads_;
};
