#pragma once
// Fixed-length FIR dot products: sum of taps[k] * history[k] for k = 0..L-1, accumulated in
// single precision in increasing k from 0. The order is part of the contract (results are
// reproducible to the bit across builds), so the sums are written as one dependent chain,
// fully unrolled at compile time; there is no loop over a variable count.
//
// Lengths 12, 16, 20, 32, 33 and 48 are the polyphase halves of the 23-, 31-, 39-, 63-, 65- and
// 95-tap designs; 23, 31, 39, 63, 65 and 95 are whole designs. Callers pass a history window
// that is already contiguous (the stages keep doubled histories), so no index wraps here.
// Cost: L multiplies and L dependent adds.
#include <cstddef>
#include <utility>

namespace ov {

namespace fir_detail {
template <std::size_t... K>
inline float accumulate(const float* taps, const float* history, float acc, std::index_sequence<K...>) {
    ((acc += taps[K] * history[K]), ...);
    return acc;
}
}  // namespace fir_detail

template <std::size_t L>
inline float firDot(const float* taps, const float* history) {
    return fir_detail::accumulate(taps, history, 0.0f, std::make_index_sequence<L>{});
}

inline float firDot12(const float* taps, const float* history) { return firDot<12>(taps, history); }
inline float firDot16(const float* taps, const float* history) { return firDot<16>(taps, history); }
inline float firDot20(const float* taps, const float* history) { return firDot<20>(taps, history); }
inline float firDot23(const float* taps, const float* history) { return firDot<23>(taps, history); }
inline float firDot31(const float* taps, const float* history) { return firDot<31>(taps, history); }
inline float firDot32(const float* taps, const float* history) { return firDot<32>(taps, history); }
inline float firDot33(const float* taps, const float* history) { return firDot<33>(taps, history); }
inline float firDot39(const float* taps, const float* history) { return firDot<39>(taps, history); }
inline float firDot48(const float* taps, const float* history) { return firDot<48>(taps, history); }
inline float firDot63(const float* taps, const float* history) { return firDot<63>(taps, history); }
inline float firDot65(const float* taps, const float* history) { return firDot<65>(taps, history); }

// 95 taps as five blocks of 19 carried through one accumulator (same order as a plain sum).
inline float firDot95(const float* taps, const float* history) {
    constexpr auto kBlock = std::make_index_sequence<19>{};
    float acc = fir_detail::accumulate(taps, history, 0.0f, kBlock);
    acc = fir_detail::accumulate(taps + 19, history + 19, acc, kBlock);
    acc = fir_detail::accumulate(taps + 38, history + 38, acc, kBlock);
    acc = fir_detail::accumulate(taps + 57, history + 57, acc, kBlock);
    return fir_detail::accumulate(taps + 76, history + 76, acc, kBlock);
}

// The same dot product as eight interleaved partial sums (tap k feeds sum k mod 8), joined
// pairwise at the end: a different but equally fixed order, so results are still reproducible
// to the bit, and the sums are independent, so the compiler can run them as vector lanes (about
// four times faster than the dependent chain). For the oversampled effects, whose stages run many
// dot products per sample.
template <std::size_t L>
inline float firDotWide(const float* taps, const float* history) {
    float acc[8] = {};
    constexpr std::size_t kFull = L / 8 * 8;
    for (std::size_t k = 0; k < kFull; k += 8)
        for (std::size_t j = 0; j < 8; ++j) acc[j] += taps[k + j] * history[k + j];
    for (std::size_t k = kFull; k < L; ++k) acc[k - kFull] += taps[k] * history[k];
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

// Dot-product orders for the resampling stages: the dependent chain (the default) or the wide one.
struct SerialFirDot {
    template <std::size_t L>
    static float dot(const float* taps, const float* history) {
        if constexpr (L == 95) {
            return firDot95(taps, history);
        } else {
            return firDot<L>(taps, history);
        }
    }
};

struct WideFirDot {
    template <std::size_t L>
    static float dot(const float* taps, const float* history) {
        return firDotWide<L>(taps, history);
    }
};

}  // namespace ov
