#pragma once
// Constant tables of the effect meters' 2048-point spectrum analyser FFT.
//
//   window[i]   = (1 - cos(2 pi i / 2047)) / 2, i = 0..2047: a symmetric Hann window, zero at
//                 both ends (float);
//   cos/sin twiddles[k] = cos(-2 pi k / 2048), sin(-2 pi k / 2048), k = 0..1023: the forward
//                 transform's twiddles (float);
//   bitReverse[i]  = i with its 11 low bits reversed, i = 0..2047 (the input permutation).
//
// Built once when the library loads, read-only afterwards from any thread. Size 24 KiB.
#include <cstdint>

namespace ov {

class SpectrumFftTables {
public:
    static constexpr int kSize = 2048;
    static constexpr int kHalf = kSize / 2;

    static const SpectrumFftTables& get() {
        static const SpectrumFftTables tables;
        return tables;
    }

    const float* window() const { return window_; }
    const float* cosTwiddles() const { return cosTw_; }
    const float* sinTwiddles() const { return sinTw_; }
    const std::int32_t* bitReverse() const { return bitReverse_; }

private:
    SpectrumFftTables();

    float window_[kSize];
    float cosTw_[kHalf];
    float sinTw_[kHalf];
    std::int32_t bitReverse_[kSize];
};

}  // namespace ov
