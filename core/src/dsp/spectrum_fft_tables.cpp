/*
 * Precomputes a Hann window, the twiddles e^(-2 pi i k / n) and the bit-reversed order for a
 * radix-2 transform of kSize points.
 */
#include "dsp/spectrum_fft_tables.h"

#include <cmath>
#include <numbers>

namespace ov {

SpectrumFftTables::SpectrumFftTables() {
    constexpr double twoPi = 2.0 * std::numbers::pi;
    for (int i = 0; i < kSize; ++i) {
        // Dividing by kSize - 1 makes the window symmetric, with 0 at both ends.
        window_[i] = static_cast<float>(0.5 * (1.0 - std::cos(twoPi * i / (kSize - 1))));
    }
    for (int k = 0; k < kHalf; ++k) {
        const double angle = -twoPi * k / kSize;
        cosTw_[k] = static_cast<float>(std::cos(angle));
        sinTw_[k] = static_cast<float>(std::sin(angle));
    }
    int bits = 0;
    for (int n = 1; n < kSize; n *= 2) ++bits;
    for (int i = 0; i < kSize; ++i) {
        std::int32_t r = 0;
        // Mirrors the low bits: with 3 bits, i = 3 (011) gives 6 (110).
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        bitReverse_[i] = r;
    }
}

namespace {
// Builds the tables while the library loads, before any engine exists.
[[maybe_unused]] const SpectrumFftTables& gSpectrumFftTablesAtLoad = SpectrumFftTables::get();
}  // namespace

}  // namespace ov
