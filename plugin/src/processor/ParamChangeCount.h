// ParamChangeCount: counts the changes of the host parameters it listens to,
// so the audio thread can tell at the cost of one atomic load that no
// parameter moved since its last look, instead of reading all 897 of them.
//
// Every change of a parameter's value (host automation through the wrapper,
// the editor, a state load) goes through setValueNotifyingHost, which stores
// the value and then calls the parameter's listeners; the count is raised
// there, after the store, with release order. A reader that loads the count
// (acquire) and then the values sees every value whose change it counted; a
// change whose count it missed is seen at its next look.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>

class ParamChangeCount final : public juce::AudioProcessorParameter::Listener {
public:
    ParamChangeCount() = default;
    ParamChangeCount(const ParamChangeCount&) = delete;
    ParamChangeCount& operator=(const ParamChangeCount&) = delete;

    // Any thread a parameter is set on; lock- and allocation-free.
    void parameterValueChanged(int, float) override { count_.fetch_add(1, std::memory_order_release); }
    void parameterGestureChanged(int, bool) override {}

    uint32_t count() const noexcept { return count_.load(std::memory_order_acquire); }

private:
    std::atomic<uint32_t> count_{0};
};
