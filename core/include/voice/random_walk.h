#pragma once
// ov::RandomWalk: a bounded, leaky random walk for analog drift. Each step draws a uniform
// number from (seed, counter) through the splitmix64 finaliser, so a walk replays exactly
// after its seed and counter are restored, and moves value by (2u - 1) x step while leaking
// toward 0 by the factor (1 - leak); value stays in [-1, 1]. With leak = 1 - e^(-pi / rate)
// and step = sqrt(leak) the walk is noise low-passed at about 0.5 Hz.
//
// drawUnit is the same counter-based draw without the walk, for other per-sample random
// decisions. Cost: one 64-bit mix per step; no state beyond the five fields.
#include <algorithm>
#include <cstdint>

namespace ov {

struct RandomWalk {
    uint32_t seed = 0;
    uint32_t counter = 0;
    double leak = 0.0;
    double step = 0.0;
    double value = 0.0;

    // Uniform in [0, 1) from the next counter value.
    static double drawUnit(uint32_t seed, uint32_t& counter) {
        return static_cast<double>(drawWord(seed, counter)) * (1.0 / 4294967296.0);
    }

    double advance() { return advanceWith(1.0 - leak, step * 0x1p-32); }

    // advance with its two per-rate values given: keep = 1 - leak and scaledStep = step / 2^32,
    // for a caller whose walks all run at one rate (the same operations on the same operands,
    // so the same bits as advance).
    double advanceWith(double keep, double scaledStep) {
        // (2u - 1) x step with u = k / 2^32 is (2k - 2^32) x (step / 2^32) to the bit: 2k - 2^32
        // is an integer below 2^33 in magnitude (exact in a double), step / 2^32 an exact
        // power-of-two scaling of step (a square root of a leak far above the subnormal range),
        // so both forms round the same real product once.
        const uint32_t k = drawWord(seed, counter);
        const double noise = static_cast<double>(2 * static_cast<int64_t>(k) - (int64_t{1} << 32)) * scaledStep;
        // std::clamp to [-1, 1] as a max and a min (the same for every value, NaN included).
        value = std::min(std::max(noise + keep * value, -1.0), 1.0);
        return value;
    }

private:
    // The upper 32 bits of the finalised (seed, counter) word; advances the counter.
    static uint32_t drawWord(uint32_t seed, uint32_t& counter) {
        uint64_t z = (static_cast<uint64_t>(seed) << 32) | counter;
        ++counter;
        z ^= z >> 30;
        z *= 0xbf58476d1ce4e5b9ull;
        z ^= z >> 27;
        z *= 0x94d049bb133111ebull;
        z ^= z >> 31;
        return static_cast<uint32_t>(z >> 32);
    }
};

}  // namespace ov
