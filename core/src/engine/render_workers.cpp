#include "engine/render_workers.h"

#include <algorithm>
#include <climits>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif
#include <pthread.h>
#include <sched.h>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define OV_HAVE_MXCSR 1
#endif

namespace ov {
namespace {

// Sleeping on a 32-bit word: the kernel's futex where there is one, the
// library's atomic wait elsewhere. Neither takes a lock the other side holds.
template <typename T>
void waitWhileEqual(std::atomic<T>& word, T value) {
    static_assert(sizeof(T) == 4);
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<T*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
#else
    word.wait(value);
#endif
}

template <typename T>
void wake(std::atomic<T>& word, int32_t count) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<T*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
#else
    if (count == 1)
        word.notify_one();
    else
        word.notify_all();
#endif
}

template <typename T>
void wakeAll(std::atomic<T>& word) {
    wake(word, INT_MAX);
}

inline void cpuRelax() {
#if defined(OV_HAVE_MXCSR)
    _mm_pause();
#endif
}

// Spins before sleeping: a worker between two chunks of one render, or the
// caller waiting for a voice a worker is finishing, is usually woken within
// microseconds, sooner than a futex round trip. A worker's spin is short (a
// few microseconds): every worker spins after every job it joins, and that
// time is spent for nothing whenever the next job is further away.
constexpr int kWorkerSpins = 200;
// The caller waits at most for the voices the workers are finishing; past a
// short spin it sleeps rather than burn a core a preempted worker may need.
constexpr int kCallerSpins = 4000;

constexpr uint64_t ticketOf(uint32_t generation, int32_t participants) {
    return (static_cast<uint64_t>(generation) << 32) | static_cast<uint32_t>(participants);
}
constexpr uint32_t generationOf(uint64_t t) { return static_cast<uint32_t>(t >> 32); }
constexpr int32_t participantsOf(uint64_t t) { return static_cast<int32_t>(t & 0xFFFFFFFFu); }

constexpr uint64_t cursorOf(uint32_t generation, int32_t next, int32_t end) {
    return (static_cast<uint64_t>(generation) << 32) | (static_cast<uint64_t>(next) << 16) |
           static_cast<uint64_t>(end);
}
constexpr int32_t nextOf(uint64_t c) { return static_cast<int32_t>((c >> 16) & 0xFFFF); }
constexpr int32_t endOf(uint64_t c) { return static_cast<int32_t>(c & 0xFFFF); }
constexpr uint64_t kOneItem = uint64_t{1} << 16;

uint32_t currentControlWord() {
#if defined(OV_HAVE_MXCSR)
    return _mm_getcsr();
#else
    return 0;
#endif
}

void applyControlWord(uint32_t word) {
#if defined(OV_HAVE_MXCSR)
    if (_mm_getcsr() != word) _mm_setcsr(word);
#else
    (void)word;
#endif
}

}  // namespace

RenderWorkers::~RenderWorkers() { stop(); }

int32_t RenderWorkers::defaultWorkerCount() {
    const auto hardware = static_cast<int32_t>(std::thread::hardware_concurrency());
    return std::clamp(hardware - 1, 0, kMaxWorkers);
}

void RenderWorkers::start(int32_t count, ItemFn fn, void* context) {
    stop();
    fn_ = fn;
    context_ = context;
    quit_.store(false);
    const int32_t n = std::clamp(count, 0, kMaxWorkers);
    threads_.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) threads_.emplace_back([this, i] { workerLoop(i); });
}

void RenderWorkers::stop() {
    if (threads_.empty()) return;
    quit_.store(true);
    for (int32_t i = 0; i < workerCount(); ++i) {
        bells_[i].word.fetch_add(1);
        wakeAll(bells_[i].word);
    }
    for (std::thread& t : threads_) t.join();
    threads_.clear();
}

// Wakes worker `worker` for the job just published, when it sleeps. (The
// worker marks itself asleep before it checks the ticket a last time, and
// this looks after the ticket and the word have moved, so one of the two
// sees the other.)
void RenderWorkers::ring(int32_t worker) {
    Bell& bell = bells_[worker];
    bell.word.fetch_add(1, std::memory_order_seq_cst);
    if (bell.asleep.load(std::memory_order_seq_cst) != 0) wake(bell.word, 1);
}

// The caller's scheduling, read again only when a different thread calls.
void RenderWorkers::publishSchedule() {
    const auto self = static_cast<uint64_t>(pthread_self());
    if (self == callerThread_) return;
    callerThread_ = self;
    int policy = SCHED_OTHER;
    sched_param param{};
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return;
    schedule_.store((static_cast<uint64_t>(static_cast<uint32_t>(policy)) << 32) |
                        static_cast<uint32_t>(param.sched_priority),
                    std::memory_order_relaxed);
}

