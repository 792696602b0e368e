#pragma once
// Whole-block tests for exact silence, for the idle paths that skip per-sample work on a block
// of zeros. They OR the values' bit patterns, with no early exit, so the compiler runs them as
// vector lanes (about a quarter of an instruction per value instead of a compare and a branch).
//
//   allZero          every value compares equal to 0 (+0 or -0; a NaN is not 0)
//   allPositiveZero  every value is +0 exactly (its bits are all clear)
//   allFiniteNonZero no value is 0, infinite or NaN
#include <bit>
#include <cstddef>
#include <cstdint>

namespace ov {

inline bool allZero(const float* x, std::size_t n) {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) bits |= std::bit_cast<uint32_t>(x[i]) << 1;  // the sign shifted out
    return bits == 0;
}

inline bool allPositiveZero(const float* x, std::size_t n) {
    uint32_t bits = 0;
    for (std::size_t i = 0; i < n; ++i) bits |= std::bit_cast<uint32_t>(x[i]);
    return bits == 0;
}

// A magnitude's bits lie in 1 .. 0x7f7fffff exactly when the value is finite and not 0.
inline bool allFiniteNonZero(const float* x, std::size_t n) {
    uint32_t outside = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const uint32_t magnitude = std::bit_cast<uint32_t>(x[i]) & 0x7fffffffu;
        outside |= static_cast<uint32_t>(magnitude - 1u >= 0x7f7fffffu);
    }
    return outside == 0;
}

}  // namespace ov
