// ov::VoicePoolMarks: what the voices of one pool tell their owner about their starts, so the
// owner need not look at every voice every block to learn which ones sound.
//
// A voice can start to sound in two ways only: its envelopes are gated (a note start, a
// re-gate, a mono envelope joining its leader in flight) or its VCA links change (an Env 2 or
// Env 3 still running behind an idle Env 1 becomes the VCA's gain). Each of them sets the voice's
// bit in maySound, so the bits always cover every sounding voice; a voice that stops leaves its
// bit set until the owner prunes it. stampsMoved is set whenever a voice's start stamp changes
// (a note start or a reset), for the owner's cached newest voice. Audio thread only.
#pragma once

#include <cstdint>

namespace ov {

struct VoicePoolMarks {
    static constexpr int32_t kVoices = 64;  // one bit a voice
    uint64_t maySound = 0;
    bool stampsMoved = true;

    static uint64_t bit(int32_t poolIndex) { return uint64_t{1} << (static_cast<uint32_t>(poolIndex) & 63u); }
};

}  // namespace ov
