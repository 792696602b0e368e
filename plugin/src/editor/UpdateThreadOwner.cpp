/*
 * Keeps handed-over threads in one list guarded by lock_, joining ended ones on each use and the
 * rest at destruction.
 */
#include "editor/UpdateThreadOwner.h"

#include <atomic>

UpdateThreadOwner::~UpdateThreadOwner() {
    std::vector<Held> held;
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Emptied by swap so that the joins, which may wait on a running check, happen without the
        // lock.
        held.swap(threads_);
    }
    for (Held& h : held)
        if (h.thread.joinable()) h.thread.join();
}

UpdateThreadOwner& UpdateThreadOwner::instance() {
    // A function-local static: built on first use, destroyed at unload.
    static UpdateThreadOwner owner;
    return owner;
}

void UpdateThreadOwner::adopt(std::thread thread, DoneFlag done) {
    if (!thread.joinable()) return;
    const std::lock_guard<std::mutex> hold(lock_);
    reapFinished();
    threads_.push_back({std::move(thread), std::move(done)});
}

size_t UpdateThreadOwner::size() {
    const std::lock_guard<std::mutex> hold(lock_);
    reapFinished();
    return threads_.size();
}

// The caller must hold lock_. A thread with a null flag is never reaped here and waits for the
// destructor.
void UpdateThreadOwner::reapFinished() {
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->done != nullptr && it->done->load(std::memory_order_acquire)) {
            it->thread.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
}
