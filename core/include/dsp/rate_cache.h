#pragma once
// A process-wide cache of tables keyed by sample rate: a list that only grows, one node per
// distinct rate, never freed. Finding a rate already built takes no lock and allocates
// nothing, so the audio thread may look up tables built at prepare; building a missing one
// takes the mutex, fills the node and publishes it complete (release), so a reader that sees
// the node sees its table.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace ov {

template <class T>
class RateCache {
public:
    const T* find(double rate) const {
        for (const Node* n = head_.load(std::memory_order_acquire); n != nullptr; n = n->next) {
            if (n->rate == rate) return &n->value;
        }
        return nullptr;
    }

    // The table for rate, built by fill(rate, table) on first use.
    template <class Fill>
    const T* get(double rate, Fill fill) {
        if (const T* hit = find(rate)) return hit;
        const std::lock_guard<std::mutex> lock(mutex_);
        if (const T* hit = find(rate)) return hit;
        auto* node = new Node{rate};
        fill(rate, node->value);
        node->next = head_.load(std::memory_order_relaxed);
        head_.store(node, std::memory_order_release);
        count_.fetch_add(1, std::memory_order_relaxed);
        return &node->value;
    }

    int32_t size() const { return count_.load(std::memory_order_relaxed); }

private:
    struct Node {
        double rate;
        T value{};
        const Node* next = nullptr;
    };
    std::atomic<const Node*> head_{nullptr};
    std::atomic<int32_t> count_{0};
    std::mutex mutex_;
};

}  // namespace ov
