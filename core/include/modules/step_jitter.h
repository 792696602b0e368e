#pragma once
// Per-step jitter of the virtual-analogue oscillator: every band-limited step the oscillator
// inserts gets its height nudged by a tiny reproducible pseudo-random amount, so repeated cycles
// are not bit-identical (as no two cycles of a hardware oscillator are).
//
// StepJitter is the state record the oscillator owns: the jitter amount, the oscillator's random
// seed and its draw counter. The counter is shared with the oscillator's other small random
// perturbations, so the sequence depends on the order of draws within a sample.
// Each draw hashes key = seed * 2^32 + counter with the splitmix64 finaliser and advances the
// counter (wrapping). Cost: a few integer multiplies per draw; no allocation.
#include <cstdint>

namespace ov {

struct StepJitter {
    float amount = 0.0f;        // 0 (off) .. 1; the largest nudge is 0.02 * amount
    std::uint32_t seed = 0;     // the oscillator's random seed
    std::uint32_t counter = 0;  // advanced by every draw, wrapping
};

// Uniform value in [-1, 1] from the oscillator's hash (key seed * 2^32 + counter), advancing the
// counter. The top 32 bits of the hash, read as a signed integer, scaled by 2^-31 in single
// precision (the rounding can reach exactly 1 for the very largest integers). Inline: the
// oscillators draw every sample under sag and noise.
inline float drawJitter(StepJitter& j) {
    const std::uint64_t key = (static_cast<std::uint64_t>(j.seed) << 32) | j.counter;
    ++j.counter;
    std::uint64_t z = key ^ (key >> 30);
    z *= 0xbf58476d1ce4e5b9ull;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebull;
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>((z >> 32) ^ (z >> 63)));
    return static_cast<float>(v) * 0x1p-31f;
}

// The step height to insert: height + r * amount * 0.02, r from drawJitter. With an amount not
// above 0 the height is returned unchanged and the counter does not move.
double jitterStep(StepJitter& j, double height);

}  // namespace ov
