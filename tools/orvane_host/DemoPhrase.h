// The built-in demo phrase and MIDI-file loading for the offline host.
// Both give a MIDI sequence with time stamps in seconds.
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvanehost {

// A short phrase on channel 1: a rising arpeggio of eight notes, a held
// chord, and a last low note; about 3.5 s, every note released.
juce::MidiMessageSequence demoPhrase();

// All tracks of a standard MIDI file merged into one sequence in seconds;
// false (with a message) when the file cannot be read.
bool loadMidiFile(const juce::File& file, juce::MidiMessageSequence& out, juce::String& error);

}  // namespace orvanehost
