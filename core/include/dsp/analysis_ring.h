#pragma once
// ov::AnalysisRing: the last 2048 samples of a signal, written on the audio thread and read for a
// display on another thread. Samples and the write position are relaxed atomics: on x86-64 a
// relaxed store is a plain store, so the writer pays nothing over a float array, and a reader
// never races it (it may see a mix of samples written before and during its copy, which a
// display tolerates). One writer thread.
#include <atomic>
#include <cstdint>

namespace ov {

class AnalysisRing {
public:
    static constexpr int32_t kSize = 2048;
    static constexpr int32_t kMask = kSize - 1;
    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);

    AnalysisRing() = default;
    // Copies take the other ring's samples and position as they are (an effect with its ring
    // may be copied, as a test copies a designed equaliser).
    AnalysisRing(const AnalysisRing& other) { assign(other); }
    AnalysisRing& operator=(const AnalysisRing& other) {
        if (this != &other) assign(other);
        return *this;
    }

    // Writer thread: stores x at the write position and advances it.
    void push(float x) {
        const int32_t w = write_.load(std::memory_order_relaxed);
        samples_[w].store(x, std::memory_order_relaxed);
        write_.store((w + 1) & kMask, std::memory_order_relaxed);
    }
    // Writer thread: zeros and write position 0.
    void clear() {
        for (auto& s : samples_) s.store(0.0f, std::memory_order_relaxed);
        write_.store(0, std::memory_order_relaxed);
    }

    // Any thread. The index of the next sample to write, 0..2047.
    int32_t writePosition() const { return write_.load(std::memory_order_relaxed); }
    // Any thread: the ring oldest first (from the write position, wrapping).
    void copyOldestFirst(float out[kSize]) const {
        const int32_t w = writePosition();
        for (int32_t i = 0; i < kSize; ++i) out[i] = samples_[(w + i) & kMask].load(std::memory_order_relaxed);
    }

private:
    void assign(const AnalysisRing& other) {
        for (int32_t i = 0; i < kSize; ++i)
            samples_[i].store(other.samples_[i].load(std::memory_order_relaxed), std::memory_order_relaxed);
        write_.store(other.writePosition(), std::memory_order_relaxed);
    }

    std::atomic<float> samples_[kSize] = {};
    std::atomic<int32_t> write_{0};
};

}  // namespace ov
