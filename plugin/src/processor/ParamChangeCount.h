// ParamChangeCount: counts the changes of the host parameters it listens to,
// so the audio thread can tell at the cost of one atomic load that no
// parameter moved since its last look, instead of reading all 897 of them;
// and marks which ones changed (by parameter index), so that a block after a
// change reads only those.
//
// Every change of a parameter's value (host automation through the wrapper,
// the editor, a state load) goes through setValueNotifyingHost, which stores
// the value and then calls the parameter's listeners; the mark and then the
// count are raised there, after the store, with release order. A reader that
// loads the count (acquire) and then takes the marks (acquire) sees every
// value whose change it counted; a change whose count it missed is seen at its
// next look, and a mark taken early only hands its value over a block sooner.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>

class ParamChangeCount final : public juce::AudioProcessorParameter::Listener {
public:
    ParamChangeCount() = default;
    ParamChangeCount(const ParamChangeCount&) = delete;
    ParamChangeCount& operator=(const ParamChangeCount&) = delete;

    // Parameter indices that can be marked; a change of any other sets the
    // overflow flag instead, which asks for a look at every parameter.
    static constexpr int kMarkable = 1024;

    // Any thread a parameter is set on; lock- and allocation-free.
    void parameterValueChanged(int index, float) override {
        if (static_cast<unsigned>(index) < static_cast<unsigned>(kMarkable))
            marks_[static_cast<size_t>(index) >> 6].fetch_or(uint64_t{1} << (index & 63), std::memory_order_release);
        else
            overflow_.store(true, std::memory_order_release);
        count_.fetch_add(1, std::memory_order_release);
    }
    void parameterGestureChanged(int, bool) override {}

    uint32_t count() const noexcept { return count_.load(std::memory_order_acquire); }

    // Audio thread: calls changed(index) for each marked parameter in index
    // order, clearing its mark. False (and nothing called, every mark
    // cleared) when a parameter outside the markable range changed since the
    // last take: the caller must then look at every parameter.
    template <typename Changed>
    bool takeChanged(Changed&& changed) noexcept {
        if (overflow_.exchange(false, std::memory_order_acquire)) {
            clearMarks();
            return false;
        }
        for (size_t w = 0; w < marks_.size(); ++w) {
            if (marks_[w].load(std::memory_order_relaxed) == 0) continue;
            for (uint64_t bits = marks_[w].exchange(0, std::memory_order_acquire); bits != 0; bits &= bits - 1)
                changed(static_cast<int>(w * 64 + static_cast<size_t>(std::countr_zero(bits))));
        }
        return true;
    }
    // Audio thread: forgets every mark (before a look at every parameter).
    void clearMarks() noexcept {
        for (auto& word : marks_)
            if (word.load(std::memory_order_relaxed) != 0) word.exchange(0, std::memory_order_acquire);
    }

private:
    std::atomic<uint32_t> count_{0};
    std::array<std::atomic<uint64_t>, kMarkable / 64> marks_{};
    std::atomic<bool> overflow_{false};
};
