#pragma once
// Whole-block tests for exact silence, for the idle paths that skip per-sample work on a block
// of zeros. They OR the values' bit patterns, with no early exit, so the compiler runs them as
// vector lanes (about a quarter of an instruction per value instead of a compare and a branch).
//
//   allZero          every value compares equal to 0 (+0 or -0; a NaN is not 0)
//   allPositiveZero  every value is +0 exactly (its bits are all clear)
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

}  // namespace ov
