#include "modules/step_jitter.h"

namespace ov {

float drawJitter(StepJitter& j) {
    const std::uint64_t key = (static_cast<std::uint64_t>(j.seed) << 32) | j.counter;
    ++j.counter;
    std::uint64_t z = key ^ (key >> 30);
    z *= 0xbf58476d1ce4e5b9ull;
    z ^= z >> 27;
    z *= 0x94d049bb133111ebull;
    const auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>((z >> 32) ^ (z >> 63)));
    return static_cast<float>(v) * 0x1p-31f;
}

double jitterStep(StepJitter& j, double height) {
    if (!(j.amount > 0.0f)) return height;
    const float r = drawJitter(j);
    return height + r * j.amount * 0.02;
}

}  // namespace ov
