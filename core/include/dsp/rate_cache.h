#pragma once
// A process-wide cache of tables keyed by sample rate, rounded to 0.01 Hz (rates a host
// reports a hair apart share one table, built for the rounded rate).
//
// Finding a rate already built takes no lock and allocates nothing, so the audio thread may
// look up tables built at prepare; building a missing one takes the mutex, fills a new table
// and publishes it complete (release), so a reader that sees the table sees it whole.
//
// Bounded: an engine holds the rates it may run at (hold, on the message thread) and lets them
// go when it is prepared again or destroyed (release); trim then frees the tables of the rates
// that were held and no longer are, but for a few let go of last (an engine made again at the
// rate it had finds them). An engine about to build the tables of a new rate first frees every
// table nobody holds but that rate's (trim with a spare of 0), so spares never sit beside the
// tables built for it. A rate that was never held (a module used on its own, a test) keeps its
// table. The list's nodes are small and never freed, so a lock-free reader
// never meets freed memory; a node whose table was freed is reused for the next new rate.
// The audio thread must only look up rates that something holds: a freed rate found there
// would be rebuilt, locking and allocating.
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>

namespace ov {

inline constexpr double kRateStepsPerHz = 100.0;  // rates are told apart to 0.01 Hz

// The rate a table is built for and found by (a whole rate stays exactly itself).
inline double rateCacheKey(double rate) { return std::round(rate * kRateStepsPerHz) / kRateStepsPerHz; }

template <class T>
class RateCache {
public:
    RateCache() = default;
    RateCache(const RateCache&) = delete;
    RateCache& operator=(const RateCache&) = delete;
    // Process-wide caches live until the library unloads; an engine destroyed during static
    // destruction may still release into one, so nothing is torn down here.
    ~RateCache() = default;

    const T* find(double rate) const {
        const double key = rateCacheKey(rate);
        for (const Node* n = head_.load(std::memory_order_acquire); n != nullptr; n = n->next) {
            if (n->rate.load(std::memory_order_acquire) == key) return n->value.load(std::memory_order_acquire);
        }
        return nullptr;
    }

    // The table for rate, built by fill(key, table) on first use (and again after a trim).
    template <class Fill>
    const T* get(double rate, Fill fill) {
        if (const T* hit = find(rate)) return hit;
        const std::lock_guard<std::mutex> lock(mutex_);
        return build(rate, fill)->value.load(std::memory_order_relaxed);
    }

    // get, and marks the rate held until a matching release.
    template <class Fill>
    const T* hold(double rate, Fill fill) {
        const std::lock_guard<std::mutex> lock(mutex_);
        Node* node = build(rate, fill);
        ++node->holders;
        node->everHeld = true;
        return node->value.load(std::memory_order_relaxed);
    }

    void release(double rate) {
        const std::lock_guard<std::mutex> lock(mutex_);
        Node* node = nodeOf(rateCacheKey(rate));
        if (node != nullptr && node->holders > 0 && --node->holders == 0) node->releasedAt = ++releases_;
    }

    // Frees the tables of the rates that were held and no longer are, and that are not in
    // `keep` (the rates about to be held), except the `spare` let go of last.
    void trim(int32_t spare, std::initializer_list<double> keep = {}) {
        const std::lock_guard<std::mutex> lock(mutex_);
        auto freeable = [&keep](const Node* n) {
            if (n->holders != 0 || !n->everHeld || n->value.load(std::memory_order_relaxed) == nullptr) return false;
            for (const double rate : keep)
                if (n->rate.load(std::memory_order_relaxed) == rateCacheKey(rate)) return false;
            return true;
        };
        for (;;) {
            int32_t candidates = 0;
            Node* oldest = nullptr;
            for (Node* n = head_.load(std::memory_order_relaxed); n != nullptr; n = n->next) {
                if (!freeable(n)) continue;
                ++candidates;
                if (oldest == nullptr || n->releasedAt < oldest->releasedAt) oldest = n;
            }
            if (candidates <= spare) return;
            delete oldest->value.exchange(nullptr, std::memory_order_acq_rel);
            oldest->everHeld = false;
            count_.fetch_sub(1, std::memory_order_relaxed);
        }
    }

    // Tables built and not freed.
    int32_t size() const { return count_.load(std::memory_order_relaxed); }

private:
    struct Node {
        std::atomic<double> rate{0.0};
        std::atomic<T*> value{nullptr};
        int32_t holders = 0;       // under the mutex
        bool everHeld = false;     // under the mutex
        uint64_t releasedAt = 0;   // under the mutex: when holders last fell to 0
        Node* next = nullptr;    // fixed once published
    };

    Node* nodeOf(double key) const {
        for (Node* n = head_.load(std::memory_order_relaxed); n != nullptr; n = n->next)
            if (n->rate.load(std::memory_order_relaxed) == key) return n;
        return nullptr;
    }

    // Under the mutex: the node of rate with its table built.
    template <class Fill>
    Node* build(double rate, Fill& fill) {
        const double key = rateCacheKey(rate);
        Node* node = nodeOf(key);
        if (node != nullptr && node->value.load(std::memory_order_relaxed) != nullptr) return node;
        if (node == nullptr) {
            // A node whose table was freed and that nobody holds takes the new rate; a reader
            // that still compares its old rate finds no table there and looks no further.
            for (Node* n = head_.load(std::memory_order_relaxed); n != nullptr && node == nullptr; n = n->next)
                if (n->value.load(std::memory_order_relaxed) == nullptr && n->holders == 0) node = n;
            if (node == nullptr) {
                node = new Node;
                node->rate.store(key, std::memory_order_relaxed);
                node->next = head_.load(std::memory_order_relaxed);
                head_.store(node, std::memory_order_release);
            } else {
                node->rate.store(key, std::memory_order_release);
            }
        }
        auto table = std::make_unique<T>();
        fill(key, *table);
        node->value.store(table.release(), std::memory_order_release);
        count_.fetch_add(1, std::memory_order_relaxed);
        return node;
    }

    std::atomic<Node*> head_{nullptr};
    std::atomic<int32_t> count_{0};
    uint64_t releases_ = 0;  // under the mutex
    std::mutex mutex_;
};

}  // namespace ov
