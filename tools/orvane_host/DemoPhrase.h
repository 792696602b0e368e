// The built-in demo phrase for the offline host: a MIDI sequence with time
// stamps in seconds (MIDI files: MidiFileReader.h).
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvanehost {

// A short phrase on channel 1: a rising arpeggio of eight notes, a held
// chord, and a last low note; about 3.5 s, every note released.
juce::MidiMessageSequence demoPhrase();

}  // namespace orvanehost
