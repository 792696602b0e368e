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
#include <cstdint>
#include <utility>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#include "dsp/double_lanes_wide.h"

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
// to the bit, and the sums are independent, so they run as vector lanes (about four times faster
// than the dependent chain). For the oversampled effects, whose stages run many dot products per
// sample. With SSE the eight sums are two registers of four lanes each (sums 0..3 and 4..7), a
// multiply and an add per lane exactly as the scalar form does them, so both forms give the same
// bits; the compiler's own vectorisation of the scalar form shuffled lanes through general
// registers and ran at a third of this speed.

// Floats a history window must stay readable past its L samples for firDotWide (the vector form
// reads the last block whole); the resampling stages pad their rings by this much.
inline constexpr int kFirWidePad = 8;

#if defined(__SSE2__) || defined(_M_X64)
namespace fir_detail {
// The eight sums as two registers (sums 0..3, 4..7) after the whole blocks of eight taps.
template <std::size_t L>
inline void wideBlocks(const float* taps, const float* history, __m128& low, __m128& high) {
    constexpr std::size_t kFull = L / 8 * 8;
    for (std::size_t k = 0; k < kFull; k += 8) {
        low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(taps + k), _mm_loadu_ps(history + k)));
        high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(taps + k + 4), _mm_loadu_ps(history + k + 4)));
    }
}

// Lanes 0..count-1 of acc += products; the other lanes keep their sums untouched (not even a + 0,
// which would turn a -0 into +0), so the partial sums stay those of the scalar form.
inline __m128 addLanes(__m128 acc, __m128 products, int count) {
    if (count >= 4) return _mm_add_ps(acc, products);
    if (count <= 0) return acc;
    alignas(16) static constexpr uint32_t kMasks[3][4] = {
        {~0u, 0u, 0u, 0u}, {~0u, ~0u, 0u, 0u}, {~0u, ~0u, ~0u, 0u}};
    const __m128 mask = _mm_load_ps(reinterpret_cast<const float*>(kMasks[count - 1]));
    return _mm_or_ps(_mm_and_ps(mask, _mm_add_ps(acc, products)), _mm_andnot_ps(mask, acc));
}

// Taps L / 8 * 8 .. L - 1 into sums 0.. (lanes beyond the taps are read but not added: a history
// must stay readable for a whole block of eight past the window, kFirWidePad floats, and the tap
// arrays are read only up to L unless PaddedTaps says they too are readable to the block's end),
// then ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7)).
template <std::size_t L, bool PaddedTaps = false>
inline float wideFinish(__m128 low, __m128 high, const float* taps, const float* history) {
    constexpr std::size_t kFull = L / 8 * 8;
    constexpr int kTail = static_cast<int>(L - kFull);
    if constexpr (kTail > 0) {
        __m128 tLow, tHigh;
        if constexpr (PaddedTaps) {
            tLow = _mm_loadu_ps(taps + kFull);
            tHigh = kTail > 4 ? _mm_loadu_ps(taps + kFull + 4) : _mm_setzero_ps();
        } else {
            alignas(16) float t[8] = {};
            for (int k = 0; k < kTail; ++k) t[k] = taps[kFull + static_cast<std::size_t>(k)];
            tLow = _mm_load_ps(t);
            tHigh = _mm_load_ps(t + 4);
        }
        low = addLanes(low, _mm_mul_ps(tLow, _mm_loadu_ps(history + kFull)), kTail);
        if constexpr (kTail > 4)
            high = addLanes(high, _mm_mul_ps(tHigh, _mm_loadu_ps(history + kFull + 4)), kTail - 4);
    }
    const __m128 s = _mm_add_ps(low, high);                                      // s_j + s_(j+4)
    const __m128 p = _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));  // lanes 0, 2: pairs
    return _mm_cvtss_f32(_mm_add_ss(p, _mm_movehl_ps(p, p)));
}
}  // namespace fir_detail

