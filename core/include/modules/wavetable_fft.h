#pragma once
// Rotation factors of the wavetable builder's 2048-point radix-2 FFT: cos(2 pi k / 2048) for
// k = 0..1023, then sin(2 pi k / 2048) for k = 0..1023 (positive angles; the transform picks the
// sign it needs). The wavetable builder, which owns the FFT, reads the shared table; building it
// costs 2048 sin/cos calls, once.
#include <array>

namespace ov::wt {

inline constexpr int kFftSize = 2048;
using FftTwiddleTable = std::array<double, kFftSize>;  // [0, 1024) cosines, [1024, 2048) sines

// Builds the table (by value).
FftTwiddleTable fftTwiddles();

// The process-wide table, built on first use under thread-safe static initialisation and
// read-only afterwards. Call it off the audio thread first (the wavetable builder does).
const FftTwiddleTable& sharedFftTwiddles();

}  // namespace ov::wt
