#pragma once
// The measured filter response's summary and its qualifying flags, and the frequency grid the
// curve is evaluated on.
//
// Flags (a bit set; each qualifies the curve, none is a failure of the query):
//   FR_NOT_SETTLED       1  the response had not decayed below 1e-4 of its peak when the
//                           capture ended (a long tail is faded out, the curve still drawn)
//   FR_SELF_OSCILLATING  2  it was still above 0.1 of its peak: the filter rings on its own
//   FR_STATE_DEPENDENT   4  the response depends on a state the probe had to settle (the
//                           low-pass gate)
//   FR_MULTI_PEAK        8  the curve has more than one peak standing 3 dB above its
//                           surroundings
//   FR_NON_FINITE       16  the output was NaN or infinite, or the impulse met silence
// Grid: point i of n at 20 x 1000^(i / (n - 1)) Hz, 20 Hz to 20 kHz inclusive; 0 when n < 2 or
// i is outside 0..n-1.
#include <cmath>
#include <cstdint>

namespace ov {

inline constexpr int32_t FR_NOT_SETTLED = 1;
inline constexpr int32_t FR_SELF_OSCILLATING = 2;
inline constexpr int32_t FR_STATE_DEPENDENT = 4;
inline constexpr int32_t FR_MULTI_PEAK = 8;
inline constexpr int32_t FR_NON_FINITE = 16;

struct FilterResponseStatus {
    int32_t flags = 0;
    int32_t irLength = 0;  // samples captured
    double peakDb = 0.0;   // highest point of the curve
    double peakHz = 0.0;
    double loHz = 0.0;  // lower -3 dB edge, 0 when the curve never falls 3 dB on that side
    double hiHz = 0.0;  // upper -3 dB edge, likewise
};

inline double filterResponseFrequency(int32_t i, int32_t n) {
    if (n < 2 || i < 0 || i >= n) return 0.0;
    return 20.0 * std::pow(1000.0, static_cast<double>(i) / static_cast<double>(n - 1));
}

}  // namespace ov