template <std::size_t L, bool PaddedTaps = false>
inline float firDotWide(const float* taps, const float* history) {
    __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
    fir_detail::wideBlocks<L>(taps, history, low, high);
    return fir_detail::wideFinish<L, PaddedTaps>(low, high, taps, history);
}

// Two tap sets against one window (the two phases of an interpolator): each result equals
// firDotWide of its taps; the window is read once.
template <std::size_t L, bool PaddedTaps = false>
inline void firDotWidePair(const float* tapsA, const float* tapsB, const float* history, float& a, float& b) {
    constexpr std::size_t kFull = L / 8 * 8;
    __m128 lowA = _mm_setzero_ps(), highA = _mm_setzero_ps();
    __m128 lowB = _mm_setzero_ps(), highB = _mm_setzero_ps();
    for (std::size_t k = 0; k < kFull; k += 8) {
        const __m128 x0 = _mm_loadu_ps(history + k);
        const __m128 x1 = _mm_loadu_ps(history + k + 4);
        lowA = _mm_add_ps(lowA, _mm_mul_ps(_mm_loadu_ps(tapsA + k), x0));
        highA = _mm_add_ps(highA, _mm_mul_ps(_mm_loadu_ps(tapsA + k + 4), x1));
        lowB = _mm_add_ps(lowB, _mm_mul_ps(_mm_loadu_ps(tapsB + k), x0));
        highB = _mm_add_ps(highB, _mm_mul_ps(_mm_loadu_ps(tapsB + k + 4), x1));
    }
    a = fir_detail::wideFinish<L, PaddedTaps>(lowA, highA, tapsA, history);
    b = fir_detail::wideFinish<L, PaddedTaps>(lowB, highB, tapsB, history);
}

namespace fir_detail {
// Lanes K..K+3 of the window, the lanes of its newest Newest samples (history[L - 1] = newest,
// history[L - 2] = before) taken from registers: a stage that writes those samples into its
// ring after the dot product has no load waiting on a store it has just made (a wide load over
// a narrow store in flight cannot be forwarded and waits until the store is done).
template <std::size_t L, std::size_t K, int Newest>
inline __m128 windowQuad(const float* history, float newest, float before) {
    __m128 v = _mm_loadu_ps(history + K);
    const auto put = [&v](std::size_t lane, float x) {
        const __m128 m = _mm_castsi128_ps(_mm_set_epi32(lane == 3 ? -1 : 0, lane == 2 ? -1 : 0, lane == 1 ? -1 : 0,
                                                        lane == 0 ? -1 : 0));
        v = _mm_or_ps(_mm_and_ps(m, _mm_set1_ps(x)), _mm_andnot_ps(m, v));
    };
    if constexpr (Newest >= 1 && L - 1 >= K && L - 1 < K + 4) put(L - 1 - K, newest);
    if constexpr (Newest >= 2 && L - 2 >= K && L - 2 < K + 4) put(L - 2 - K, before);
    return v;
}

// firDotWide with padded taps over a window whose newest Newest samples come from registers.
template <std::size_t L, int Newest, std::size_t... B>
inline float wideNewest(const float* taps, const float* history, float newest, float before,
                        std::index_sequence<B...>) {
    constexpr std::size_t kFull = L / 8 * 8;
    constexpr int kTail = static_cast<int>(L - kFull);
    __m128 low = _mm_setzero_ps(), high = _mm_setzero_ps();
    ((low = _mm_add_ps(low, _mm_mul_ps(_mm_loadu_ps(taps + 8 * B), windowQuad<L, 8 * B, Newest>(history, newest, before))),
      high = _mm_add_ps(high, _mm_mul_ps(_mm_loadu_ps(taps + 8 * B + 4),
                                         windowQuad<L, 8 * B + 4, Newest>(history, newest, before)))),
     ...);
    if constexpr (kTail > 0) {
        low = addLanes(low, _mm_mul_ps(_mm_loadu_ps(taps + kFull), windowQuad<L, kFull, Newest>(history, newest, before)),
                       kTail);
        if constexpr (kTail > 4)
            high = addLanes(high,
                            _mm_mul_ps(_mm_loadu_ps(taps + kFull + 4), windowQuad<L, kFull + 4, Newest>(history, newest, before)),
                            kTail - 4);
    }
    const __m128 s = _mm_add_ps(low, high);
    const __m128 p = _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(p, _mm_movehl_ps(p, p)));
}
}  // namespace fir_detail

