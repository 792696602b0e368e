// ov::KeyRecord: the engine's record of one MIDI key as the player holds it, whether the key
// went to the voices or to an arpeggiator: how many presses are down, the latest press's
// velocity and channel, and the stamp of the press that took the key down from up (which
// orders the held keys by first press when they are handed to an arpeggiator or back).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ov {

struct KeyRecord {
    uint16_t downs = 0;           // presses minus releases, saturating at 65535, never below 0
    float velocity = 0.0f;        // latest press, 0..1
    int32_t channel = -1;         // latest press's MIDI channel 0..15, -1 for none or above 15
    uint64_t firstDownStamp = 0;  // engine key stamp taken when downs went from 0 to 1
};

// A key velocity as the engine accepts it: NaN or infinite gives 0, else clamped to 0..1.
inline float clampVelocity(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace ov
