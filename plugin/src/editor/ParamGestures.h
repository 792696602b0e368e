// ParamGestures: the host's edit gestures the page opens for the player. The
// page brackets a player's gesture on a control with "gestureBegin" and
// "gestureEnd" for each parameter it moves; here each becomes the parameter's
// beginChangeGesture and endChangeGesture, which the framework's wrapper
// hands the host as its begin and end of an edit (so touch and latch
// automation record the gesture). Parameter writes themselves are not
// touched: one outside a gesture (a preset load, an undo) reaches the host
// as a plain change, as does anything the host itself changes.
//
// The page is not trusted to close what it opens: a begin for an unknown
// parameter, or for one whose gesture is open, does nothing, as does an end
// for a gesture not open; and endAll closes every open gesture, in the order
// begun, when the page goes (a reload, a helper gone, the editor closed), so
// no gesture stays open and none is ended that was not begun here.
//
// Message thread only.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class ParamGestures {
public:
    explicit ParamGestures(juce::AudioProcessorValueTreeState& parameters) : parameters_(parameters) {}
    ~ParamGestures() { endAll(); }
    ParamGestures(const ParamGestures&) = delete;
    ParamGestures& operator=(const ParamGestures&) = delete;

    void begin(const juce::String& id);
    void end(const juce::String& id);
    void endAll();
    bool anyOpen() const noexcept { return !open_.empty(); }

private:
    juce::AudioProcessorValueTreeState& parameters_;
    std::vector<juce::RangedAudioParameter*> open_;  // in the order begun
};
