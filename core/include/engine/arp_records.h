// The arpeggiators' plain records: a step of the sequencer matrix, a note of
// the held chord or of the current step, a note event for the voices, and a
// held key handed over by the engine when an arpeggiator is switched on.
#pragma once

#include <cstdint>

namespace ov {

// Step actions of the sequencer matrix.
inline constexpr uint8_t kArpStepPlay = 0;
inline constexpr uint8_t kArpStepRest = 1;
inline constexpr uint8_t kArpStepTie = 2;   // keep the previous notes sounding
inline constexpr uint8_t kArpStepSlide = 3; // strike the new notes before releasing the old

struct ArpStep {
    uint8_t action = kArpStepPlay;
    int8_t transpose = 0;   // semitones, -24..24
    float velocity = 1.0f;  // velocity scale 0..1
    float gate = 0.8f;      // gate fraction 0.05..1
    uint8_t ratchet = 1;    // sub-steps 1..4; 1 defers to the arpeggiator's ratchet setting
    float chance = 1.0f;    // probability 0..1 that the step sounds
    float mod = 0.0f;       // the step's "Arp Mod" value, -1..1

    bool operator==(const ArpStep&) const = default;
};

struct ArpNote {
    int32_t note = 0;       // MIDI note 0..127
    float velocity = 0.0f;  // 0..1
    uint64_t order = 0;     // arrival stamp in the held chord
    int32_t channel = -1;   // MIDI channel 0..15, -1 for none
};

inline constexpr int32_t kArpNoteOff = 0;
inline constexpr int32_t kArpNoteOn = 1;

struct ArpEvent {
    int32_t kind = kArpNoteOff;  // kArpNoteOn or kArpNoteOff
    int32_t note = 0;
    float velocity = 0.0f;       // 0 in note-offs
    int32_t channel = -1;        // 0..15, -1 for none
};

// One key of the engine's keyboard state, as fed to an arpeggiator that is
// switched on while keys are held.
struct ArpKey {
    int32_t note = 0;       // 0..127
    int32_t downs = 0;      // presses of the key that are down
    float velocity = 0.0f;  // velocity of the latest press
    int32_t channel = -1;   // channel of the latest press, -1 for none
};

}  // namespace ov
