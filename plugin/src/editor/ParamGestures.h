// ParamGestures: the host's edit gestures the page opens for the player. The
// page brackets a player's gesture on a control with "gestureBegin" and
// "gestureEnd" for each parameter it moves; here each becomes the parameter's
// beginChangeGesture and endChangeGesture, which the framework's wrapper
// hands the host as its begin and end of an edit (so touch and latch
// automation record the gesture). Parameter writes themselves are not
// touched: one outside a gesture (a preset load, an undo) reaches the host
// as a plain change, as does anything the host itself changes.
//
// The host hears a gesture only once it changes something: the page's begin
// opens the gesture here, and its begin reaches the host just before the
// first write that moves the parameter (write()). A gesture that moved
// nothing (a knob dragged on against its end stop, a step onto the value it
// already has) is closed without the host hearing of it, as a host's own
// slider dragged the same way tells it nothing; a host that marks its preset
// modified on any edit would otherwise mark it for a change that never was.
//
// The page is not trusted to close what it opens: a begin for an unknown
// parameter, or for one whose gesture is open, does nothing, as does an end
// for a gesture not open; and endAll closes every open gesture, those the
// host heard ended in the order it heard them begin, when the page goes (a
// reload, a helper gone, the editor closed), so no gesture stays open and
// none is ended that was not begun here.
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
    bool anyOpen() const noexcept { return !waiting_.empty() || !told_.empty(); }

    // The page's write of `normalised` to `p` (already snapped to its legal
    // values). A write that leaves the parameter as it is sends nothing; one
    // that moves it first tells the host the begin of an open gesture of its
    // own, then sets the value with the host notified.
    void write(juce::RangedAudioParameter& p, float normalised);

private:
    juce::AudioProcessorValueTreeState& parameters_;
    std::vector<juce::RangedAudioParameter*> waiting_;  // open, nothing changed yet: the host has heard no begin
    std::vector<juce::RangedAudioParameter*> told_;     // open, begun at the host, in the order begun
};
