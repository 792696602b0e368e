#pragma once
// Whether code may step four double lanes in one 256-bit AVX register: OV_WIDE_LANES where the
// build can compile such code (functions marked __attribute__((target("avx"))), which then hold
// no fused multiply-add, so lanes keep the scalar rounding), and hasWideLanes() where the
// processor runs it. Such code is worth it where it cuts work without extra shuffles: on
// processors that split 256-bit operations in two, moving values between lanes costs more than
// it saves (the ensemble's three voices in one register ran slower than two plus one).
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define OV_WIDE_LANES 1

namespace ov {

// Whether this processor runs AVX (checked once).
inline bool hasWideLanes() {
    static const bool avx = [] {
        __builtin_cpu_init();  // an effect may be built before the runtime's own check
        return __builtin_cpu_supports("avx") != 0;
    }();
    return avx;
}

}  // namespace ov
#endif
