// ov::RenderWorkers: a fixed set of threads that render the items of a job
// (the sounding voices of a block) beside the thread that asks for it.
//
// The threads are made by start() (at prepare, never on the audio path) and
// ended by stop() or the destructor. run() is the audio thread's call: it
// names the workers that help with the job (its seats: workers 0 .. seats-1),
// cuts the items into one slice per participant (the caller and those
// workers), publishes the job in one atomic ticket, wakes the named workers
// that sleep, renders its own slice and then takes items left in the others'
// slices, and waits only for the items a worker has already claimed: spinning
// first, then sleeping on a futex word that the worker finishing the last
// item wakes. A participant always starts with its own slice, so from one
// job to the next the same voices stay on the same thread and in its cache
// while the voice list holds still. Nothing in run() allocates or locks.
//
// Every item runs with the caller's floating-point control word (flush-to-zero
// and denormals-are-zero included), so a result does not depend on the thread
// that made it. Workers take the caller's real-time scheduling policy and
// priority when the system allows it and keep their own otherwise.
//
// Cost: a job nobody else picks up costs the caller one atomic operation per
// item; waking a sleeping worker is one futex call. A worker spins for a few
// microseconds after a job before it sleeps again; workers outside a job's
// seats are not woken.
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
    // One participant's slice of the job's items: generation (high 32 bits),
    // next item (16), end (16), claimed by compare-and-swap.
    struct alignas(64) Slice {
        std::atomic<uint64_t> cursor{0};
    };
    // A worker's own futex word and whether it sleeps on it.
    struct alignas(64) Bell {
        std::atomic<uint32_t> word{0};
        std::atomic<int32_t> asleep{0};
    };

    void workerLoop(int32_t index);
    // Runs the items left in the slices of job `generation`, participant
    // `self`'s own first; returns how many.
    int32_t drain(uint32_t generation, int32_t self, int32_t participants, bool byWorker);
    void ring(int32_t worker);
    void publishSchedule();

    // The ticket: generation (high 32 bits), participants (low 32).
    alignas(64) std::atomic<uint64_t> ticket_{0};
    alignas(64) std::atomic<int32_t> remaining_{0};
    std::atomic<int32_t> callerWaiting_{0};
    std::atomic<bool> quit_{false};
    Slice slices_[kMaxWorkers + 1];
    Bell bells_[kMaxWorkers];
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
