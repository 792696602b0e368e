// ov::ArpSnapshot: what the editor draws of an arpeggiator (pattern preview,
// held chord, the sounding step with its gate, ratchet and phase, the matrix),
// filled on the audio thread and handed over through ov::TripleBuffer.
//
// The editor receives arp A's record as a flat frame of kArpStateFrameSize
// floats. The frame describes its own shape: [0] the header length H (20),
// [1] the list length S (32); the header fields follow, the pattern notes sit
// at H..H+S-1 and the held notes at H+S..H+2S-1. A reader accepts a frame
// only when its length is H + 2S.
#pragma once

#include <cstdint>

namespace ov {

inline constexpr int32_t kArpPreviewLength = 32;
inline constexpr int32_t kArpStateHeaderLength = 20;
inline constexpr int32_t kArpStateFrameSize = kArpStateHeaderLength + 2 * kArpPreviewLength;  // 84

struct ArpSnapshot {
    int32_t steps = 0;          // length of the pattern preview, 0..32
    int32_t candidates = 0;     // entries of the expanded pattern (octave blocks in CHORD)
    int32_t stepIndex = -1;     // the sounding step's preview position, -1 when not running
    int32_t heldCount = 0;      // notes in the chord
    int32_t chordCount = 0;     // notes of the current step
    int32_t ratchets = 1;       // sub-steps of the current step
    int32_t ratchetIndex = 0;   // the sounding sub-step
    int32_t mode = 0;           // play order, 0 = off
    bool running = false;       // on, holding notes, a step scheduled
    bool gateOpen = false;      // notes are sounding
    bool rest = false;          // the current step is silent
    bool pedal = false;         // the arpeggiator's pedal state
    bool latch = false;
    float phase = 0.0f;         // progress through the current step, 0..1
    float gate = 0.8f;          // gate setting
    float swing = 0.0f;
    int32_t seqMode = 0;        // 0 OFF, 1 ARP+SEQ, 2 SEQ ONLY
    int32_t seqLength = 16;
    int32_t seqStep = -1;       // matrix step last used, -1 when off or empty
    float modOut = 0.0f;        // "Arp Mod"
    float velOut = 1.0f;        // "Arp Vel"
    uint8_t stepAction[16] = {};
    int8_t stepTranspose[16] = {};
    float stepVelocity[16] = {};
    float stepGate[16] = {};
    uint8_t stepRatchet[16] = {};
    float stepChance[16] = {};
    float stepMod[16] = {};
    int32_t patternNotes[kArpPreviewLength] = {};  // MIDI note per preview position, -1 for none
    int32_t heldNotes[kArpPreviewLength] = {};     // held notes ascending, -1 for none
};

// Flattens a record into the editor's frame (kArpStateFrameSize floats).
// Entry 11 carries the engine's sustain pedal, not the record's own field, so
// the pedal shows while the arpeggiators are off.
void writeArpStateFrame(const ArpSnapshot& snapshot, bool enginePedal, float* out);

}  // namespace ov