// firDotWide<L, true> over history whose last Newest samples (history[L - 1] = newest,
// history[L - 2] = before) are given in registers instead (their slots are not read): the same
// sums.
template <std::size_t L, int Newest>
inline float firDotWideNewest(const float* taps, const float* history, float newest, float before = 0.0f) {
    return fir_detail::wideNewest<L, Newest>(taps, history, newest, before, std::make_index_sequence<L / 8>{});
}
#else
template <std::size_t L, bool PaddedTaps = false>
inline float firDotWide(const float* taps, const float* history) {
    float acc[8] = {};
    constexpr std::size_t kFull = L / 8 * 8;
    for (std::size_t k = 0; k < kFull; k += 8)
        for (std::size_t j = 0; j < 8; ++j) acc[j] += taps[k + j] * history[k + j];
    for (std::size_t k = kFull; k < L; ++k) acc[k - kFull] += taps[k] * history[k];
    return ((acc[0] + acc[4]) + (acc[1] + acc[5])) + ((acc[2] + acc[6]) + (acc[3] + acc[7]));
}

template <std::size_t L, bool PaddedTaps = false>
inline void firDotWidePair(const float* tapsA, const float* tapsB, const float* history, float& a, float& b) {
    a = firDotWide<L>(tapsA, history);
    b = firDotWide<L>(tapsB, history);
}

template <std::size_t L, int Newest>
inline float firDotWideNewest(const float* taps, const float* history, float newest, float before = 0.0f) {
    float window[L];
    for (std::size_t k = 0; k < L; ++k) window[k] = history[k];
    if (Newest >= 1) window[L - 1] = newest;
    if (Newest >= 2) window[L - 2] = before;
    return firDotWide<L>(taps, window);
}
#endif

// Dot-product orders for the resampling stages: the dependent chain (the default) or the wide one.
// kNewestFromRegisters: the order has dotNewest (the wide loads would wait on the stage's own
// fresh stores; the serial chain's single loads are forwarded from them).
struct SerialFirDot {
    static constexpr bool kNewestFromRegisters = false;
    template <std::size_t L>
    static float dot(const float* taps, const float* history) {
        if constexpr (L == 95) {
            return firDot95(taps, history);
        } else {
            return firDot<L>(taps, history);
        }
    }
    template <std::size_t L>
    static void dotPair(const float* tapsA, const float* tapsB, const float* history, float& a, float& b) {
        a = dot<L>(tapsA, history);
        b = dot<L>(tapsB, history);
    }
    // Taps padded as the history is (kFirWidePad floats readable past L): the same sums.
    template <std::size_t L>
    static float dotPadded(const float* taps, const float* history) {
        return dot<L>(taps, history);
    }
    template <std::size_t L>
    static void dotPairPadded(const float* tapsA, const float* tapsB, const float* history, float& a, float& b) {
        dotPair<L>(tapsA, tapsB, history, a, b);
    }
};

