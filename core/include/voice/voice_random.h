#pragma once
// The voice's deterministic random values: the 32-bit MurmurHash3 finaliser (fmix32), a
// 64-bit note stamp folded to 32 bits through it (hash32), and a value in [-1, 1) from a
// stamp (hash32 x 2^-31 - 1). Pure, a handful of integer operations each.
#include <cstdint>

namespace ov {

constexpr uint32_t fmix32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x85ebca6bu;
    x ^= x >> 13;
    x *= 0xc2b2ae35u;
    x ^= x >> 16;
    return x;
}

// fmix32(fmix32(high word ^ 0x9e3779b9) ^ low word).
constexpr uint32_t hash32(uint64_t s) {
    return fmix32(fmix32(static_cast<uint32_t>(s >> 32) ^ 0x9e3779b9u) ^ static_cast<uint32_t>(s));
}

inline double randomFromStamp(uint64_t s) { return static_cast<double>(hash32(s)) * 0x1p-31 - 1.0; }

}  // namespace ov
