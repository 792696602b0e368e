#include "DemoPhrase.h"

namespace orvanehost {

juce::MidiMessageSequence demoPhrase() {
    juce::MidiMessageSequence seq;
    constexpr int kChannel = 1;
    auto note = [&](int key, double start, double length, juce::uint8 velocity) {
        seq.addEvent(juce::MidiMessage::noteOn(kChannel, key, velocity), start);
        seq.addEvent(juce::MidiMessage::noteOff(kChannel, key), start + length);
    };
    // C minor, up two octaves in eighth notes at 120 bpm...
    const int arpeggio[] = {48, 55, 60, 63, 67, 72, 75, 79};
    for (int i = 0; i < 8; ++i) note(arpeggio[i], 0.25 * i, 0.22, static_cast<juce::uint8>(84 + 4 * i));
    // ...a held A-flat major chord over the bass, then a low C.
    for (int key : {44, 56, 60, 63, 68}) note(key, 2.0, 1.0, 96);
    note(36, 3.0, 0.5, 110);
    seq.updateMatchedPairs();
    return seq;
}

}  // namespace orvanehost