struct WideFirDot {
    static constexpr bool kNewestFromRegisters = true;
    template <std::size_t L>
    static float dot(const float* taps, const float* history) {
        return firDotWide<L>(taps, history);
    }
    // dotPadded with the window's newest Newest samples given in registers (firDotWideNewest).
    template <std::size_t L, int Newest>
    static float dotNewest(const float* taps, const float* history, float newest, float before = 0.0f) {
        return firDotWideNewest<L, Newest>(taps, history, newest, before);
    }
    template <std::size_t L>
    static void dotPair(const float* tapsA, const float* tapsB, const float* history, float& a, float& b) {
        firDotWidePair<L>(tapsA, tapsB, history, a, b);
    }
    // Taps padded as the history is (kFirWidePad floats readable past L): the last block of
    // taps is loaded whole instead of gathered, to the same sums.
    template <std::size_t L>
    static float dotPadded(const float* taps, const float* history) {
        return firDotWide<L, true>(taps, history);
    }
    template <std::size_t L>
    static void dotPairPadded(const float* tapsA, const float* tapsB, const float* history, float& a, float& b) {
        firDotWidePair<L, true>(tapsA, tapsB, history, a, b);
    }
};

// The wide order with the eight sums as one 256-bit register (sum j in lane j), for processors
// with AVX: the same multiply and add per lane, so the same bits as WideFirDot, in half the
// instructions. Only functions compiled for AVX may call it (OV_AVX_FUNCTION), and only when
// hasWideLanes() says so; OV_WIDE_AVX marks the builds that have it (GCC or Clang on x86-64).
// AVX alone, not FMA: with FMA enabled the compiler could fuse a multiply and an add into one
// rounding, which would change the bits.
#if defined(OV_WIDE_AVX)

