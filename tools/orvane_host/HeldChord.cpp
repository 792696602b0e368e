/*
 * Turns a typed list of note numbers into a chord whose notes start together at time 0 and end
 * together.
 */
#include "HeldChord.h"

#include <algorithm>
#include <cmath>

namespace orvanehost {

bool parseNoteList(const juce::String& text, std::vector<int>& notes, juce::String& error) {
    notes.clear();
    juce::StringArray items;
    items.addTokens(text, ",", "");
    items.trim();
    for (const juce::String& item : items) {
        // Digits alone rule out signs and fractions, and three at most keep the conversion from
        // overflowing. Trimming beforehand allows "36, 43".
        const bool digits = item.isNotEmpty() && item.containsOnly("0123456789") && item.length() <= 3;
        const int note = digits ? item.getIntValue() : -1;
        if (note < 0 || note > 127) {
            error = "--notes: \"" + item + "\" is not a note number 0..127";
            return false;
        }
        // Compares values, not text, so "036" after "36" is a repeat. On failure, notes keeps what
        // was read so far.
        if (std::find(notes.begin(), notes.end(), note) != notes.end()) {
            error = "--notes: note " + item + " is given twice";
            return false;
        }
        notes.push_back(note);
    }
    if (notes.empty()) {
        error = "--notes needs at least one note number";
        return false;
    }
    return true;
}

juce::MidiMessageSequence heldChord(const std::vector<int>& notes, double velocity, double holdSeconds) {
    constexpr int kChannel = 1;
    // The floor of 1 matters because MIDI reads a note-on of velocity 0 as a note-off; 0.8 becomes
    // 102.
    const auto midiVelocity = static_cast<juce::uint8>(std::clamp(static_cast<int>(std::lround(velocity * 127.0)), 1, 127));
    juce::MidiMessageSequence seq;
    for (int note : notes) {
        seq.addEvent(juce::MidiMessage::noteOn(kChannel, note, midiVelocity), 0.0);
        seq.addEvent(juce::MidiMessage::noteOff(kChannel, note), holdSeconds);
    }
    seq.updateMatchedPairs();
    return seq;
}

}  // namespace orvanehost
