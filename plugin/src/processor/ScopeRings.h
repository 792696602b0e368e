// OutputScopeRing: the last 8192 rendered samples of each output channel, for
// the editor's scope. The audio thread is the only writer; the editor copies
// the newest window without any synchronisation beyond relaxed atomics.
//
// The writer stores samples ahead of the write position and then advances
// it, so a copy of the newest 2048 samples is disturbed only when more than
// 6144 new samples arrive while it runs; such a copy shows a mix of old and
// new samples, which a display tolerates. Cost: one relaxed store per sample
// and channel, except for silence: once a channel's ring holds nothing but
// +0 (a whole ring length of +0 written since anything else), a block of +0
// only advances the write position, since storing it would change nothing.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "dsp/zero_scan.h"

class OutputScopeRing {
public:
    static constexpr uint32_t kLength = 8192;
    static constexpr int kWindow = 2048;

    // Audio thread: appends n samples (right may be null in mono) and sets
    // the channel count to 2 with a right channel, else 1. silent: the caller
    // knows every sample is +0 (no scan).
    void write(const float* left, const float* right, int n, bool silent = false) noexcept {
        const uint32_t w = write_.load(std::memory_order_relaxed);
        const auto count = static_cast<std::size_t>(std::max(n, 0));
        const bool leftSilent = silent || ov::allPositiveZero(left, count);
        const bool rightSilent = right == nullptr || silent || ov::allPositiveZero(right, count);
        const bool skipLeft = leftSilent && leftZeros_ >= kLength;
        const bool skipRight = right == nullptr || (rightSilent && rightZeros_ >= kLength);
        if (!skipLeft || !skipRight) {
            for (int i = 0; i < n; ++i) {
                const uint32_t at = (w + static_cast<uint32_t>(i)) & (kLength - 1);
                left_[at].store(left[i], std::memory_order_relaxed);
                if (right != nullptr) right_[at].store(right[i], std::memory_order_relaxed);
            }
        }
        // A channel not written (mono) keeps what its ring holds.
        leftZeros_ = leftSilent ? std::min(leftZeros_ + static_cast<uint32_t>(count), kLength) : 0;
        if (right != nullptr) rightZeros_ = rightSilent ? std::min(rightZeros_ + static_cast<uint32_t>(count), kLength) : 0;
        write_.store(w + static_cast<uint32_t>(n), std::memory_order_relaxed);
        channels_.store(right != nullptr ? 2 : 1, std::memory_order_relaxed);
    }

    // Editor: copies the newest n samples (at most 2048) of each channel, the
    // oldest first; returns the channel count (0 before the first render),
    // clamped to 0..2. right is written only for 2 channels.
    int copyLatest(float* left, float* right, int n = kWindow) const noexcept {
        n = std::clamp(n, 0, kWindow);
        const int channels = std::clamp(channels_.load(std::memory_order_relaxed), 0, 2);
        const uint32_t end = write_.load(std::memory_order_relaxed);
        for (int i = 0; i < n; ++i) {
            const uint32_t at = (end - static_cast<uint32_t>(n) + static_cast<uint32_t>(i)) & (kLength - 1);
            if (channels >= 1 && left != nullptr) left[i] = left_[at].load(std::memory_order_relaxed);
            if (channels == 2 && right != nullptr) right[i] = right_[at].load(std::memory_order_relaxed);
        }
        return channels;
    }

    uint32_t writePosition() const noexcept { return write_.load(std::memory_order_relaxed); }
    int channels() const noexcept { return channels_.load(std::memory_order_relaxed); }

    void clear() noexcept {
        for (auto& s : left_) s.store(0.0f, std::memory_order_relaxed);
        for (auto& s : right_) s.store(0.0f, std::memory_order_relaxed);
        write_.store(0, std::memory_order_relaxed);
        channels_.store(0, std::memory_order_relaxed);
        leftZeros_ = rightZeros_ = kLength;
    }

private:
    std::atomic<float> left_[kLength] = {};
    std::atomic<float> right_[kLength] = {};
    std::atomic<uint32_t> write_{0};
    std::atomic<int32_t> channels_{0};
    // +0 samples written in a row into each ring, up to its length (the audio thread's own).
    uint32_t leftZeros_ = kLength;
    uint32_t rightZeros_ = kLength;
};
