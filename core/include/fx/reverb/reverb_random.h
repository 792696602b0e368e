#pragma once
// The reverb engine's one random generator (Mulberry32: 32-bit state, full period 2^32), shared
// by the tank's random walks and the shimmer's grain jitter in call order, so two engines built
// alike draw the same numbers. The state starts at the engine's four-character tag.
#include <cstdint>

namespace ov {

// A four-character tag as one word, first character in the most significant byte.
constexpr uint32_t packTag(const char (&tag)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(tag[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(tag[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(tag[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(tag[3]));
}

struct ReverbRandom {
    uint32_t state = 0;

    // The next value in [0, 1).
    double next() {
        state += 0x6D2B79F5u;
        uint32_t z = (state ^ (state >> 15)) * (state | 1u);
        z ^= z + (z ^ (z >> 7)) * (z | 61u);
        return static_cast<double>(z ^ (z >> 14)) / 4294967296.0;
    }
};

}  // namespace ov