namespace fir_detail {
// Block K (taps K..K+7) of the window, the lanes of its newest Newest samples (window[L - 1] =
// newest, window[L - 2] = before) taken from registers: a stage that writes those samples into
// its ring after the dot product has no load waiting on a store it has just made (a wide load
// over a narrow store in flight cannot be forwarded and waits until the store is done).
template <std::size_t L, std::size_t K, int Newest>
OV_AVX_FUNCTION inline __m256 windowBlockAvx(const float* history, float newest, float before) {
    __m256 v = _mm256_loadu_ps(history + K);
    if constexpr (Newest >= 1 && L - 1 >= K && L - 1 < K + 8)
        v = _mm256_blend_ps(v, _mm256_set1_ps(newest), 1 << (L - 1 - K));
    if constexpr (Newest >= 2 && L - 2 >= K && L - 2 < K + 8)
        v = _mm256_blend_ps(v, _mm256_set1_ps(before), 1 << (L - 2 - K));
    return v;
}

// Taps K..K+7, loaded whole when PaddedTaps (readable to the block's end) or gathered up to L.
template <std::size_t L, std::size_t K, bool PaddedTaps>
OV_AVX_FUNCTION inline __m256 tapBlockAvx(const float* taps) {
    if constexpr (PaddedTaps || K + 8 <= L) {
        return _mm256_loadu_ps(taps + K);
    } else {
        alignas(32) float gathered[8] = {};
        for (std::size_t k = K; k < L; ++k) gathered[k - K] = taps[k];
        return _mm256_load_ps(gathered);
    }
}

// The whole blocks into sums 0..7, then the tail (taps L / 8 * 8 .. L - 1 into lanes 0.., the
// other lanes untouched, as addLanes does).
template <std::size_t L, bool PaddedTaps, int Newest, std::size_t... B>
OV_AVX_FUNCTION inline __m256 sumsAvx(const float* taps, const float* history, float newest, float before,
                                      std::index_sequence<B...>) {
    constexpr std::size_t kFull = L / 8 * 8;
    constexpr int kTail = static_cast<int>(L - kFull);
    __m256 sums = _mm256_setzero_ps();
    ((sums = _mm256_add_ps(sums, _mm256_mul_ps(tapBlockAvx<L, 8 * B, PaddedTaps>(taps),
                                               windowBlockAvx<L, 8 * B, Newest>(history, newest, before)))),
     ...);
    if constexpr (kTail > 0) {
        const __m256 added = _mm256_add_ps(sums, _mm256_mul_ps(tapBlockAvx<L, kFull, PaddedTaps>(taps),
                                                               windowBlockAvx<L, kFull, Newest>(history, newest, before)));
        sums = _mm256_blend_ps(sums, added, (1 << kTail) - 1);
    }
    return sums;
}

// The eight sums joined: ((s0 + s4) + (s1 + s5)) + ((s2 + s6) + (s3 + s7)).
template <std::size_t L, bool PaddedTaps, int Newest, std::size_t... B>
OV_AVX_FUNCTION inline float dotAvx(const float* taps, const float* history, float newest, float before,
                                    std::index_sequence<B...> blocks) {
    const __m256 sums = sumsAvx<L, PaddedTaps, Newest>(taps, history, newest, before, blocks);
    const __m128 s = _mm_add_ps(_mm256_castps256_ps128(sums), _mm256_extractf128_ps(sums, 1));
    const __m128 p = _mm_add_ps(s, _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtss_f32(_mm_add_ss(p, _mm_movehl_ps(p, p)));
}

// Two dot products' sums joined as dotAvx joins each, side by side: a's in the low half of the
// registers, b's in the high half, so each join step is one instruction for both.
OV_AVX_FUNCTION inline void joinPairAvx(__m256 sumsA, __m256 sumsB, float& a, float& b) {
    const __m256 s = _mm256_add_ps(_mm256_permute2f128_ps(sumsA, sumsB, 0x20),  // s_j + s_(j+4)
                                   _mm256_permute2f128_ps(sumsA, sumsB, 0x31));
    const __m256 p = _mm256_add_ps(s, _mm256_permute_ps(s, _MM_SHUFFLE(2, 3, 0, 1)));  // lanes 0, 2: pairs
    const __m256 j = _mm256_add_ps(p, _mm256_permute_ps(p, _MM_SHUFFLE(3, 2, 3, 2)));  // lane 0: p0 + p2
    a = _mm256_cvtss_f32(j);
    b = _mm_cvtss_f32(_mm256_extractf128_ps(j, 1));
}
}  // namespace fir_detail

struct AvxFirDot {
    template <std::size_t L, bool PaddedTaps = false, int Newest = 0>
    OV_AVX_FUNCTION static float dot(const float* taps, const float* history, float newest = 0.0f,
                                     float before = 0.0f) {
        return fir_detail::dotAvx<L, PaddedTaps, Newest>(taps, history, newest, before,
                                                         std::make_index_sequence<L / 8>{});
    }
    // Two tap sets against one window (each result as dot of its taps).
    template <std::size_t L, bool PaddedTaps = false, int Newest = 0>
    OV_AVX_FUNCTION static void dotPair(const float* tapsA, const float* tapsB, const float* history, float& a,
                                        float& b, float newest = 0.0f, float before = 0.0f) {
        constexpr auto kBlocks = std::make_index_sequence<L / 8>{};
        fir_detail::joinPairAvx(fir_detail::sumsAvx<L, PaddedTaps, Newest>(tapsA, history, newest, before, kBlocks),
                                fir_detail::sumsAvx<L, PaddedTaps, Newest>(tapsB, history, newest, before, kBlocks), a, b);
    }
    template <std::size_t L>
    OV_AVX_FUNCTION static float dotPadded(const float* taps, const float* history) {
        return dot<L, true>(taps, history);
    }
    template <std::size_t L>
    OV_AVX_FUNCTION static void dotPairPadded(const float* tapsA, const float* tapsB, const float* history, float& a,
                                              float& b) {
        dotPair<L, true>(tapsA, tapsB, history, a, b);
    }
};
#endif

// allowed, and the build has the AVX forms and the processor runs them.
inline bool useAvx(bool allowed) {
#if defined(OV_WIDE_AVX)
    return allowed && hasWideLanes();
#else
    (void)allowed;
    return false;
#endif
}

}  // namespace ov
