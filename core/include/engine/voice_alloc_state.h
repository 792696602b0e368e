// ov::VoiceAllocState: what the voice allocation gives one voice besides its note, kept by
// the voice manager per pool index: the MIDI channel that started it (MPE), whether that
// key was released under MPE, its spread position for the render loop's panning, its
// stack index, and its unison gain ramp (the gain moves toward the target by the step
// each sample, an 8 ms ramp when a voice's share of a key changes while it plays).
#pragma once

#include <cstdint>

namespace ov {

struct VoiceAllocState {
    int32_t mpeChannel = -1;      // 0..15, -1 none
    bool mpeReleased = false;     // note-off arrived for its note and channel (MPE)
    float spreadPosition = 0.0f;  // -1..1
    float stackIndex = 0.0f;      // k / (n - 1) for stack voice k of n, 0 when n < 2
    float stackGainTarget = 1.0f;
    float stackGain = 1.0f;
    float stackGainStep = 0.0f;
};

}  // namespace ov
