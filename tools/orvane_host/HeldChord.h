// The audition of a patch: a list of notes struck together at one velocity,
// held, then released; the render's tail follows the release.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace orvanehost {

// Reads "36,43,48" (note numbers 0..127, separated by commas): false with
// one line in error for an empty list, a note that is not a whole number in
// range, or a note given twice.
bool parseNoteList(const juce::String& text, std::vector<int>& notes, juce::String& error);

// The notes on channel 1 at velocity (0..1, scaled to 1..127) from time 0,
// each released after hold seconds.
juce::MidiMessageSequence heldChord(const std::vector<int>& notes, double velocity, double holdSeconds);

}  // namespace orvanehost
