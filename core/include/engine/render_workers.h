// ov::RenderWorkers: a fixed set of threads that render the items of a job
// (the sounding voices of a block) beside the thread that asks for it.
//
// The threads are made by start() (at prepare, never on the audio path) and
// ended by stop() or the destructor. run() is the audio thread's call: it
// publishes the job in one atomic ticket, wakes sleeping workers, claims items
// itself until none is left, and then waits only for the items a worker has
// already claimed, spinning first and then sleeping on a futex word that the
// worker finishing the last item wakes. Nothing in run() allocates or locks.
//
// Every item runs with the caller's floating-point control word (flush-to-zero
// and denormals-are-zero included), so a result does not depend on the thread
// that made it. Workers take the caller's real-time scheduling policy and
// priority when the system allows it and keep their own otherwise.
//
// A job names how many workers may help with it (its seats): the others stay
// asleep, or go back to waiting when they find the seats taken, so a small
// job costs no more than the threads it pays to use.
//
// Cost: a job nobody else picks up costs the caller two atomic operations per
// item; a wake-up of sleeping workers is one futex call. A worker spins for a
// few microseconds after a job before it sleeps again.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace ov {

class RenderWorkers {
public:
    // One item of a job: item runs 0 .. items - 1, each exactly once.
    using ItemFn = void (*)(void* context, int32_t item);

    static constexpr int32_t kMaxWorkers = 15;
    static constexpr int32_t kMaxItems = 0xFFFF;

    RenderWorkers() = default;
    ~RenderWorkers();
    RenderWorkers(const RenderWorkers&) = delete;
    RenderWorkers& operator=(const RenderWorkers&) = delete;

    // Stops the running workers and starts `count` (clamped to 0..kMaxWorkers)
    // for jobs of fn on context. Not on the audio thread.
    void start(int32_t count, ItemFn fn, void* context);
    void stop();
    int32_t workerCount() const { return static_cast<int32_t>(threads_.size()); }

    // Runs fn(context, i) for every i in 0..items-1 (items clamped to
    // kMaxItems) and returns when all are done, with at most `helpers` workers
    // beside the caller. With no worker, no helper or one item, the caller
    // runs them all. Calls must not overlap; they may come from different
    // threads.
    void run(int32_t items, int32_t helpers = kMaxWorkers);

    // Items the workers (not the caller) ran, since start.
    uint64_t itemsByWorkers() const { return byWorkers_.load(std::memory_order_relaxed); }

    // The number of workers that pays on this machine: one fewer than the
    // hardware threads, at most kMaxWorkers.
    static int32_t defaultWorkerCount();

private:
    void workerLoop();
    // Claims and runs items of job `generation` until none is left; returns how many.
    int32_t drain(uint32_t generation, bool byWorker);
    void publishSchedule();

    // The ticket: generation (high 32 bits), item count (16), next item (16).
    alignas(64) std::atomic<uint64_t> ticket_{0};
    alignas(64) std::atomic<int32_t> remaining_{0};
    std::atomic<int32_t> callerWaiting_{0};
    std::atomic<int32_t> seats_{0};  // workers still allowed to join the current job
    alignas(64) std::atomic<uint32_t> wakeWord_{0};
    std::atomic<int32_t> sleepers_{0};
    std::atomic<bool> quit_{false};
    // The caller's floating-point control word and scheduling, read by each
    // worker as it takes an item.
    std::atomic<uint32_t> controlWord_{0};
    std::atomic<uint64_t> schedule_{0};  // policy (high 32 bits), priority (low)
    alignas(64) std::atomic<uint64_t> byWorkers_{0};

    uint32_t generation_ = 0;
    uint64_t callerThread_ = 0;
    ItemFn fn_ = nullptr;
    void* context_ = nullptr;
    std::vector<std::thread> threads_;
};

}  // namespace ov
