// ov::VoiceAllocState: what the voice allocation gives one voice besides its note, kept by
// the voice manager per pool index: the MIDI channel that started it (MPE), whether that
// key was released under MPE, and its spread position for the render loop's panning. The
// stack place and the unison gain ramp live in the voice, whose tick uses them.
#pragma once

#include <cstdint>

namespace ov {

struct VoiceAllocState {
    int32_t mpeChannel = -1;      // 0..15, -1 none
    bool mpeReleased = false;     // note-off arrived for its note and channel (MPE)
    float spreadPosition = 0.0f;  // -1..1
};

}  // namespace ov
