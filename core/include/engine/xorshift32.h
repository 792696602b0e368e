// 32-bit xorshift generator (shifts 13, 17, 5). Each draw advances the state
// first and returns the new state, so a seeded generator replays exactly.
// The arpeggiator keeps one for its random orders and one for chance and
// random ratchets, and reseeds both at the start of every phrase.
// A zero state stays zero; the seeds used are never zero.
#pragma once

#include <cstdint>

namespace ov {

inline uint32_t xorshift32(uint32_t& state) {
    uint32_t x = state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    state = x;
    return x;
}

// A draw as a value in [0, 1) with 24 bits of resolution.
inline double xorshiftUnit(uint32_t& state) { return static_cast<double>(xorshift32(state) >> 8) * 0x1.0p-24; }

}  // namespace ov
