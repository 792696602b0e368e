/*
 * Tabulates half a turn of cosines, then half a turn of sines, for the transform, and shares one
 * copy built on the first call.
 */
#include "modules/wavetable_fft.h"

#include <cmath>
#include <numbers>

namespace ov::wt {

FftTwiddleTable fftTwiddles() {
    constexpr int kHalf = kFftSize / 2;
    FftTwiddleTable t{};
    for (int k = 0; k < kHalf; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / kFftSize;
        t[k] = std::cos(angle);
        t[kHalf + k] = std::sin(angle);
    }
    return t;
}

const FftTwiddleTable& sharedFftTwiddles() {
    static const FftTwiddleTable table = fftTwiddles();
    return table;
}

}  // namespace ov::wt
