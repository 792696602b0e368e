#pragma once
// The splitmix64 finaliser: a bijective 64-bit mix whose every output bit depends on every
// input bit. The LFOs derive their random steps and attractor placements from it, and the
// wavetable spectra their scattered phases, so a seed always gives the same numbers. Exact
// integer arithmetic modulo 2^64 (the editor's page repeats it with BigInt for its pictures).
#include <cstdint>

namespace ov {

constexpr uint64_t mix64(uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    return x;
}

}  // namespace ov