void RenderWorkers::run(int32_t items, int32_t helpers) {
    const int32_t count = std::clamp(items, 0, kMaxItems);
    if (count == 0) return;
    const int32_t seats = std::min({helpers, workerCount(), count - 1});
    if (seats <= 0) {
        for (int32_t i = 0; i < count; ++i) fn_(context_, i);
        return;
    }
    publishSchedule();
    controlWord_.store(currentControlWord(), std::memory_order_relaxed);
    remaining_.store(count, std::memory_order_relaxed);
    const uint32_t generation = ++generation_;
    // Participant p (0 the caller, worker w as w + 1) owns items
    // [p count / P, (p + 1) count / P).
    const int32_t participants = seats + 1;
    for (int32_t p = 0; p < participants; ++p)
        slices_[p].cursor.store(cursorOf(generation, p * count / participants, (p + 1) * count / participants),
                                std::memory_order_relaxed);
    // Everything the items read was written before this release.
    ticket_.store(ticketOf(generation, participants), std::memory_order_seq_cst);
    for (int32_t w = 0; w < seats; ++w) ring(w);

    drain(generation, 0, participants, false);

    // What is left was claimed by workers and is being rendered now.
    for (int spin = 0; remaining_.load(std::memory_order_acquire) != 0; ++spin) {
        if (spin < kCallerSpins) {
            cpuRelax();
            continue;
        }
        callerWaiting_.store(1, std::memory_order_seq_cst);
        const int32_t left = remaining_.load(std::memory_order_seq_cst);
        if (left != 0) waitWhileEqual(remaining_, left);
        callerWaiting_.store(0, std::memory_order_relaxed);
    }
}

int32_t RenderWorkers::drain(uint32_t generation, int32_t self, int32_t participants, bool byWorker) {
    int32_t done = 0;
    for (int32_t k = 0; k < participants; ++k) {
        std::atomic<uint64_t>& cursor = slices_[(self + k) % participants].cursor;
        uint64_t c = cursor.load(std::memory_order_acquire);
        while (generationOf(c) == generation && nextOf(c) < endOf(c)) {
            if (!cursor.compare_exchange_weak(c, c + kOneItem, std::memory_order_acq_rel, std::memory_order_acquire))
                continue;
            fn_(context_, nextOf(c));
            ++done;
            // Counted before the item is reported done, so the count is exact once run() returns.
            if (byWorker) byWorkers_.fetch_add(1, std::memory_order_relaxed);
            if (remaining_.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
                callerWaiting_.load(std::memory_order_seq_cst) != 0)
                wakeAll(remaining_);
            c = cursor.load(std::memory_order_acquire);
        }
    }
    return done;
}

void RenderWorkers::workerLoop(int32_t index) {
    Bell& bell = bells_[index];
    uint32_t seen = generationOf(ticket_.load(std::memory_order_acquire));
    uint64_t applied = 0;
    bool appliedOnce = false;
    for (;;) {
        uint64_t t = ticket_.load(std::memory_order_acquire);
        for (int spin = 0; generationOf(t) == seen && !quit_.load(std::memory_order_relaxed); ++spin) {
            if (spin < kWorkerSpins) {
                cpuRelax();
            } else {
                const uint32_t word = bell.word.load(std::memory_order_seq_cst);
                bell.asleep.store(1, std::memory_order_seq_cst);
                if (generationOf(ticket_.load(std::memory_order_seq_cst)) == seen && !quit_.load())
                    waitWhileEqual(bell.word, word);
                bell.asleep.store(0, std::memory_order_relaxed);
            }
            t = ticket_.load(std::memory_order_acquire);
        }
        if (quit_.load()) return;
        seen = generationOf(t);
        // Not one of this job's seats: back to waiting for the next.
        const int32_t participants = participantsOf(t);
        if (index + 1 >= participants) continue;

        // Only a job in progress is touched: the control word and scheduling
        // were published before its ticket.
        applyControlWord(controlWord_.load(std::memory_order_relaxed));
        const uint64_t schedule = schedule_.load(std::memory_order_relaxed);
        if (!appliedOnce || schedule != applied) {
            sched_param param{};
            param.sched_priority = static_cast<int>(static_cast<uint32_t>(schedule));
            // Refused (no real-time rights): the worker keeps its own scheduling.
            pthread_setschedparam(pthread_self(), static_cast<int>(schedule >> 32), &param);
            applied = schedule;
            appliedOnce = true;
        }
        drain(seen, index + 1, participants, true);
    }
}

}  // namespace ov
